// Paragraph starts around a position, and the range that a pair of cursor moves spans.

#include "scene/text/scenetextitem.h"

#include <QTextBlock>
#include <QTextCursor>

namespace {

std::optional<int> textLayoutBlockStart(const QTextBlock &block)
{
    if (!block.isValid())
        return std::nullopt;
    return block.position();
}

} // namespace

std::optional<int> SceneTextItem::blockPosition(int position) const
{
    return textLayoutBlockStart(m_document.findBlock(position));
}

std::optional<int> SceneTextItem::nextBlockPosition(int position) const
{
    return textLayoutBlockStart(m_document.findBlock(position).next());
}

std::optional<int> SceneTextItem::previousBlockPosition(int position) const
{
    return textLayoutBlockStart(m_document.findBlock(position).previous());
}

std::vector<int> SceneTextItem::blockPositions(int position, int length) const
{
    std::vector<int> starts;
    const int end = position + length;
    for (QTextBlock block = m_document.findBlock(position); block.isValid(); block = block.next()) {
        starts.push_back(block.position());
        if (block.contains(end))
            break;
    }
    return starts;
}

std::pair<int, int> SceneTextItem::moveRange(MoveOperation first, MoveOperation second)
{
    QTextCursor cursor(&m_document);
    cursor.setPosition(m_cursorIndex);
    const auto step = [&](MoveOperation op, QTextCursor::MoveMode mode) {
        moveCursorStep(cursor, cursor.block(), op, mode);
    };
    step(first, QTextCursor::MoveAnchor);
    step(second, QTextCursor::KeepAnchor);
    if (cursor.position() == m_cursorIndex && cursor.anchor() == m_cursorIndex) {
        // Already at a word's edge: the range reaches the edge of the next word.
        if (second == MoveOperation::EndOfWord) {
            step(MoveOperation::NextWord, QTextCursor::KeepAnchor);
            step(MoveOperation::EndOfWord, QTextCursor::KeepAnchor);
        } else if (second == MoveOperation::StartOfWord) {
            step(MoveOperation::PreviousWord, QTextCursor::KeepAnchor);
            step(MoveOperation::StartOfWord, QTextCursor::KeepAnchor);
        }
    } else if (first == MoveOperation::StartOfLine && second == MoveOperation::EndOfLine) {
        // A whole line goes with its break.
        step(MoveOperation::NextCharacter, QTextCursor::KeepAnchor);
    }
    return {cursor.position(), cursor.anchor()};
}
