/*
 * Paints template items straight onto small images, without parser or renderer. A recording item
 * placed inside groups notes where it was painted, which shows the cells a group visits, the
 * visible area it hands to its children and how the painting budget ends the work. Paths are
 * checked by the pen, brush and hints they leave on the painter, and rotated text by where its ink
 * falls.
 */
#include "scene/templates/pagetemplate.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace templateitemstests {

using namespace scene::templates;

// Records where it was painted: the cell's origin and the visible part of the cell.
class Recorder : public Item
{
public:
    void paint(PaintContext &context) const override
    {
        // The position is read from the painter's transform and not from pixels, so cells far
        // outside the 10 by 10 image are recorded too.
        const QTransform t = context.painter->transform();
        cells->push_back({t.dx(), t.dy(), context.visibleRect});
    }

    struct Cell
    {
        double x;
        double y;
        QRectF visible;
    };
    // Held through a shared pointer so that the const paint() can still append to the vector.
    std::shared_ptr<std::vector<Cell>> cells = std::make_shared<std::vector<Cell>>();
};

struct CellCase
{
    const char *name;
    QRectF bounds;
    // Columns first, then rows: {2, 3} gives three rows of two. A 0 stands for no repeat in that
    // direction, leaving a single row or column.
    Repeat repeat;
    QRectF visible;
    // Cell origins in painting order.
    std::vector<QPointF> origins;
};

// Without this GoogleTest would print the case as raw bytes when it fails.
void PrintTo(const CellCase &c, std::ostream *out)
{
    *out << c.name;
}

class TemplateGroupCells : public testing::TestWithParam<CellCase>
{ };

TEST_P(TemplateGroupCells, PaintsTheCellsThatTheAreaMeets)
{
    const CellCase &c = GetParam();
    auto recorder = std::make_shared<Recorder>();
    Group group;
    group.bounds = c.bounds;
    group.repeat = c.repeat;
    // The test keeps its own pointer to the recorder, to read the cells after the group has
    // painted.
    group.children.push_back(recorder);

    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    PaintContext context {&painter, c.visible};
    group.paint(context);
    std::vector<QPointF> origins;
    for (const Recorder::Cell &cell : *recorder->cells)
        origins.emplace_back(cell.x, cell.y);
    EXPECT_EQ(origins, c.origins);
    // The group leaves the painter and the context as it found them.
    EXPECT_EQ(painter.transform(), QTransform());
    // Siblings painted after the group rely on this: a shifted transform or a narrowed visible
    // area would move or hide them.
    EXPECT_EQ(context.visibleRect, c.visible);
}

// Origins of a vertical run of cells: column(0, 52, 52, 5) gives y = 52, 104, 156, 208 and 260.
std::vector<QPointF> column(double x, double y0, double step, int count)
{
    std::vector<QPointF> result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(x, y0 + step * i);
    return result;
}

// Fixed counts are painted in full even when the visible area lies elsewhere, as in "three rows of
// two". Open-ended repeats paint only cells that meet the area. For y from 100 to 300 and rows 52
// high, the first is at 52, reaching to 104, and the last at 260. Going up from 500 over 300 to
// 450, the rows are 292, 344, 396 and 448, painted top to bottom. A cell that merely touches the
// edge is left out: going left, the one from -50 to 0 is not painted.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateGroupCells,
    testing::Values(
        CellCase {"no repeat", QRectF(5, 6, 10, 10), {}, QRectF(0, 0, 100, 100), {{5, 6}}},
        CellCase {"three rows of two",
                  QRectF(0, 0, 10, 20),
                  {2, 3, true},
                  QRectF(500, 500, 1, 1),
                  {{0, 0}, {10, 0}, {0, 20}, {10, 20}, {0, 40}, {10, 40}}},
        CellCase {"infinite rows over 100 to 300",
                  QRectF(0, 0, 50, 52),
                  {0, Repeat::Infinite, true},
                  QRectF(0, 100, 50, 200),
                  column(0, 52, 52, 5)},
        CellCase {"down above the box",
                  QRectF(0, 500, 50, 52),
                  {0, Repeat::Down, true},
                  QRectF(0, 0, 50, 200),
                  {}},
        CellCase {"up above the box",
                  QRectF(0, 500, 50, 52),
                  {0, Repeat::Up, true},
                  QRectF(0, 300, 50, 150),
                  column(0, 292, 52, 4)},
        CellCase {"right from the box only",
                  QRectF(100, 0, 50, 50),
                  {Repeat::Right, 0, true},
                  QRectF(0, 0, 260, 10),
                  {{100, 0}, {150, 0}, {200, 0}, {250, 0}}},
        CellCase {"left up to the box",
                  QRectF(100, 0, 50, 50),
                  {Repeat::Left, 0, true},
                  QRectF(0, 0, 260, 10),
                  {{0, 0}, {50, 0}, {100, 0}}}),
    [](const auto &info) {
        std::string name = info.param.name;
        // The cast matters because isalnum is undefined for negative char values. Spaces become
        // underscores, as test names may not contain them.
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(TemplateGroup, NestedGroupsSeeOnlyTheirCellsVisiblePart)
{
    auto recorder = std::make_shared<Recorder>();
    auto inner = std::make_shared<Group>();
    inner->bounds = QRectF(0, 0, 10, 10);
    inner->repeat = {Repeat::Infinite, Repeat::Infinite, true};
    inner->children.push_back(recorder);
    Group outer;
    outer.bounds = QRectF(100, 0, 30, 20);
    outer.children.push_back(inner);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Far larger than the outer cell: an inner group that saw this area unclipped would paint 100
    // by 100 cells instead of 6.
    PaintContext context {&painter, QRectF(0, 0, 1000, 1000)};
    outer.paint(context);
    // 3 x 2 inner cells fill the outer cell.
    EXPECT_EQ(recorder->cells->size(), 6u);
    EXPECT_EQ(recorder->cells->front().x, 100);
    // Given in the cell's own coordinates, so even the last cell starts at (0, 0).
    EXPECT_EQ(recorder->cells->back().visible, QRectF(0, 0, 10, 10));
}

TEST(TemplateGroup, PaintingStopsWhenItsBudgetIsSpent)
{
    auto recorder = std::make_shared<Recorder>();
    Group group;
    group.bounds = QRectF(0, 0, 1, 1);
    group.repeat = {Repeat::Infinite, Repeat::Infinite, true};
    group.children.push_back(recorder);
    Root root;
    // The copied group shares its children, so its cells still arrive in the same recorder.
    root.children.push_back(std::make_shared<Group>(group));
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // A million one-pixel cells asked for; the painter stops at its budget.
    PaintContext context {&painter, QRectF(0, 0, 1000, 1000)};
    context.budget = 5000;
    root.paint(context);
    EXPECT_EQ(recorder->cells->size(), 5000u);
    // Each painted cell costs one unit of the context's budget, and 5000 units end exactly with
    // 5000 cells.
    EXPECT_EQ(context.budget, 0);
}

// The first fields set up the path and the context; from pen on they are the state expected on the
// painter. A strokeWidth or fill of 0 means that the path sets none of its own.
struct StyleCase
{
    const char *name;
    float strokeWidth;
    std::uint32_t fill;
    bool dotted;
    bool faint;
    QColor pen;
    double width;
    bool dashed;
    bool antialiased;
    bool brush;
};

void PrintTo(const StyleCase &c, std::ostream *out)
{
    *out << c.name;
}

class TemplatePathStyle : public testing::TestWithParam<StyleCase>
{ };

TEST_P(TemplatePathStyle, ChoosesPenAndHints)
{
    const StyleCase &c = GetParam();
    Path path;
    path.path.moveTo(0, 0);
    path.path.lineTo(5, 5);
    path.strokeWidth = c.strokeWidth;
    path.fillColor = c.fill;
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    PaintContext context {&painter, QRectF(0, 0, 10, 10), c.dotted, c.faint};
    // The path leaves its pen, brush and hints set on the painter, which is what makes them
    // readable below.
    path.paint(context);
    EXPECT_EQ(painter.pen().color(), c.pen);
    EXPECT_DOUBLE_EQ(painter.pen().widthF(), c.width);
    EXPECT_EQ(!painter.pen().dashPattern().isEmpty() && painter.pen().style() == Qt::CustomDashLine,
              c.dashed);
    EXPECT_EQ(painter.pen().capStyle(), Qt::SquareCap);
    EXPECT_EQ(painter.pen().joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(painter.testRenderHint(QPainter::Antialiasing), c.antialiased);
    EXPECT_EQ(painter.brush().style() != Qt::NoBrush, c.brush);
}

// Faint wins over dotted: with both set, the default line is light grey, solid and 0.5 wide.
// Dotted alone gives a dashed pen of width 0 without antialiasing. A path with its own width
// ignores both flags and keeps black at that width, and a fill without a width drops the pen from
// 0.5 to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplatePathStyle,
    testing::Values(
        StyleCase {"DefaultPlain", 0, 0, false, false, Qt::black, 0.5, false, true, false},
        StyleCase {"DefaultFaint", 0, 0, true, true, Qt::lightGray, 0.5, false, true, false},
        StyleCase {"DefaultDotted", 0, 0, true, false, Qt::black, 0, true, false, false},
        StyleCase {"OwnWidthDotted", 1, 0, true, false, Qt::black, 1, false, true, false},
        StyleCase {"OwnWidthFaint", 1, 0, false, true, Qt::black, 1, false, true, false},
        StyleCase {"FilledToo", 0, 0xFF00FF00, false, false, Qt::black, 0, false, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TemplateText, RotatedTextRunsDownAndLeavesTheTransform)
{
    Text text;
    text.text = QStringLiteral("WWWW");
    text.fontSize = 20;
    text.x = 50;
    text.y = 10;
    // Clockwise, as y grows downwards: the text runs down from (50, 10) and the tops of its
    // letters point right.
    text.rotation = 90;
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // Opaque white is needed: an untouched transparent pixel has a grey value of 0 and would count
    // as ink.
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished before the pixels are read.
        QPainter painter(&image);
        PaintContext context {&painter, QRectF(0, 0, 100, 100)};
        text.paint(context);
        EXPECT_EQ(painter.transform(), QTransform());
        EXPECT_EQ(painter.font().weight(), QFont::Normal);
    }
    // The ink lies below the position, right of x = 50 where the glyphs' ascent turned.
    int inkBelow = 0, inkLeft = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                inkBelow += y > 10;
                // Five pixels of slack left of x = 50 allow for soft edges at the baseline; W has
                // no descender that would reach further.
                inkLeft += x < 45;
            }
    EXPECT_GT(inkBelow, 20);
    EXPECT_EQ(inkLeft, 0);
}

} // namespace templateitemstests
