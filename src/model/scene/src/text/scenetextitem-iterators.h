#pragma once

// Walks over the laid-out lines and characters of page text. Both read the layout as it
// is: lay the document out first (SceneTextItem::ensureDocumentLayout).

#include "scene/items/scene-glyph.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>

#include <optional>

class QTextDocument;

// One rectangle per line piece of [start, end) of a layout document, from the line holding
// max(from, start) on; origin maps layout coordinates to page coordinates.
class TextLineRectIterator
{
public:
    struct LineRect
    {
        QRectF rect;
        // Of the piece's first character.
        int position = 0;
    };

    TextLineRectIterator(const QTextDocument *document, QPointF origin, int from, int start,
                         int end);

    bool hasNext() const { return m_line.isValid(); }
    LineRect next();

private:
    void advance(int pieceEnd);

    const QTextDocument *m_document;
    QPointF m_origin;
    QTextBlock m_block;
    QTextLine m_line;
    int m_start;
    int m_end;
};

// One glyph per character of a layout document from start on, length characters or to the
// end when negative; offset is added to every point and box. A paragraph end is a line
// feed with an empty box where its line's text ends.
class TextGlyphIterator
{
public:
    TextGlyphIterator(const QTextDocument *document, int start, int length, QPointF offset);

    bool hasNext() const;
    // None for the end of a paragraph that has no line.
    std::optional<Glyph> next();

private:
    void load(const QTextBlock &block, int relative);

    const QTextDocument *m_document;
    QPointF m_offset;
    int m_start;
    int m_length;
    int m_count = 0;
    QTextBlock m_block;
    QString m_text;
    QPointF m_topLeft;
    QTextLine m_line;
};
