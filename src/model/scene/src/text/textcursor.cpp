/*
 * Keeps a cursor as a text index and a number of pending lines below the text, and works out moves
 * with temporary QTextCursors. Each single move goes through step, which handles block edges, lets
 * Qt move, gets the cursor out of image blocks and then corrects word moves around apostrophes.
 * move stores the result in the object and adds or removes pending lines on the way; range uses
 * the same steps but leaves the stored cursor alone.
 */
#include "text/textcursor.h"

#include "text/scenetextitem-log.h"

#include "shared/log.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

namespace {

using TextMove = TextCursor::Move;

bool textCursorAtApostrophe(const QTextDocument *document, int position)
{
    // Callers pass p - 1, which is negative at the start of the document.
    return position >= 0 && document->characterAt(position) == QLatin1Char('\'');
}

QTextCursor::MoveOperation textCursorQtMove(TextMove op)
{
    switch (op) {
    case TextMove::PreviousStartOfWord:
        return QTextCursor::PreviousWord;
    case TextMove::NextEndOfWord:
        return QTextCursor::EndOfWord;
    default:
        break;
    }
    // The remaining moves rely on having the same numeric values as Qt's operations. A value
    // outside the range becomes NoMove, which leaves the cursor where it is.
    const int value = static_cast<int>(op);
    if (value < 0 || value > static_cast<int>(TextMove::NextEndOfWord))
        return QTextCursor::NoMove;
    return static_cast<QTextCursor::MoveOperation>(value);
}

// The word move that a step of op ends as, which the apostrophes inside words may carry on;
// none for a step that is no word move. A move to the next word's end that has not moved
// goes on to it.
std::optional<TextMove> textCursorWordDirection(QTextCursor &cursor, TextMove op, int start,
                                                QTextCursor::MoveMode mode, bool rightToLeft)
{
    switch (op) {
    case TextMove::NextEndOfWord:
        // Qt's EndOfWord stands still at a word's end, so the cursor goes to the next word first
        // and then to that word's end.
        if (cursor.position() == start) {
            cursor.movePosition(QTextCursor::NextWord, mode);
            cursor.movePosition(QTextCursor::EndOfWord, mode);
        }
        return TextMove::EndOfWord;
    // Left and right are directions on screen; in right-to-left text a move to the left goes
    // forward in the document.
    case TextMove::WordLeft:
        return rightToLeft ? TextMove::NextWord : TextMove::PreviousWord;
    case TextMove::WordRight:
        return rightToLeft ? TextMove::PreviousWord : TextMove::NextWord;
    case TextMove::StartOfWord:
    case TextMove::PreviousWord:
    case TextMove::PreviousStartOfWord:
        return TextMove::PreviousWord;
    case TextMove::EndOfWord:
    case TextMove::NextWord:
        // The two forward moves stay distinct, because after an apostrophe one stops at the word's
        // end and the other goes on to the next word's start.
        return op;
    default:
        return std::nullopt;
    }
}

void textCursorOverApostrophes(QTextCursor &cursor, const QTextDocument *document,
                               const QTextBlock &block, TextMove direction,
                               QTextCursor::MoveMode mode)
{
    // Qt ends a word at an apostrophe. Each rule below either ends the step or moves the
    // cursor on over an apostrophe that lies inside a word and looks again:
    //
    //   forward, cursor before '      don|'t   -> don't|   (stays when nothing follows)
    //   forward, cursor after '       don'|t   -> don't|   (when "don" ends at the ')
    //   backward, cursor after '      don'|t   -> |don't
    //   backward, cursor on '         don|'t   -> |don't   (when a word follows the ')
    const int blockStart = block.position();
    // The position of the block's separator, one past its last character: "don't" at 10 has length
    // 6, which gives 15.
    const int blockLast = block.position() + block.length() - 1;
    const bool forward = direction == TextMove::EndOfWord || direction == TextMove::NextWord;
    for (;;) {
        const int p = cursor.position();
        if (forward && p < blockLast && textCursorAtApostrophe(document, p)) {
            cursor.movePosition(QTextCursor::NextCharacter, mode);
            cursor.movePosition(QTextCursor::EndOfWord, mode);
            // EndOfWord found nothing to pass after the apostrophe, so the cursor returns to p.
            // Passing the same mode keeps a selection's anchor.
            if (cursor.position() == p + 1) {
                cursor.setPosition(p, mode);
                return;
            }
            // EndOfWord has only reached the end of the joined word; a move to the next word has
            // to go on from there.
            if (direction == TextMove::NextWord)
                cursor.movePosition(QTextCursor::NextWord, mode);
            continue;
        }
        if (forward && textCursorAtApostrophe(document, p - 1)) {
            cursor.movePosition(QTextCursor::PreviousCharacter, mode);
            cursor.movePosition(QTextCursor::PreviousWord, mode);
            cursor.movePosition(QTextCursor::EndOfWord, mode);
            // A probe: one character back, to the word's start and to its end. Only a word
            // touching the apostrophe ends at p - 1. In "don't" with p at 4 the probe goes 3, 0, 3
            // and succeeds.
            const bool wordBefore = cursor.position() == p - 1;
            cursor.setPosition(p, mode);
            if (!wordBefore)
                return;
            cursor.movePosition(textCursorQtMove(direction), mode);
            // Without progress the same rule would apply again and the loop would not end.
            if (cursor.position() == p)
                return;
            continue;
        }
        if (!forward && p > blockStart && textCursorAtApostrophe(document, p - 1)) {
            cursor.movePosition(QTextCursor::PreviousCharacter, mode);
            cursor.movePosition(QTextCursor::PreviousWord, mode);
            const int wordStart = cursor.position();
            cursor.movePosition(QTextCursor::EndOfWord, mode);
            // For "don't" with p at 4, the word starts at 0 and ends at 3, so the cursor goes to
            // 0. If no word ends right before the apostrophe, it goes back to p.
            if (cursor.position() != p - 1 || wordStart >= p) {
                cursor.setPosition(p, mode);
                return;
            }
            cursor.setPosition(wordStart, mode);
            continue;
        }
        if (!forward && p < blockLast && textCursorAtApostrophe(document, p)) {
            cursor.movePosition(QTextCursor::NextWord, mode);
            const int nextWord = cursor.position();
            cursor.setPosition(p, mode);
            // The next word must begin directly after the apostrophe. In "dogs' tail" with p at 4
            // it begins at 6, so the apostrophe closes the word and the cursor stays. Reaching the
            // block's end means that no word follows.
            if (nextWord > p + 1 || nextWord >= blockLast)
                return;
            cursor.movePosition(QTextCursor::PreviousWord, mode);
            const int wordStart = cursor.position();
            cursor.movePosition(QTextCursor::EndOfWord, mode);
            // The word before must end exactly at p and begin earlier; otherwise the apostrophe
            // doesn't join two parts.
            if (cursor.position() != p || wordStart >= p) {
                cursor.setPosition(p, mode);
                return;
            }
            cursor.setPosition(wordStart, mode);
            continue;
        }
        return;
    }
}

} // namespace

TextCursor::TextCursor(QTextDocument &document, IsImageBlock isImageBlock)
    : m_document(document), m_isImageBlock(std::move(isImageBlock))
{ }

void TextCursor::place(int index, int pendingLines)
{
    m_index = index;
    m_pendingLines = pendingLines;
}

// Moves the index only for an edit strictly before it and tells whether it did; an edit at the
// index itself leaves the cursor in front of the new text.
bool TextCursor::shift(int index, int delta)
{
    if (index >= m_index)
        return false;
    m_index += delta;
    return true;
}

// Carries out one move. The block is the one the cursor stood in beforehand, so its bounds still
// describe the starting point once the cursor has moved on.
void TextCursor::step(QTextCursor &cursor, const QTextBlock &block, Move op,
                      QTextCursor::MoveMode mode) const
{
    const int start = cursor.position();
    // A block move at the block's edge goes on to the neighbouring block.
    if (op == TextMove::StartOfBlock && start == block.position()) {
        cursor.movePosition(QTextCursor::PreviousBlock, mode);
        return;
    }
    if (op == TextMove::EndOfBlock && start == block.position() + block.length() - 1) {
        cursor.movePosition(QTextCursor::NextBlock, mode);
        // NextBlock lands on the new block's start, so a second move is needed to reach its end.
        cursor.movePosition(QTextCursor::EndOfBlock, mode);
        return;
    }
    cursor.movePosition(textCursorQtMove(op), mode);

    if (!skipImageBlocks(cursor, op))
        return;
    // The reading direction is taken from the document's last block and applies to the whole text,
    // as in move().
    const std::optional<TextMove> direction = textCursorWordDirection(
        cursor, op, start, mode, m_document.lastBlock().textDirection() == Qt::RightToLeft);
    if (direction)
        textCursorOverApostrophes(cursor, &m_document, block, *direction, mode);
}

// Keeps line and character moves from ending in an image block: backward ones go to the end of the
// nearest other block above, forward ones to the start of the nearest below. Other moves pass
// unchanged.
bool TextCursor::skipImageBlocks(QTextCursor &cursor, Move op) const
{
    const auto inImageBlock = [&] { return m_isImageBlock(cursor.block()); };
    if (op == TextMove::Up || op == TextMove::PreviousCharacter || op == TextMove::Left) {
        if (inImageBlock()) {
            bool found = false;
            while (cursor.movePosition(QTextCursor::PreviousBlock)) {
                if (!inImageBlock()) {
                    cursor.movePosition(QTextCursor::EndOfBlock);
                    found = true;
                    break;
                }
            }
            if (!found)
                LOG_WARNING(lcSceneTextItem, "Image block ended unexpectedly");
        }
    } else if (op == TextMove::Down || op == TextMove::NextCharacter || op == TextMove::Right) {
        while (inImageBlock()) {
            // Image blocks reach to the end of the document, so the cursor stops at the end of the
            // last one, and false tells step to do no more.
            if (!cursor.movePosition(QTextCursor::NextBlock)) {
                LOG_WARNING(lcSceneTextItem, "Image block ended unexpectedly");
                cursor.movePosition(QTextCursor::EndOfBlock);
                return false;
            }
        }
    }
    return true;
}

// Applies one move to the stored cursor. With no pending lines it is an ordinary step in the text.
// Otherwise the cursor stands below the text, and the switch mostly changes the count while the
// index stays. mayAddLine is asked only when a further line is wanted.
void TextCursor::move(Move op, const MayAddLine &mayAddLine)
{
    QTextCursor cursor(&m_document);
    cursor.setPosition(m_index);
    const int oldIndex = m_index;
    int pending = m_pendingLines;
    const bool leftToRight = m_document.lastBlock().textDirection() == Qt::LeftToRight;
    const bool downward = op == TextMove::Down || op == TextMove::NextBlock;

    if (pending == 0) {
        step(cursor, cursor.block(), op, QTextCursor::MoveAnchor);
    } else {
        // Moves that jump back into the text drop all pending lines at once and then step from the
        // stored index.
        const auto leavePendingLines = [&] {
            pending = 0;
            step(cursor, cursor.block(), op, QTextCursor::MoveAnchor);
        };
        switch (op) {
        case TextMove::Down:
        case TextMove::NextBlock:
            if (mayAddLine())
                ++pending;
            break;
        case TextMove::Up:
            // Leaving the last pending line puts the cursor at the start of the text line above
            // it; from 2 pending lines, Up only goes to 1.
            if (--pending == 0)
                cursor.movePosition(QTextCursor::StartOfLine);
            break;
        case TextMove::Left:
            // Against the reading direction the cursor goes back one pending line; along it there
            // is nothing to pass, so the move has no effect.
            if (leftToRight)
                --pending;
            break;
        case TextMove::Right:
            if (!leftToRight)
                --pending;
            break;
        case TextMove::PreviousBlock:
            --pending;
            break;
        case TextMove::Start:
        case TextMove::PreviousCharacter:
        case TextMove::PreviousWord:
        case TextMove::PreviousCell:
        case TextMove::PreviousRow:
        case TextMove::PreviousStartOfWord:
            leavePendingLines();
            break;
        case TextMove::WordLeft:
            if (leftToRight)
                leavePendingLines();
            break;
        case TextMove::WordRight:
            if (!leftToRight)
                leavePendingLines();
            break;
        default:
            break;
        }
    }

    if (pending == 0 && downward && cursor.position() == oldIndex) {
        // Down from the last line: onto a pending line when the page has room for one.
        if (mayAddLine())
            pending = 1;
        // Runs whether or not a line was granted. In "abc" with the cursor at 1, a Down that finds
        // no line below gives index 3, with 1 pending line if there is room and 0 if not.
        cursor.movePosition(QTextCursor::End);
    }

    m_index = cursor.position();
    m_pendingLines = pending;
}

// Finds the range between two moves made one after the other from the stored index, such as a word
// or a line.
std::pair<int, int> TextCursor::range(Move first, Move second) const
{
    QTextCursor cursor(&m_document);
    cursor.setPosition(m_index);
    const auto stepOnce
        = [&](Move op, QTextCursor::MoveMode mode) { step(cursor, cursor.block(), op, mode); };
    // The first move carries the anchor along and so fixes one end; the second leaves it there and
    // moves the other end.
    stepOnce(first, QTextCursor::MoveAnchor);
    stepOnce(second, QTextCursor::KeepAnchor);
    // Neither move led anywhere, so the range would be empty.
    if (cursor.position() == m_index && cursor.anchor() == m_index) {
        // Already at a word's edge: the range reaches the edge of the next word.
        if (second == Move::EndOfWord) {
            stepOnce(Move::NextWord, QTextCursor::KeepAnchor);
            stepOnce(Move::EndOfWord, QTextCursor::KeepAnchor);
        } else if (second == Move::StartOfWord) {
            stepOnce(Move::PreviousWord, QTextCursor::KeepAnchor);
            stepOnce(Move::StartOfWord, QTextCursor::KeepAnchor);
        }
    } else if (first == Move::StartOfLine && second == Move::EndOfLine) {
        // A whole line goes with its break.
        stepOnce(Move::NextCharacter, QTextCursor::KeepAnchor);
    }
    // The moving end comes first and the anchor second, so after a backward second move the first
    // number is the smaller one.
    return {cursor.position(), cursor.anchor()};
}
