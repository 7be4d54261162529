/*
 * Works in stages that snapHighlighterToText runs in order. The stroke is reduced to a two-point
 * line if it is straight enough, widened into a band, and matched against the glyph boxes. The
 * span from the first to the last hit is split by text line, and its ends then move to line edges
 * or word edges depending on the stroke's class. glyphRangeRects skips these stages and only lays
 * out a given range.
 */
#include "editing/highlightsnapping.h"

#include "scene/items/line.h"
#include "text/sceneglyphrange-highlight.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// First and last glyph index, inclusive.
using LineRange = std::pair<int, int>;

bool sameTextLine(const Glyph &a, const Glyph &b)
{
    return std::fabs(a.origin.y() - b.origin.y()) < 1;
}

bool blankGlyph(const Glyph &glyph)
{
    return glyph.character.isSpace() || !glyph.character.isPrint();
}

std::vector<LineRange> splitIntoTextLines(const QList<Glyph> &glyphs, int first, int last)
{
    std::vector<LineRange> ranges;
    for (int i = first; i <= last; ++i) {
        // Compared with the last glyph taken, not the first of the line. Baselines of 100, 100 and
        // 120 give the ranges (0, 1) and (2, 2).
        if (!ranges.empty() && sameTextLine(glyphs[ranges.back().second], glyphs[i]))
            ranges.back().second = i;
        else
            ranges.emplace_back(i, i);
    }
    return ranges;
}

// Moves a range boundary to a word edge: the word under it is kept or left out by how much
// of it lies on either side of the stroke's end.
int snapToWord(const QList<Glyph> &glyphs, int a, int direction)
{
    const int n = static_cast<int>(glyphs.size());
    // A blank has no word to weigh; the caller trims it afterwards.
    if (blankGlyph(glyphs[a]))
        return a;
    const auto outsideWord = [&](int i) {
        return !sameTextLine(glyphs[i], glyphs[a]) || glyphs[i].character.isSpace();
    };
    // The scan reads at most nine glyphs to each side, which bounds the work in text without
    // spaces. Afterwards l is just before the word and r just after it.
    const int leftLimit = std::max(a - 10, -1);
    int l = a - 1;
    while (l > leftLimit && !outsideWord(l))
        --l;
    const int rightLimit = std::min(n, a + 10);
    int r = a + 1;
    while (r < rightLimit && !outsideWord(r))
        ++r;
    // Counts the word's glyphs on either side of a. The 2 taken off favours keeping the word. For
    // a word at 5 to 10 and a range start at 7, left is 2 - 2 = 0 and right is 3, so the start
    // moves back to 5. A start at 9 gives 2 against 1 and moves on to 11, leaving the word out.
    int left = a - l - 1;
    int right = r - a - 1;
    if (direction < 0)
        left -= 2;
    else
        right -= 2;
    if (left < right)
        return direction < 0 ? l + 1 : l;
    // For a range end, the larger left share keeps the word: in the same word an end at 7 gives 2
    // against 1 and moves to 10, while one at 6 gives 1 against 2 and drops back to 4.
    return direction < 0 ? r : r - 1;
}

GlyphSnapResult glyphRangeResult(const QList<Glyph> &glyphs, const std::vector<LineRange> &ranges)
{
    GlyphSnapResult result;
    if (ranges.empty())
        return result;
    result.start = ranges.front().first;
    // The length runs over gaps between the ranges, while texts and rects cover only the ranges:
    // (3, 5) and (8, 9) give start 3 and length 7.
    result.length = ranges.back().second - result.start + 1;
    for (const auto &[first, last] : ranges) {
        const HighlightRects line = highlightRects(glyphs, first, last - first + 1);
        result.texts << line.lineTexts;
        result.rects << line.rects;
    }
    return result;
}

} // namespace

ClassifiedStroke classifyStroke(const Line &stroke)
{
    ClassifiedStroke result;
    const auto &points = stroke.points;
    const int n = static_cast<int>(points.size());
    for (const LinePoint &point : points)
        result.polygon << QPointF(point.x, point.y);
    if (n < 2)
        return result;

    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    float sumX = 0, sumY = 0;
    for (const LinePoint &point : points) {
        const float x = point.x;
        const float y = point.y;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        sumX += x;
        sumY += y;
    }
    const float meanX = sumX / static_cast<float>(n);
    const float meanY = sumY / static_cast<float>(n);
    const float steps = static_cast<float>(n - 1);
    // The mean step between neighbouring points depends on the two end points alone. The spreads
    // below measure how far the single steps stray from it, so an evenly drawn line scores near 0.
    const float sx = (points[n - 1].x - points[0].x) / steps;
    const float sy = (points[n - 1].y - points[0].y) / steps;
    float spreadX = 0, spreadY = 0;
    for (int i = 1; i < n; ++i) {
        const float ex = (points[i].x - points[i - 1].x) - sx;
        const float ey = (points[i].y - points[i - 1].y) - sy;
        spreadX += ex * ex;
        spreadY += ey * ey;
    }
    const float dx = std::sqrt(spreadX / steps);
    const float dy = std::sqrt(spreadY / steps);

    bool verticalTest = sx == 0;
    if (sx != 0) {
        // Equals |sx/sy| - |sy/sx|, so it passes 10 once one direction is about 10.1 times the
        // other. Steps of 4 and 0.2 give 15.96 / 0.8 = 19.95, a horizontal stroke if dy is small.
        // A level stroke takes 11 directly, as the division would be by zero.
        const float slope = sy == 0 ? 11.0f : (sx * sx - sy * sy) / std::fabs(sx * sy);
        if (slope > 10 && dy < 0.5f) {
            result.kind = StrokeClass::Horizontal;
            // The line lies at the mean height and spans the extremes, so a stroke that doubles
            // back still covers its full width.
            result.polygon = QPolygonF({QPointF(minX, meanY), QPointF(maxX, meanY)});
            return result;
        }
        verticalTest = slope < -10;
    }
    if (verticalTest && dx < 0.5f) {
        result.kind = StrokeClass::Vertical;
        result.polygon = QPolygonF({QPointF(meanX, minY), QPointF(meanX, maxY)});
        return result;
    }
    // A slanted stroke counts as straight when its mean step outweighs the jitter on both axes.
    // Otherwise the free-form default and the full point list stand.
    if (std::fabs(sx) > dx && std::fabs(sy) > dy) {
        result.kind = StrokeClass::Straight;
        result.polygon = QPolygonF(
            {QPointF(points[0].x, points[0].y), QPointF(points[n - 1].x, points[n - 1].y)});
    }
    return result;
}

StrokeCoverage strokeCoverage(const QList<Glyph> &glyphs, const QPolygonF &polygon)
{
    StrokeCoverage coverage;
    if (polygon.isEmpty())
        return coverage;
    QPainterPath path;
    path.addPolygon(polygon);
    QPainterPathStroker stroker;
    stroker.setWidth(10);
    // Winding fill keeps the band solid where the outline of a bent stroke overlaps itself.
    const QRegion band(stroker.createStroke(path).toFillPolygon().toPolygon(), Qt::WindingFill);
    double hitArea = 0;
    for (int i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].character.isSpace())
            continue;
        const QRect box = glyphs[i].box.toRect();
        if (!band.intersects(box))
            continue;
        coverage.hits.insert(i);
        if (coverage.firstHit < 0)
            coverage.firstHit = i;
        coverage.lastHit = i;
        // The whole box counts, however little of it the band touches, so the ratio can exceed 1.
        hitArea += double(box.width()) * box.height();
    }
    double bandArea = 0;
    for (const QRect &rect : band)
        bandArea += double(rect.width()) * rect.height();
    coverage.ratio = bandArea > 0 ? static_cast<float>(hitArea / bandArea) : 0.0f;
    return coverage;
}

GlyphSnapResult snapHighlighterToText(const QList<Glyph> &glyphs, const Line &stroke)
{
    if (glyphs.isEmpty() || stroke.points.isEmpty())
        return {};
    const ClassifiedStroke classified = classifyStroke(stroke);
    const StrokeCoverage coverage = strokeCoverage(glyphs, classified.polygon);
    if (coverage.firstHit < 0 || coverage.ratio < 0.1f)
        return {};
    std::vector<LineRange> ranges = splitIntoTextLines(glyphs, coverage.firstHit, coverage.lastHit);
    const int n = static_cast<int>(glyphs.size());

    // A vertical stroke, or a slanted straight one across several lines, selects full lines, so no
    // word snapping is needed.
    const bool wholeLines = classified.kind == StrokeClass::Vertical
        || (classified.kind == StrokeClass::Straight && ranges.size() > 1);
    if (wholeLines) {
        for (auto &[first, last] : ranges) {
            // The reference stays on the glyph the range began with while first moves.
            const Glyph &line = glyphs[first];
            while (first > 0 && sameTextLine(glyphs[first - 1], line))
                --first;
            while (last < n - 1 && sameTextLine(glyphs[last + 1], line))
                ++last;
        }
    } else {
        // Full stops and commas are left out of the count. With 12 characters spanned and 3 glyphs
        // hit, the share is 0.25, below a third.
        int spanned = 0;
        for (int i = coverage.firstHit; i <= coverage.lastHit; ++i) {
            const QChar c = glyphs[i].character;
            if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char(','))
                ++spanned;
        }
        // A stroke that touches only a few of the characters it spans marks none of them.
        if (spanned > 0 && double(coverage.hits.size()) / spanned < 1.0 / 3.0)
            return {};
        for (auto &[first, last] : ranges) {
            // An end already at a line edge stays put: with nothing to its left, left is -2 and
            // loses to right, so l + 1 is the same glyph.
            first = snapToWord(glyphs, first, -1);
            last = snapToWord(glyphs, last, +1);
        }
    }
    // The trimming is bounded by the glyph list and not by the range, so in a range of blanks
    // first can pass last; such a range is dropped below.
    for (auto &[first, last] : ranges) {
        while (first < n - 1 && blankGlyph(glyphs[first]))
            ++first;
        while (last > 0 && blankGlyph(glyphs[last]))
            --last;
    }
    // A range whose word was left out at both ends marks nothing.
    std::erase_if(ranges, [](const LineRange &range) { return range.second < range.first; });
    return glyphRangeResult(glyphs, ranges);
}

GlyphSnapResult glyphRangeRects(const QList<Glyph> &glyphs, int start, int length)
{
    GlyphSnapResult result;
    if (glyphs.isEmpty())
        return result;
    const HighlightRects rects = highlightRects(glyphs, start, length);
    if (rects.firstIndex < 0)
        return result;
    // Start and length are those highlightRects reports, which need not equal the arguments.
    // Without a first index the result keeps its -1 defaults.
    result.start = rects.firstIndex;
    result.length = rects.count;
    result.texts = rects.lineTexts;
    result.rects = rects.rects;
    return result;
}
