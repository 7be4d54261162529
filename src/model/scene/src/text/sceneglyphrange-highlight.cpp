/*
 * Turns a range of glyphs into highlight rectangles. It splits the range into runs that share a
 * baseline, then measures each run's whole visual line for the height.
 */
#include "text/sceneglyphrange-highlight.h"

#include <algorithm>
#include <cmath>

namespace {

bool onSameVisualLine(const Glyph &a, const Glyph &b)
{
    return std::fabs(a.origin.y() - b.origin.y()) < 1;
}

} // namespace

HighlightRects highlightRects(const QList<Glyph> &glyphs, int first, int count)
{
    HighlightRects result;
    const int n = static_cast<int>(glyphs.size());
    const int begin = std::max(first, 0);
    // Summed in 64 bits so that a large count cannot overflow. A first of -2 with a count of 5
    // covers glyphs 0 to 2.
    const int end = static_cast<int>(std::min<qint64>(qint64(first) + count, n));
    if (begin >= end)
        return result;
    result.firstIndex = begin;
    result.count = end - begin;

    int runStart = begin;
    while (runStart < end) {
        int runEnd = runStart + 1;
        while (runEnd < end && onSameVisualLine(glyphs[runEnd - 1], glyphs[runEnd]))
            ++runEnd;
        // The height comes from the whole visual line, also the glyphs outside the range.
        int lineStart = runStart;
        // Widening to the full line keeps the height the same whichever part of the line is
        // covered.
        while (lineStart > 0 && onSameVisualLine(glyphs[lineStart - 1], glyphs[lineStart]))
            --lineStart;
        int lineEnd = runEnd;
        while (lineEnd < n && onSameVisualLine(glyphs[lineEnd - 1], glyphs[lineEnd]))
            ++lineEnd;
        double ascent = 0;
        for (int i = lineStart; i < lineEnd; ++i)
            ascent = std::max(ascent, glyphs[i].origin.y() - glyphs[i].box.top());

        const Glyph &firstGlyph = glyphs[runStart];
        const double left = firstGlyph.box.left();
        const double right = glyphs[runEnd - 1].box.right();
        // With an ascent of 20 the rectangle starts 5 left of the first glyph and 25 above the
        // baseline, and is 30 high, so it ends 5 below the baseline.
        result.rects.append(QRectF(left - ascent / 4, firstGlyph.origin.y() - ascent - ascent / 4,
                                   right - left + ascent / 2, ascent + ascent / 2));
        QString line;
        for (int i = runStart; i < runEnd; ++i)
            line.append(glyphs[i].character);
        result.lineTexts.append(line);
        runStart = runEnd;
    }
    return result;
}
