#pragma once

// The cursor of a text item: the position it stands at, the pending lines below the text
// end it stands on instead when there are any, whether it shows, and its moves. A move
// steps a layout cursor by character, word, line or block under two rules Qt's own moves
// lack: image paragraphs hold no place for the cursor, and a word with an apostrophe
// inside ("don't") is one word. The item repaints what a change touches and announces a
// change of the pending lines, which changes its height.

#include "scene/text/scenetextitem.h"

#include <QTextCursor>

#include <functional>
#include <utility>

class QTextBlock;
class QTextDocument;

class TextCursor
{
public:
    using Move = SceneTextItem::MoveOperation;
    using IsImageBlock = std::function<bool(const QTextBlock &block)>;
    // Whether the cursor may go onto one more pending line: the move allows it and the page
    // has room for it.
    using MayAddLine = std::function<bool()>;

    // The document must outlive the cursor.
    TextCursor(QTextDocument &document, IsImageBlock isImageBlock);

    // -1 while the text has no cursor.
    int index() const { return m_index; }
    int pendingLines() const { return m_pendingLines; }
    bool isVisible() const { return m_visible; }

    void place(int index, int pendingLines);
    void setPendingLines(int count) { m_pendingLines = count; }
    void setVisible(bool visible) { m_visible = visible; }
    // Text of delta characters (negative: removed) at index moves a cursor behind it;
    // whether it did.
    bool shift(int index, int delta);

    // One step of a layout cursor; block is the cursor's block when the step begins.
    void step(QTextCursor &cursor, const QTextBlock &block, Move op,
              QTextCursor::MoveMode mode) const;
    // Steps off the image paragraphs that a step of op ended in; false where the text ends
    // in one, and the step with it.
    bool skipImageBlocks(QTextCursor &cursor, Move op) const;
    // On pending lines a move goes from line to line or leaves them for the text; a move
    // down from the last line of the text goes onto the first one. mayAddLine is asked
    // before each line is added, with the lines the cursor stood on before the move.
    void move(Move op, const MayAddLine &mayAddLine);
    // (position, anchor) of the range that the two moves span from the cursor: the first
    // moves the anchor too, the second keeps it.
    std::pair<int, int> range(Move first, Move second) const;

private:
    QTextDocument &m_document;
    IsImageBlock m_isImageBlock;
    int m_index = -1;
    int m_pendingLines = 0;
    bool m_visible = false;
};
