// The seven templates without a file: hexagon grids and calligraphy line sets, drawn from a
// few numbers per type across the whole width of the landscape paper, for portrait and
// landscape pages alike, and without a bottom limit.

#include "scene/model/scene.h"
#include "scene/templates/scenetemplaterenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The clamp comes before the cast because converting a double outside the range of int is
// undefined. The cast cuts towards zero, so -1.5 becomes -1.
int truncated(double value)
{
    // What no int holds cannot be a row of a page.
    return static_cast<int>(std::clamp(value, -2147483647.0, 2147483647.0));
}

struct CalligraphyStyle
{
    // Distance between neighbouring lines of a row; a row has four, at 0, 1, 2 and 3 gaps.
    double gap;
    double dashShift;
    // Added to the column step to get how far a slant runs to the right: 45 + 12 = 57 for the
    // medium sets.
    double slantWidening;
    // When set, the dashed lines start from the painted area's left edge instead of the paper's,
    // and slants outside the area are skipped.
    bool wide;
};

CalligraphyStyle calligraphyStyle(SceneTemplateRenderer::Type type)
{
    switch (type) {
    case SceneTemplateRenderer::P_Calligraphy_large:
    case SceneTemplateRenderer::LS_Calligraphy_large:
        return {48.0, 5.0, 0.0, true};
    case SceneTemplateRenderer::P_Calligraphy_medium:
        return {40.2, 0.0, 12.0, false};
    default:
        return {40.6, 12.0, 12.0, false};
    }
}

} // namespace

// The values are the kind paintTemplate() switches on, the column step, the row step, the first
// column's offset from the paper's left edge and the y of row 0. Kinds 2, 3 and 6 draw from a file
// or a tree and need only the kind.
SceneTemplateRenderer::PatternGeometry SceneTemplateRenderer::geometryFor(Type type)
{
    switch (type) {
    case None:
        return {};
    case P_Hexagon_large:
        return {4, 112.1, 194.4, -102.1, -147.4};
    case P_Hexagon_medium:
        return {4, 87.8, 151.8, -30.0, -138.0};
    case P_Hexagon_small:
        return {4, 43.9, 75.9, -8.0, -55.2};
    case P_Calligraphy_large:
        return {5, 72.0, 195.0, -50.5, 65.0};
    case P_Calligraphy_medium:
        return {5, 45.0, 157.5, -35.0, 99.0};
    case LS_Calligraphy_large:
        return {5, 72.0, 195.0, -105.0, 61.0};
    case LS_Calligraphy_medium:
        return {5, 45.0, 159.0, 0.0, 64.0};
    case P_SvgNonContinuous:
    case LS_SvgNonContinuous:
        return {2};
    case P_PngNonContinuous:
    case LS_PngNonContinuous:
        return {3};
    case CustomTemplate:
        return {6};
    }
    return {};
}

void SceneTemplateRenderer::paintHexagons(QPainter *painter, const QRectF &area) const
{
    const auto [kind, a, b, c, d] = m_geometry;
    (void)kind;
    const QRectF paper = m_scene->paperNoteBounds();
    // With the large grid, an area from 500 to 1000 gives 647.4 / 194.4 = 3.33, so row 3, and
    // 1147.4 / 194.4 = 5.90, so 5 + 1 = 6. Row 3 starts at 435.8 and reaches into the area; row 6
    // starts at 1019, just past it. Rows above row 0 are never drawn.
    const int firstRow = std::max(truncated((area.top() - d) / b), 0);
    const int lastRow = truncated(truncated(area.bottom() - d) / b + 1.0);
    const int columns = truncated(truncated(paper.width() - c) / a);
    for (int i = firstRow; i <= lastRow; ++i) {
        for (int j = 0; j <= columns; ++j) {
            const double x0 = j * a + paper.left() + c;
            if (!(x0 > area.left() - a && x0 <= area.right()))
                continue;
            const double y0 = i * b + d;
            const double xm = x0 + a / 2;
            const double x1 = x0 + a;
            const double ya = y0 + b / 6;
            const double yb = y0 + b / 2;
            const double yc = y0 + (b + b) / 3;
            const double yd = y0 + b;
            // Six sides per cell, and the neighbours add the rest: the upright side at x0 between
            // yc and yd comes from the column to the left.
            painter->drawLine(QPointF(x0, y0), QPointF(xm, ya));
            painter->drawLine(QPointF(xm, ya), QPointF(xm, yb));
            painter->drawLine(QPointF(xm, ya), QPointF(x1, y0));
            painter->drawLine(QPointF(x0, yc), QPointF(xm, yb));
            painter->drawLine(QPointF(xm, yb), QPointF(x1, yc));
            painter->drawLine(QPointF(x1, yc), QPointF(x1, yd));
        }
    }
}

void SceneTemplateRenderer::paintCalligraphy(QPainter *painter, const QRectF &area) const
{
    const auto [kind, a, b, c, d] = m_geometry;
    (void)kind;
    const CalligraphyStyle style = calligraphyStyle(m_type);
    const QRectF paper = m_scene->paperNoteBounds();
    const double startX = style.wide ? area.left() : paper.left();
    const double dashX = startX + style.dashShift;
    const int firstRow = std::max(truncated((area.top() - d) / b), 0);
    const int lastRow = truncated(truncated(area.bottom() - d) / b + 1.0);
    const int slants = truncated(truncated(paper.width() - c) / a);

    painter->save();
    const QPen solid = painter->pen();
    QPen dashed(QBrush(solid.color()), solid.widthF(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Dash lengths count in pen widths: at 0.5, 13 and 17 make 6.5 on and 8.5 off. Setting a
    // pattern also replaces the solid style given above.
    dashed.setDashPattern({13, 17});
    dashed.setCosmetic(true);
    const double g = style.gap;
    for (int i = firstRow; i <= lastRow; ++i) {
        const double y0 = i * b + d;
        const double y1 = y0 + g;
        const double base = y0 + 2 * g;
        const double y3 = y0 + 3 * g;
        painter->setPen(dashed);
        for (const double y : {y0, y1, y3})
            painter->drawLine(QPointF(dashX, y), QPointF(paper.right(), y));
        painter->setPen(solid);
        painter->drawLine(QPointF(area.left(), base), QPointF(paper.right(), base));
        for (int j = 0; j <= slants; ++j) {
            double x = 0;
            if (style.wide) {
                x = j * a + paper.left() + c;
                if (!(x >= area.left() - 30 && x <= area.right()))
                    continue;
            } else {
                // The medium sets drift one unit left every second slant.
                x = j * a + paper.left() + c - (j / 2);
            }
            painter->drawLine(QPointF(x, y3), QPointF(x + a + style.slantWidening, y0));
        }
    }
    painter->restore();
}
