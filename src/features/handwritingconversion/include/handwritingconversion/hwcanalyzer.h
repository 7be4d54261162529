#pragma once

// Cuts the vertical extent of a page's strokes into ranges of about one screen height, one
// request each, cutting where few strokes cross. Plain computation on line values.

#include "scene/items/line.h"

#include <QList>

#include <map>
#include <vector>

struct Interval
{
    double start = 0;
    double end = 0;

    double height() const;
    friend bool operator==(const Interval &, const Interval &) = default;
};

class HwcAnalyzer
{
public:
    HwcAnalyzer(const std::vector<Line> &lines, Interval extent, double nominalHeight);

    const QList<Interval> &ranges() const { return m_ranges; }

    // Top and bottom of the line's points, both bounds inclusive.
    static bool contains(const Interval &interval, const Line &line);
    // The range that a line's strokes are sent with: the first that holds it whole, else the
    // one that holds the middle of a line crossing a cut, so that no ink is left out; -1 for
    // a line outside every range.
    int rangeOf(const Line &line) const;

private:
    // Positions closer than the tolerance are one key.
    struct KeyOrder
    {
        bool operator()(double a, double b) const;
    };
    using CoverageMap = std::map<double, int, KeyOrder>;

    static CoverageMap coverage(const std::vector<const Line *> &lines, Interval within);
    static QList<Interval> inkIntervals(const std::vector<const Line *> &lines, Interval within);
    QList<Interval> calculateRanges(const std::vector<const Line *> &lines, Interval extent) const;
    QList<Interval> cut(Interval range, const std::vector<const Line *> &lines) const;

    double m_lowerHeight;
    double m_upperHeight;
    QList<Interval> m_ranges;
};
