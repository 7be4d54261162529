/*
 * Decides whether two scene items lie close enough to belong together. isNear compares bounds
 * first, then walks the leaves of both items pair by pair and gives each pair the cheapest test
 * that suits it: two circles for small leaves, bounds in place of points for leaves with very many
 * points, and point against point for the rest. Leaves hold their points in their own coordinates,
 * so each test adds the offset that the walk hands out with the leaf. Tolerances reach twice as
 * far sideways as up and down.
 */
#include "scene/anchors/proximitychecker.h"

#include "anchors/proximitychecker-log.h"
#include "items/scene-debugtext.h"

#include "scene/model/sceneitem-line.h"
#include "scene/model/sceneiteration.h"

#include "shared/log.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// 10 mm at 227 pixels per inch, about 89.4. A leaf below this both ways is compared as a circle.
constexpr double compactSizeLimit = 10 * 227 / 25.4;
constexpr double compactDivisor = M_PI / 2;
constexpr double strokeMarginFactor = 0.25;
constexpr int largeGeometry = 256;
constexpr double pointToleranceFloor = 5.0;
// Below this distance circlesNear answers at once, which keeps it from dividing by zero.
constexpr double coincidence = 1e-6;
constexpr double shortestClosedOutline = 10;
constexpr double endGapRatio = 0.5;

// The variable is read at the first call and kept, so setting it later in the same process has no
// effect.
bool excludeErasers()
{
    static const bool exclude = qEnvironmentVariableIsSet("ANCHORING_EXCLUDE_ERASER");
    return exclude;
}

// 2t to the left and right, t above and below.
QRectF expanded(const QRectF &rect, double t)
{
    return rect.adjusted(-2 * t, -t, 2 * t, t);
}

// Hands the visitor each line or image under the item with its offset. The visitor returns true to
// end the walk and false to go on to the next leaf.
template<typename Visit>
void forEachLeaf(const SceneItem *item, const Visit &visit)
{
    scene::ItemIterator it(const_cast<SceneItem *>(item));
    for (auto current = it.current(); current; it.next(), current = it.current()) {
        if (ProximityChecker::contributesGeometry(*current->first) && visit(*current))
            return;
    }
}

bool anyPointIn(const QPolygonF &points, QPointF offset, const QRectF &rect)
{
    return std::any_of(points.begin(), points.end(),
                       [&](const QPointF &p) { return rect.contains(p + offset); });
}

// The exact tests of two small leaves: point pairs within the tolerance, or one drawn
// around the other.
bool leavesNear(const SceneItem &a, QPointF offsetA, const SceneItem &b, QPointF offsetB, double t)
{
    using namespace ProximityChecker;
    const QPolygonF pa = gatherGeometry(a);
    const QPolygonF pb = gatherGeometry(b);
    // Adding d to a point of a brings it into the coordinates of b, and -d does the reverse for
    // the enclosure tests below. Neither polygon has to be copied and moved.
    const QPointF d = offsetA - offsetB;
    const double wa = strokeMargin(a);
    const double wb = strokeMargin(b);
    // Even with t = 0 points within 5 units still match, so strokes that cross between two sample
    // points are not missed so easily.
    const double tolerance = std::max(pointToleranceFloor, t);
    for (const QPointF &p : pa) {
        for (const QPointF &q : pb) {
            if (circlesNear(p + d, wa, q, wb, tolerance))
                return true;
        }
    }
    // Catches what point pairs cannot: a word inside a wide circle, or a stroke in the middle of
    // an image, whose points are just its corners.
    return (isClosedShape(pa) && enclosesHalf(pa, pb, -d))
        || (isClosedShape(pb) && enclosesHalf(pb, pa, d));
}

} // namespace

namespace ProximityChecker {

bool contributesGeometry(const SceneItem &item)
{
    if (const SceneLineItem *line = asLineItem(&item))
        return !(excludeErasers() && line->line.isEraserTool());
    return item.type() == SceneItem::Image;
}

// The points are in the item's own coordinates. Anything other than a line or an image, and an
// image with empty bounds, gives an empty polygon, which the tests here count as not near.
QPolygonF gatherGeometry(const SceneItem &item)
{
    if (const SceneLineItem *line = asLineItem(&item))
        return line->line.toPolygon(1.0);
    if (item.type() != SceneItem::Image)
        return {};
    const QRectF rect = item.boundingRect();
    if (rect.isEmpty()) {
        LOG_WARNING(lcProximityChecker,
                    "gatherGeometry: Image item has empty boundingRect (raw "
                    "pointer): {} {}",
                    static_cast<const void *>(&item), sceneDebugText(rect));
        return {};
    }
    return QPolygonF(rect);
}

int geometryPointCount(const SceneItem &item)
{
    if (const SceneLineItem *line = asLineItem(&item))
        return line->line.pointCount();
    return item.type() == SceneItem::Image ? 4 : 1;
}

double strokeMargin(const SceneItem &item)
{
    const SceneLineItem *line = asLineItem(&item);
    return line ? static_cast<double>(line->line.maxStrokeWidth(1.0f)
                                      * static_cast<float>(strokeMarginFactor))
                : 0.0;
}

// Both sides must be below the limit. A box of 40 by 30 gets 40 / 1.571, about 25.5, plus the
// stroke margin: more than half its longer side, so the circle also covers part of the corners.
std::optional<double> compactRadius(const QRectF &rect, const SceneItem &item)
{
    if (rect.width() < compactSizeLimit && rect.height() < compactSizeLimit)
        return std::max(rect.width(), rect.height()) / compactDivisor + strokeMargin(item);
    return std::nullopt;
}

bool circlesNear(QPointF a, double radiusA, QPointF b, double radiusB, double t)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < coincidence)
        return true;
    // The factor is 2 for a purely horizontal distance and 1 for a vertical one, in line with
    // expanded. For centres (0, 0) and (30, 40), d is 50 and the factor 1.6, so with t = 10 the
    // radii must add up to more than 34.
    return d < (std::abs(dx) / d + 1) * t + radiusA + radiusB;
}

// An outline counts as closed when its ends are nearer than half the drawn length: a path of 100
// passes with a gap of 49 and fails with 50. Very short paths, such as dots, do not count.
bool isClosedShape(const QPolygonF &points)
{
    if (points.size() < 2)
        return false;
    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    if (length < shortestClosedOutline)
        return false;
    const QPointF gap = points.last() - points.first();
    return std::hypot(gap.x(), gap.y()) / length < endGapRatio;
}

bool enclosesHalf(const QPolygonF &outline, const QPolygonF &points, QPointF shift)
{
    const qsizetype n = points.size();
    // Rounded down, so 2 of 5 points are enough. For a single point the need is 0, yet it must
    // still lie inside, as success is tested after a hit; no points give false.
    const qsizetype need = n / 2;
    qsizetype inside = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (outline.containsPoint(points[i] + shift, Qt::WindingFill)) {
            if (++inside >= need)
                return true;
        }
        // Stop once the points left cannot reach the count any more.
        if (inside + (n - i - 1) < need)
            return false;
    }
    return false;
}

// Neither pointer may be null.
bool isNear(const SceneItem *a, const SceneItem *b, double t)
{
    const QRectF boundsB = b->boundingRect();
    if (!expanded(a->boundingRect(), t).intersects(boundsB))
        return false;
    std::optional<bool> answer;
    forEachLeaf(a, [&](const std::pair<SceneItem *, QPointF> &leafA) {
        const SceneItem &la = *leafA.first;
        const QRectF ra = la.boundingRect().translated(leafA.second);
        const QRectF ea = expanded(ra, t);
        if (!ea.intersects(boundsB))
            return false;
        forEachLeaf(b, [&](const std::pair<SceneItem *, QPointF> &leafB) {
            const SceneItem &lb = *leafB.first;
            const QRectF rb = lb.boundingRect().translated(leafB.second);
            if (!ea.intersects(rb))
                return false;
            const std::optional<double> ca = compactRadius(ra, la);
            const std::optional<double> cb = compactRadius(rb, lb);
            if (ca && cb) {
                answer = circlesNear(ra.center(), *ca, rb.center(), *cb, t);
                return true;
            }
            // Two large leaves whose bounds meet count as near without a look at their points.
            // With one large leaf, its widened bounds stand in for it and the points of the other
            // are tested, so the full pairing stays with leaves of at most 256 points.
            const bool largeA = geometryPointCount(la) > largeGeometry;
            const bool largeB = geometryPointCount(lb) > largeGeometry;
            if (largeA && largeB)
                answer = true;
            else if (largeA)
                answer = anyPointIn(gatherGeometry(lb), leafB.second, ea);
            else if (largeB)
                answer = anyPointIn(gatherGeometry(la), leafA.second, expanded(rb, t));
            else if (leavesNear(la, leafA.second, lb, leafB.second, t))
                answer = true;
            return answer.has_value();
        });
        return answer.has_value();
    });
    // Still unset when no pair got past the bounds checks or each exact test missed; both mean not
    // near.
    return answer.value_or(false);
}

bool isNearAny(const SceneItem *item, const QList<SceneItemPtr> &items, double t)
{
    return std::any_of(items.begin(), items.end(),
                       [&](const SceneItemPtr &other) { return isNear(item, other.get(), t); });
}

} // namespace ProximityChecker
