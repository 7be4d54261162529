#pragma once

// SVG drawings of a book as Qt's SVG renderer draws them. It places a text element at its own
// x and y alone and runs the text of every tspan on from there, whatever the tspan's place:
// a page of SVG text, each of its lines a tspan at its own x and y, came out as its first line
// with the rest of the page run on past the right edge. Each tspan that has a place of its own
// becomes a text element of its own, which the renderer places.

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QPointF>
#include <QString>

#include <vector>

namespace epub {

// A run of a drawing's text where the drawing places it, in the coordinates of the element
// named by `id` (its transform is the renderer's for that element), for the text layer of a
// print: Qt's renderer draws text as shapes there, which no reader or search can read.
struct SvgTextRun
{
    QString id;
    QString text;
    QPointF at;
    QFont font;
    // The font's size in the drawing's units, and where the text stands to its x (0 at its
    // start, 0.5 around it, 1 at its end).
    double size = 16;
    double anchor = 0;
};

struct PlacedSvg
{
    QByteArray svg;
    std::vector<SvgTextRun> runs;
};

// The same SVG with each run of text that starts at a place of its own (a tspan's x or y,
// moved by its dx and dy) as a text element there, carrying the styles of the text element
// and of the tspans around each piece of it, and the runs' text. Font families that the
// book's style sheets name are given the families of the book's fonts (alias → family).
PlacedSvg placeSvgText(const QByteArray &svg, const QHash<QString, QString> &families);

} // namespace epub
