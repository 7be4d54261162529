#include "mupdf/pdfinternal-devices.h"
#include "mupdf/pdfinternal-search.h"
#include "mupdf/pdfinternal-textpage.h"
#include "mupdf/pdfinternal.h"

#include <cmath>

namespace PdfInternal {

void extractTextGlyphs(DocumentHandle document, PageHandle page,
                       const std::function<void(int)> &reserve,
                       const std::function<void(QPointF, QRectF, QChar)> &glyph)
{
    if (!document || !page)
        return;
    const std::optional<std::vector<TextChar>> chars = loadTextChars(page);
    if (!chars)
        return;
    const QTransform transform = pageTransform(page);
    reserve(static_cast<int>(chars->size()));
    for (const TextChar &ch : *chars)
        glyph(transform.map(ch.origin), transform.mapRect(ch.box),
              QChar(static_cast<char16_t>(ch.code & 0xFFFF)));
}

void extractPictureBoxes(PageHandle page, const std::function<void(QRectF)> &box)
{
    if (!page)
        return;
    // The glyphs' space: the page as shown, in page pixels from its top-left corner.
    std::vector<PageObject> objects;
    if (!recordPageObjects(page, QTransform::fromScale(PixelsPerPoint, PixelsPerPoint), objects))
        return;
    for (const PageObject &object : objects) {
        // A picture placed by a matrix the file makes up may lie nowhere, or everywhere.
        const QRectF bounds = object.bounds.normalized();
        if (object.kind == PageObject::Image && std::isfinite(bounds.left())
            && std::isfinite(bounds.top()) && std::isfinite(bounds.right())
            && std::isfinite(bounds.bottom()) && !bounds.isEmpty())
            box(bounds);
    }
}

void search(DocumentHandle document, PageHandle page, const QString &text,
            const std::function<void(QRectF, double, bool)> &hit)
{
    if (!document || !page)
        return;
    const std::optional<std::vector<TextChar>> chars = loadTextChars(page);
    if (!chars)
        return;
    const PageBoxes boxes = pageBoxes(page);
    const QTransform transform = pageTransform(boxes);
    const double heightLimit = boxes.height * PixelsPerPoint;
    // On a page turned by a quarter, a displayed line runs along page y.
    const bool upright = boxes.rotation == 0 || boxes.rotation == 2;
    const auto lineKey
        = [upright](const TextChar &ch) { return upright ? ch.origin.y() : ch.origin.x(); };

    for (const TextMatch &match : findMatches(*chars, text)) {
        bool startsMatch = true;
        QRectF line;
        const TextChar *previous = nullptr;
        const auto hand = [&](const QRectF &rect, const QPointF &origin) {
            const QPointF mapped = transform.map(origin);
            const double baseline = mapped.y();
            // A line above or below the page is not shown; the match's first line that is
            // shown starts it.
            if (baseline < 0 || baseline > heightLimit)
                return;
            hit(transform.mapRect(rect), baseline, startsMatch);
            startsMatch = false;
        };
        for (std::size_t index = match.start; index < match.start + match.count; ++index) {
            const TextChar &ch = (*chars)[index];
            // A mark's box lies where its font draws it, often over a letter beside its own:
            // the highlight covers the letters.
            if (isCombiningMark(ch.code))
                continue;
            if (previous && lineKey(ch) != lineKey(*previous)) {
                hand(line, previous->origin);
                line = ch.box;
            } else {
                line = line.united(ch.box);
            }
            previous = &ch;
        }
        if (previous && !line.isNull())
            hand(line, previous->origin);
    }
}

} // namespace PdfInternal
