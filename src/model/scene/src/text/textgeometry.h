#pragma once

// Where a text's characters, lines and cursor stand on the page, and which position stands
// under a point: the layout document's geometry in page coordinates, with the empty lines
// below the text end where the cursor may stand and the preedit text the cursor may be in.
// It reads the cursor, the composition, the pending lines and the placement, and the page's
// bounds through a callback; of the layout it changes only what measuring needs, finishing
// a lazy layout and giving an empty text a line for its cursor.

#include "scene/items/scene-glyph.h"
#include "scene/text/scenetextitem.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>
#include <utility>

class PendingLines;
class QTextDocument;
class TextComposition;
class TextCursor;
class TextPlacement;
struct TextFormats;

class TextGeometry
{
public:
    using LineGeometry = SceneTextItem::LineGeometry;
    using Overscroll = SceneTextItem::AllowOverscroll;
    // The page's bounds; none without a page.
    using PageBounds = std::function<std::optional<QRectF>()>;

    // Everything given must outlive the geometry.
    TextGeometry(QTextDocument &document, const TextFormats &formats,
                 const PendingLines &pendingLines, const TextCursor &cursor,
                 const TextComposition &composition, const TextPlacement &placement,
                 PageBounds pageBounds);
    TextGeometry(const TextGeometry &) = delete;
    TextGeometry &operator=(const TextGeometry &) = delete;

    // Lays the layout document out when its first block has not been yet.
    static void ensureDocumentLayout(QTextDocument *document);
    // An empty text with a visible cursor gets one laid-out line to draw the cursor on.
    void ensureCursorLine();

    // The text box, and with the pending lines below it.
    QRectF boundingRect() const;
    QRectF paintedRect() const;
    // The area, in layout coordinates, that the cursor takes at index on its pending lines;
    // none where it has no line.
    std::optional<QRectF> cursorArea(int index, int pendingNewlines);
    bool cursorAtEnd() const;
    bool cursorOnLastLine() const;
    // Whether the page has room for one more pending line below the cursor's.
    bool canAddPendingLine() const;

    // Metrics of the line at position and the baseline point of position in page
    // coordinates; mode 1 is the cursor, with its preedit offset and pending lines.
    LineGeometry lineGeometry(int position, int mode);
    QPointF cursorPoint(int position, int mode);
    // A position of the document, or character count + k for pending line k + 1 below the
    // end of the text.
    int positionAt(double x, double y, Overscroll mode);
    // The paragraph holding position with its margins; null outside the text.
    QRectF blockRect(int position) const;
    // (cursor index, pending newlines) at the bottom of the page.
    std::pair<int, int> defaultFocusPosition();
    // The rectangle of the block holding position; with mode 1 and the cursor on pending
    // lines, the cursor's place on them.
    QRectF positionRect(int position, int mode);
    // The start of the paragraph under point; a run of empty paragraphs counts as its first.
    int positionForPoint(const QPointF &point);
    // One glyph per character from position on, length characters or to the end when
    // negative; inline images are left out.
    QList<Glyph> extractGlyphs(int position, int length);
    // The glyphs of the lines under rect, and the position of the first of them.
    std::pair<QList<Glyph>, int> glyphsInRect(const QRectF &rect);

private:
    QTextDocument &m_document;
    const TextFormats &m_formats;
    const PendingLines &m_pendingLines;
    const TextCursor &m_cursor;
    const TextComposition &m_composition;
    const TextPlacement &m_placement;
    PageBounds m_pageBounds;
};
