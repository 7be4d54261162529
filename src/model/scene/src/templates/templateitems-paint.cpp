/*
 * Draws a parsed template tree with QPainter. The root passes one PaintContext down the tree; a
 * group paints its children once per cell, following open-ended directions as far as the visible
 * area reaches, and paths and texts draw in the coordinates of the cell around them. Each cell,
 * path and text takes one unit from the shared budget, and painting stops when it is spent. A
 * group puts the transform and visibleRect back after its children, while pen, brush and font stay
 * as the last item set them.
 */
#include "templates/templates-log.h"

#include "scene/templates/pagetemplate.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace scene::templates {

namespace {

// Taken from the painting budget; false once it is spent.
bool spend(PaintContext &context)
{
    if (context.budget <= 0)
        return false;
    --context.budget;
    return true;
}

// Indexes of cells over an area are computed in double and kept within int: the parser
// refuses cells small enough to overflow, this guards whatever still comes.
int cellIndex(double value)
{
    // Half of int's range leaves room for the loops to step past the last index. NaN would pass
    // through clamp, so it becomes 0 first.
    constexpr double limit = std::numeric_limits<int>::max() / 2;
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

QPen templatePen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

} // namespace

void Root::paint(PaintContext &context) const
{
    for (const ItemPtr &child : children)
        child->paint(context);
    // exchange returns the old flag, so a root logs this once however many of its paints run out.
    if (context.budget <= 0 && !m_budgetWarned.exchange(true))
        LOG_WARNING(lcSceneTemplateRenderer,
                    "template painting stopped: it asks for more cells and items than one "
                    "paint draws");
}

void Group::paint(PaintContext &context) const
{
    const QRectF visible = context.visibleRect;
    QPainter &painter = *context.painter;
    const QTransform outer = painter.transform();
    const double w = bounds.width();
    const double h = bounds.height();

    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    if (repeat.enabled) {
        const std::int32_t columns = repeat.columns;
        if (columns == Repeat::Infinite || columns == Repeat::Left || columns == Repeat::Right) {
            // With bounds from 10 to 110 and a visible area from 0 to 350, c0 is floor(-0.1) = -1
            // and c1 is ceil(2.4) = 3. The division relies on parseGroup refusing a width or
            // height that is not positive.
            c0 = cellIndex(std::floor((visible.left() - bounds.left()) / w));
            c1 = cellIndex(std::ceil((visible.right() - bounds.right()) / w));
            if (columns == Repeat::Right && c0 < 0)
                c0 = 0;
            if (columns == Repeat::Left && c1 > 0)
                c1 = 0;
        } else {
            // A count of 3 gives columns 0 to 2; 0 and 1 both give a single column.
            c1 = std::max(columns - 1, 0);
        }
        const std::int32_t rows = repeat.rows;
        if (rows == Repeat::Infinite || rows == Repeat::Up || rows == Repeat::Down) {
            r0 = cellIndex(std::floor((visible.top() - bounds.top()) / h));
            r1 = cellIndex(std::ceil((visible.bottom() - bounds.bottom()) / h));
            if (rows == Repeat::Down && r0 < 0)
                r0 = 0;
            if (rows == Repeat::Up && r1 > 0)
                r1 = 0;
        } else {
            r1 = std::max(rows - 1, 0);
        }
    }
    if (r1 < r0)
        return;

    for (int r = r0; r <= r1 && context.budget > 0; ++r) {
        for (int c = c0; c <= c1; ++c) {
            // This leaves the column loop only; the budget test in the row loop ends the rest, so
            // the state below is still restored.
            if (!spend(context))
                break;
            const QPointF origin(bounds.x() + c * w, bounds.y() + r * h);
            // The translation is the left factor, so the cell offset is measured in the group's
            // coordinates before outer scales or rotates it.
            painter.setTransform(QTransform::fromTranslate(origin.x(), origin.y()) * outer);
            // Cut to the cell, so an open-ended group inside repeats over its parent's cell and
            // not over the whole page.
            context.visibleRect = QRectF(0, 0, w, h).intersected(visible.translated(-origin));
            for (const ItemPtr &child : children)
                child->paint(context);
        }
    }
    painter.setTransform(outer);
    context.visibleRect = visible;
}

void Path::paint(PaintContext &context) const
{
    if (!spend(context))
        return;
    QPainter &painter = *context.painter;
    // These are the values parsePath gives when no style keys are present; faint and dotted affect
    // such paths alone.
    const bool defaultStyle = strokeWidth == 0 && strokeColor == 0xFF000000u && fillColor == 0;
    bool smooth = antialiasing;
    if (defaultStyle) {
        painter.setBrush(Qt::NoBrush);
        if (context.faint) {
            painter.setPen(templatePen(Qt::lightGray, 0.5));
        } else if (context.dotted) {
            QPen pen = templatePen(Qt::black, 0);
            pen.setDashPattern({1, 2});
            painter.setPen(pen);
            smooth = false;
        } else {
            painter.setPen(templatePen(Qt::black, 0.5));
        }
    } else {
        if (strokeColor != 0)
            painter.setPen(templatePen(QColor::fromRgba(strokeColor), strokeWidth));
        else
            painter.setPen(Qt::NoPen);
        if (fillColor != 0)
            painter.setBrush(QColor::fromRgba(fillColor));
        else
            painter.setBrush(Qt::NoBrush);
    }
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.drawPath(path);
}

void Text::paint(PaintContext &context) const
{
    if (!spend(context))
        return;
    QPainter &painter = *context.painter;
    painter.setPen(QColor::fromRgba(color));
    QFont font = painter.font();
    font.setFamily(QStringLiteral("Corvantine Sans"));
    font.setPixelSize(fontSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    painter.setFont(font);
    // Held until the function returns, so it covers both drawText calls.
    const std::lock_guard lock(scene::textRenderingMutex);
    if (rotation != 0) {
        const QTransform kept = painter.transform();
        // Moving to (x, y) before rotating makes the text turn about its own start point.
        painter.translate(x, y);
        painter.rotate(rotation);
        painter.drawText(QPointF(0, 0), text);
        painter.setTransform(kept);
    } else {
        painter.drawText(QPointF(x, y), text);
    }
}

} // namespace scene::templates
