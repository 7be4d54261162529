/*
 * Checks the culling index in two ways: against an exhaustive overlap test, and against painting
 * without it. The first test fills the fixture's node with random bounds, deletes some items, and
 * looks up each live item that meets a rectangle in what candidates() returned. The second paints
 * one node twice per tile, with the index in the context and without, and compares paint counts
 * and pixels. Random numbers come from fixed seeds, so a failing case can be run again.
 */
#include "render/itemculling.h"

#include "model/scenetreenode-test-support.h"

#include "scene/render/scenerendercontext.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using scene::renderer::ItemCulling;
using scenetest::LabelItem;

constexpr double kCullingInf = std::numeric_limits<double>::infinity();
constexpr double kCullingNaN = std::numeric_limits<double>::quiet_NaN();

// Bounds of every shape the index must place: small and large, empty, given right to left,
// and not finite.
QRectF cullingBounds(std::mt19937 &rng)
{
    std::uniform_real_distribution<double> place(-2000.0, 2000.0);
    std::uniform_real_distribution<double> small(0.0, 40.0);
    std::uniform_real_distribution<double> large(0.0, 3000.0);
    const double x = place(rng), y = place(rng);
    // Remainders 0 to 4 give the unusual shapes, one time in twelve each; the other seven in
    // twelve give small boxes, so most items are ordinary.
    switch (rng() % 12) {
    case 0:
        return QRectF(x, y, large(rng), large(rng));
    case 1:
        // Zero width makes QRectF::isEmpty() true, yet the item still has a place and must be
        // found there.
        return QRectF(x, y, 0, small(rng));
    case 2:
        // With x = 10 and a width of -4, left() is 10 and right() is 6, so code that trusts left()
        // to be the smaller edge goes wrong here.
        return QRectF(x, y, -small(rng), -small(rng));
    case 3:
        return QRectF(x, y, kCullingNaN, small(rng));
    case 4:
        // right() is x + width, here -inf + inf, which is NaN: one infinite edge and one that
        // compares with nothing.
        return QRectF(-kCullingInf, y, kCullingInf, small(rng));
    default:
        return QRectF(x, y, small(rng), small(rng));
    }
}

// Puts the edges in order first, then counts touching as meeting: 0 to 10 meets 10 to 20.
// QRectF::intersects() would not do, since it rejects shared edges and rectangles of zero width or
// height. The arguments must be finite, and rect must already be normalized.
bool cullingMeets(const QRectF &bounds, const QRectF &rect)
{
    const double l = std::min(bounds.left(), bounds.right());
    const double r = std::max(bounds.left(), bounds.right());
    const double t = std::min(bounds.top(), bounds.bottom());
    const double b = std::max(bounds.top(), bounds.bottom());
    return l <= rect.right() && r >= rect.left() && t <= rect.bottom() && b >= rect.top();
}

// Looks at the four stored numbers rather than at the edges, so an infinite x is caught whatever
// the width is.
bool cullingFinite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

class ItemCullingTest : public scenetest::NodeTest
{ };

// Whatever the items and the rectangle asked about, every live item that meets it comes
// back, in painting order and once; items whose bounds are not finite always come back.
TEST_F(ItemCullingTest, CandidatesHoldEveryLiveItemThatMeetsTheRectangleInOrder)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        // The node is shared by all the seeds; items left from the seed before would make the live
        // list differ from what this round added.
        node->deleteAll();
        // A count of 0 is possible, so an empty node is a valid input as well.
        const int count = static_cast<int>(rng() % 400);
        QList<SceneItemPtr> added;
        for (int i = 0; i < count; ++i) {
            added.append(std::make_shared<LabelItem>(QString::number(i), cullingBounds(rng)));
            node->appendItem(added.back());
        }
        QList<SceneItemPtr> deleted;
        for (const SceneItemPtr &item : added)
            if (rng() % 5 == 0)
                deleted.append(item);
        node->deleteItems(deleted);

        // Made only after the deletions, so the index has to describe the items left, not the ones
        // once appended.
        ItemCulling culling;
        const ItemCulling::Node &index = culling.node(*node);
        const QList<SceneItemPtr> live = node->items();
        // The sizes must agree before the loop below uses positions of one list to read the other.
        ASSERT_EQ(index.items.size(), std::size_t(live.size()));
        // Candidates are positions in index.items. As those follow the node's own order, ascending
        // candidates mean painting order.
        for (qsizetype i = 0; i < live.size(); ++i)
            ASSERT_EQ(index.items[std::size_t(i)], live[i].get()) << "item " << i;
        EXPECT_EQ(&culling.node(*node), &index) << "a node is sorted once";

        for (int q = 0; q < 50; ++q) {
            // The first query is not finite, so every item is wanted. normalized() turns negative
            // sizes round for the others, as cullingMeets needs; a NaN or infinite rectangle can
            // still come up among them.
            const QRectF rect
                = q == 0 ? QRectF(kCullingNaN, 0, 10, 10) : cullingBounds(rng).normalized();
            // The 7 shows that candidates() appends to the list and does not clear it.
            std::vector<std::uint32_t> found {7};
            index.candidates(rect, found);
            ASSERT_EQ(found.front(), 7u) << "what was in the list stays";
            // Left in front, the 7 would break the ascending order as soon as an item below 7 is
            // found.
            found.erase(found.begin());
            // The next two checks rest on this one: adjacent_find sees only neighbouring
            // duplicates, and binary_search needs sorted input.
            ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
            ASSERT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
            // Only missing items fail. A candidate that does not meet the rectangle is allowed,
            // since the index may answer too generously.
            for (std::uint32_t i = 0; i < index.items.size(); ++i) {
                const QRectF bounds = index.items[i]->boundingRect();
                // The finite checks come first, so that cullingMeets is never asked to order or
                // compare a NaN.
                const bool wanted
                    = !cullingFinite(bounds) || !cullingFinite(rect) || cullingMeets(bounds, rect);
                if (wanted) {
                    ASSERT_TRUE(std::binary_search(found.begin(), found.end(), i))
                        << "item " << i << " (" << bounds.x() << ", " << bounds.y() << " "
                        << bounds.width() << " x " << bounds.height() << ") missing for ("
                        << rect.x() << ", " << rect.y() << " " << rect.width() << " x "
                        << rect.height() << ")";
                }
            }
        }
    }
}

// Painted with the index of an update or without, a node paints the same items into the
// same pixels, for targets at any place and scale; a transform that turns falls back to
// looking at every item.
TEST_F(ItemCullingTest, ANodePaintsTheSameItemsWithTheIndexAsWithout)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> place(-300.0, 300.0);
    std::uniform_real_distribution<double> size(0.5, 30.0);
    std::vector<std::shared_ptr<LabelItem>> items;
    for (int i = 0; i < 300; ++i) {
        items.push_back(std::make_shared<LabelItem>(
            QString::number(i), QRectF(place(rng), place(rng), size(rng), size(rng))));
        // The colours are opaque and random, so where items overlap a change of painting order
        // shows in the pixels.
        items.back()->colour = QColor::fromRgb(rng() & 0xffffff);
        node->appendItem(items.back());
    }
    struct Row
    {
        const char *name;
        QTransform transform;
    };
    const std::vector<Row> rows = {
        {"whole pixels", QTransform::fromTranslate(140, 90)},
        {"scaled", QTransform(1.25, 0, 0, 1.25, 37, -12)},
        {"a fractional place", QTransform(0.3, 0, 0, 0.7, 20.4, 33.6)},
        {"turned", QTransform().translate(60, 60).rotate(30)},
    };
    // One index serves all rows and tiles; the node is not changed after this point.
    ItemCulling culling;
    std::uniform_int_distribution<int> corner(0, 600);
    int painted = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (int tile = 0; tile < 12; ++tile) {
            // The furthest corner is 600, so a tile ends at pixel 663 across and 647 down at most
            // and stays within the 700 x 700 image.
            const QRect target(corner(rng), corner(rng), 64, 48);
            std::vector<int> paints[2];
            QImage images[2];
            for (int indexed = 0; indexed < 2; ++indexed) {
                // The items are shared by both passes, so the counts start from zero for each.
                for (const auto &item : items)
                    item->paints = 0;
                images[indexed] = QImage(700, 700, QImage::Format_RGB32);
                // begin() fills the target rectangle only. The whole images are compared below, so
                // the pixels around it need a known value too.
                images[indexed].fill(Qt::black);
                SceneRenderContext context;
                context.targetImage = &images[indexed];
                context.targetRect = target;
                // Qt applies the left factor first: under "whole pixels" the scene's origin goes
                // to (140, 90) and then to (490, 440), which brings the items into the range of
                // the tiles.
                context.setTransform(row.transform * QTransform::fromTranslate(350, 350));
                context.itemCulling = indexed ? &culling : nullptr;
                context.begin();
                node->paint(context);
                context.end();
                for (const auto &item : items)
                    paints[indexed].push_back(item->paints);
            }
            // The counts also catch an item that was painted but is hidden under others or lies
            // outside the target, which the pixels cannot show.
            EXPECT_EQ(paints[1], paints[0]) << "tile " << tile;
            EXPECT_EQ(images[1], images[0]) << "tile " << tile;
            painted += static_cast<int>(std::count(paints[0].begin(), paints[0].end(), 1));
        }
    }
    // If the tiles met nothing, both passes would agree on empty images and the comparison would
    // prove nothing.
    EXPECT_GT(painted, 50) << "the tiles meet items";
}

} // namespace
