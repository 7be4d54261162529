#pragma once

// Highlight rectangles over glyphs of laid-out text: one rectangle a visual line, taller and
// wider than the glyphs by a share of the line's ascent, so that a highlight covers
// ascenders, descenders and the gaps between lines evenly.

#include "scene/items/scene-glyph.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

struct HighlightRects
{
    // Of the first glyph covered; -1 when none is.
    int firstIndex = -1;
    int count = 0;
    // The characters of each visual line, and its rectangle.
    QStringList lineTexts;
    QList<QRectF> rects;
};

// Glyphs first to first + count - 1 of glyphs (clipped to the list). Glyphs on one visual
// line have baselines less than 1 apart.
HighlightRects highlightRects(const QList<Glyph> &glyphs, int first, int count);
