#include "render/strokerenderer-impl.h"

#include <QPainter>
#include <QRegion>

#include <cmath>
#include <cstring>

namespace {

// The cells are a grid of the page, whatever the grid of the tiles; this size only weighs
// the cost of one more painter against that of copying pixels nobody changes.
constexpr int kPageCell = 256;

int cellOf(int pagePixel)
{
    return static_cast<int>(std::floor(static_cast<double>(pagePixel) / kPageCell));
}

// The part of `sceneArea` that the target shows, in page pixels, one more pixel on each side
// for antialiasing; empty when they do not meet.
QRect pageAreaOf(const StrokeTarget &target, const QRectF &sceneArea)
{
    const QRectF clip(target.clipRect.translated(-target.pageOffset));
    const QRectF mapped = target.pageTransform.mapRect(sceneArea).adjusted(-1, -1, 1, 1);
    const QRectF shown = mapped.intersected(clip);
    if (shown.isEmpty())
        return QRect();
    return shown.toAlignedRect().intersected(clip.toRect());
}

void copyRows(std::uint8_t *to, qsizetype toStride, const std::uint8_t *from, qsizetype fromStride,
              int rows, qsizetype bytes)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(to + y * toStride, from + y * fromStride, static_cast<std::size_t>(bytes));
}

} // namespace

// Each cell of a fixed grid of the page is painted in an image of its own that begins where
// the cell begins, with the target's pixels copied in first and copied back after: a pixel
// comes out the same in every target that shows it, whatever tile or segment that is.
void StrokeRenderer::Impl::paintInPageCells(const QRectF &sceneArea, const PageCellPainting &paint)
{
    const QRect area = pageAreaOf(target, sceneArea);
    if (area.isEmpty())
        return;
    QImage &image = *target.image;
    if (cellImage.isNull() || cellImage.format() != image.format())
        cellImage = QImage(kPageCell, kPageCell, image.format());
    const qsizetype pixelBytes = image.depth() / 8;
    const QPoint offset = target.pageOffset;
    const QRegion writable
        = target.clipRegion.isEmpty() ? QRegion(target.clipRect) : target.clipRegion;
    bool invertible = false;
    const QTransform toScene = target.pageTransform.inverted(&invertible);
    auto targetAt = [&](const QPoint &page) {
        return target.bits + (page.y() + offset.y()) * qsizetype(target.bytesPerLine)
            + (page.x() + offset.x()) * pixelBytes;
    };
    for (int cy = cellOf(area.top()); cy <= cellOf(area.bottom()); ++cy) {
        for (int cx = cellOf(area.left()); cx <= cellOf(area.right()); ++cx) {
            const QRect cell(cx * kPageCell, cy * kPageCell, kPageCell, kPageCell);
            const QRect part = cell.intersected(area);
            if (part.isEmpty())
                continue;
            auto cellAt = [&](const QPoint &page) {
                return cellImage.bits() + (page.y() - cell.y()) * cellImage.bytesPerLine()
                    + (page.x() - cell.x()) * pixelBytes;
            };
            copyRows(cellAt(part.topLeft()), cellImage.bytesPerLine(), targetAt(part.topLeft()),
                     target.bytesPerLine, part.height(), part.width() * pixelBytes);
            {
                QPainter p(&cellImage);
                p.setRenderHint(QPainter::Antialiasing, target.antialiasing);
                p.setTransform(target.pageTransform
                               * QTransform::fromTranslate(-cell.x(), -cell.y()));
                paint(p, invertible ? toScene.mapRect(QRectF(cell)) : QRectF());
            }
            for (const QRect &r : writable.translated(-offset).intersected(part))
                copyRows(targetAt(r.topLeft()), target.bytesPerLine, cellAt(r.topLeft()),
                         cellImage.bytesPerLine(), r.height(), r.width() * pixelBytes);
        }
    }
}

void StrokeRenderer::paintInPageCells(const QRectF &sceneArea, const PageCellPainting &paint)
{
    if (d->drawable()) {
        d->paintInPageCells(sceneArea, paint);
        return;
    }
    // Pixels the cells cannot copy: painted in place, as tiles never are.
    QPainter *painter = d->ensurePainter();
    if (painter->isActive())
        paint(*painter, QRectF());
}
