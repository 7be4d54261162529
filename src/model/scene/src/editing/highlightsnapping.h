#pragma once

// Turns a highlighter stroke drawn over text (the page's typed text or the text of a
// document page behind it) into a highlight of whole characters: which glyphs it marks,
// split by text line, with each line's text and highlight rectangle. Pure functions.

#include "scene/items/scene-glyph.h"

#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QStringList>

class Line;

struct GlyphSnapResult
{
    // Index in the glyph list of the first marked glyph, and the count from it to the last
    // one; both -1 when nothing is marked.
    int start = -1;
    int length = -1;
    QStringList texts;
    QList<QRectF> rects;
};

enum class StrokeClass { Horizontal = 0, Vertical = 1, Straight = 2, FreeForm = 3 };

struct ClassifiedStroke
{
    StrokeClass kind = StrokeClass::FreeForm;
    // Two points for the first three classes, every stroke point for a free-form one.
    QPolygonF polygon;
};

struct StrokeCoverage
{
    // The hit glyph area over the area of the widened stroke.
    float ratio = 0;
    int firstHit = -1;
    int lastHit = -1;
    QSet<int> hits;
};

GlyphSnapResult snapHighlighterToText(const QList<Glyph> &glyphs, const Line &stroke);
// A stored range laid out again, without snapping.
GlyphSnapResult glyphRangeRects(const QList<Glyph> &glyphs, int start, int length);
ClassifiedStroke classifyStroke(const Line &stroke);
StrokeCoverage strokeCoverage(const QList<Glyph> &glyphs, const QPolygonF &polygon);
