// Paragraph starts around a position, and the range that a pair of cursor moves spans.

#include "scene/text/scenetextitem.h"

#include "text/textcursor.h"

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
    return m_cursor->range(first, second);
}
