/*
 * Splits the vertical extent of a set of lines into ranges of bounded height, so that each can be
 * recognised on its own. The constructor keeps the lines lying inside the extent, turns them into
 * stretches of ink and joins neighbouring stretches into ranges. Ranges that come out too high are
 * cut where few lines cross. Afterwards rangeOf tells a caller which range a line belongs to.
 */
#include "handwritingconversion/hwcanalyzer.h"

#include "hwc-log.h"

#include "shared/log.h"

#include <cmath>

namespace {

// The single-precision constant, widened.
const double kKeyTolerance = double(0.00001f);

Interval verticalExtent(const Line &line)
{
    const QRectF bounds = line.toPolygon(1.0).boundingRect();
    return {bounds.top(), bounds.bottom()};
}

} // namespace

double Interval::height() const
{
    return std::abs(end - start);
}

// Edges closer than the tolerance compare as equal, so they share one key of the coverage map.
bool HwcAnalyzer::KeyOrder::operator()(double a, double b) const
{
    return a < b && std::abs(a - b) >= kKeyTolerance;
}

// With a nominal height of 100, the two limits are 70 and 130. They must be set before
// calculateRanges runs, since it and cut read them.
HwcAnalyzer::HwcAnalyzer(const std::vector<Line> &lines, Interval extent, double nominalHeight)
    : m_lowerHeight(0.7 * nominalHeight), m_upperHeight(1.3 * nominalHeight)
{
    std::vector<const Line *> kept;
    for (const Line &line : lines) {
        if (contains(extent, line))
            kept.push_back(&line);
    }
    m_ranges = calculateRanges(kept, extent);
}

bool HwcAnalyzer::contains(const Interval &interval, const Line &line)
{
    const Interval extent = verticalExtent(line);
    return extent.start >= interval.start && extent.end <= interval.end;
}

// Full containment is tried first; a line crossing a cut goes to the range holding its middle.
// Where two ranges touch, the upper one wins. A line whose middle is in no range gives -1, which
// the caller has to handle.
int HwcAnalyzer::rangeOf(const Line &line) const
{
    for (qsizetype i = 0; i < m_ranges.size(); ++i) {
        if (contains(m_ranges.at(i), line))
            return int(i);
    }
    const Interval extent = verticalExtent(line);
    const double middle = (extent.start + extent.end) / 2;
    for (qsizetype i = 0; i < m_ranges.size(); ++i) {
        if (middle >= m_ranges.at(i).start && middle <= m_ranges.at(i).end)
            return int(i);
    }
    return -1;
}

HwcAnalyzer::CoverageMap HwcAnalyzer::coverage(const std::vector<const Line *> &lines,
                                               Interval within)
{
    CoverageMap map;
    map.emplace(within.start, 0);
    map.emplace(within.end, 0);
    for (const Line *line : lines) {
        const Interval extent = verticalExtent(*line);
        map.emplace(extent.start, 0).first->second += 1;
        map.emplace(extent.end, 0).first->second -= 1;
    }
    int running = 0;
    for (auto &[key, count] : map) {
        running += count;
        count = running;
    }
    return map;
}

QList<Interval> HwcAnalyzer::inkIntervals(const std::vector<const Line *> &lines, Interval within)
{
    const CoverageMap map = coverage(lines, within);
    QList<Interval> intervals;
    for (auto it = map.begin(); it != map.end();) {
        if (it->second == 0) {
            ++it;
            continue;
        }
        const double start = it->first;
        auto end = std::next(it);
        while (end != map.end() && end->second != 0)
            ++end;
        if (end == map.end()) {
            intervals.append({start, within.end});
            break;
        }
        intervals.append({start, end->first});
        it = end;
    }
    return intervals;
}

QList<Interval> HwcAnalyzer::calculateRanges(const std::vector<const Line *> &lines,
                                             Interval extent) const
{
    QList<Interval> ink = inkIntervals(lines, extent);
    LOG_DEBUG(lcPageAnalyzer, "Found {} intervals", ink.size());
    std::stable_sort(ink.begin(), ink.end(),
                     [](const Interval &a, const Interval &b) { return a.start < b.start; });

    QList<Interval> ranges;
    QList<Interval> group;
    double groupInk = 0;
    for (const Interval &piece : ink) {
        const double withPiece = groupInk + piece.height();
        // Only ink counts here, not the gaps. With limits of 70 and 130, pieces of 60 and 50 stay
        // together at 110, and a further 40 would make 150, so it opens a new group. A piece too
        // high by itself still gets a group, as the group before it must hold ink.
        if (withPiece >= m_lowerHeight && withPiece > m_upperHeight && groupInk > 0) {
            ranges.append({group.constFirst().start, group.constLast().end});
            group.clear();
            groupInk = 0;
        }
        group.append(piece);
        groupInk += piece.height();
    }
    if (!group.isEmpty() && group.constLast().end - group.constFirst().start != 0)
        ranges.append({group.constFirst().start, group.constLast().end});

    // Gaps inside a group are not in its ink sum, so a range may still be higher than the limit
    // and is cut here.
    for (qsizetype position = 0; position < ranges.size();) {
        const Interval range = ranges.at(position);
        if (range.height() <= m_upperHeight) {
            ++position;
            continue;
        }
        std::vector<const Line *> inside;
        for (const Line *line : lines) {
            if (contains(range, *line))
                inside.push_back(line);
        }
        const QList<Interval> pieces = cut(range, inside);
        ranges.removeAt(position);
        for (qsizetype i = 0; i < pieces.size(); ++i)
            ranges.insert(position + i, pieces.at(i));
        // The first piece is short enough by construction; the later ones may not be.
        ++position;
    }
    return ranges;
}

QList<Interval> HwcAnalyzer::cut(Interval range, const std::vector<const Line *> &lines) const
{
    const CoverageMap map = coverage(lines, range);
    QList<Interval> pieces;
    double from = range.start;
    while (std::abs(range.end - from) > m_lowerHeight) {
        const auto first = map.lower_bound(from + m_lowerHeight);
        const double window = from + m_upperHeight;
        auto best = map.end();
        // Looks for the key with the fewest lines running on below it; on a tie the topmost stays.
        // For limits 70 and 130 and keys 80:1, 120:0, 130:1, a range from 0 is cut at 120. If no
        // key lies in the window, the cut falls on the next key below it and the piece exceeds the
        // upper limit.
        for (auto it = first; it != map.end() && !KeyOrder()(window, it->first); ++it) {
            if (best == map.end() || it->second < best->second)
                best = it;
        }
        // The range's end is a key and lies beyond the lower height, so there is a first.
        const double at = best != map.end() ? best->first : first->first;
        pieces.append({from, at});
        from = at;
    }
    if (range.end - from != 0)
        pieces.append({from, range.end});
    return pieces;
}
