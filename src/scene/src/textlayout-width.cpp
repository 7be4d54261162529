// The text's place on the page: its position, the synchronised text width, the reflow width
// and the layout width that follows from them and from the page's layout preference.

#include "scene/scenetextitem.h"

#include "scenetextitem-log.h"

#include "shared/formatters.h"
#include "shared/log.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

#include <vector>

namespace {

// Root text widths of the page layouts when no width was asked for.
constexpr double kNarrowTextWidth = 740;
constexpr double kWideTextWidth = 1152;

} // namespace

QPointF SceneTextItem::textOrigin() const
{
    // Centres the laid-out text within the requested width: with x = -300, 600 requested and 500
    // laid out, the text starts at -300 + 50 = -250.
    return QPointF(m_position.x() + (m_requestedTextWidth - m_document.textWidth()) / 2,
                   m_position.y());
}

void SceneTextItem::setPosition(const QPointF &position)
{
    LOG_DEBUG(lcSceneTextItem, "set position={}", textItemPointText(position));
    // Marked before and after the move, so that both the area the text leaves and the one it
    // enters are covered.
    markBoundsDirty();
    m_position = position;
    markBoundsDirty();
}

void SceneTextItem::setTextWidth(double width)
{
    LOG_DEBUG(lcSceneTextItem, "updating text width={}", width);
    if (width == m_requestedTextWidth)
        return;
    // Stored before relayout(), which reads it.
    m_requestedTextWidth = width;
    relayout();
    Q_EMIT textWidthChanged(width);
}

void SceneTextItem::updateTextWidth(double width, crdt::Id timestamp)
{
    LOG_DEBUG(lcSceneTextItem, "setting text width={}", width);
    // The register takes the value and timestamp even when the width is unchanged and
    // setTextWidth() returns early.
    m_textWidthRegister.width.value = static_cast<float>(width);
    m_textWidthRegister.width.timestamp = timestamp;
    setTextWidth(width);
}

void SceneTextItem::updateTextWidthDuringMerge(SceneTextItem &other)
{
    // The texts are merged first, because the register's merge below uses the merged text's
    // authors.
    m_text.merge(other.m_text);
    const float old = m_textWidthRegister.width.value;
    if (!m_textWidthRegister.width.merge(other.m_textWidthRegister.width, m_text.authors()))
        return;
    const float width = m_textWidthRegister.width.value;
    // The register can take over a newer timestamp with the same width; then the text is neither
    // laid out again nor moved.
    if (width == old)
        return;
    LOG_INFO(lcSceneTextItem, "Updating text width from {}->{} during merge", old, width);
    setTextWidth(width);
    // Half the width to the left puts the middle of the text at x = 0: a width of 800 gives x =
    // -400.
    setPosition(QPointF(-width / 2.0, 234));
}

void SceneTextItem::setReflowWidth(double width)
{
    LOG_DEBUG(lcSceneTextItem, "set reflow width={}", width);
    m_reflowWidth = width;
    relayout();
}

void SceneTextItem::relayout()
{
    // Reflow overrides any requested width. Otherwise a nonzero request wins, and zero takes the
    // narrow or wide default; with no preference it stays zero.
    double width = m_requestedTextWidth;
    const PreferredLayout layout = rootTextLayout();
    if (layout == PreferredLayout::Reflow) {
        width = m_reflowWidth;
    } else if (width == 0) {
        if (layout == PreferredLayout::Narrow)
            width = kNarrowTextWidth;
        else if (layout == PreferredLayout::Wide)
            width = kWideTextWidth;
    }
    if (width == m_document.textWidth())
        return;
    // The layout width affects both the bounds and textOrigin(), so the old and the new area are
    // marked.
    markBoundsDirty();
    m_document.setTextWidth(width);
    markBoundsDirty();
    Q_EMIT layoutChanged(this);
}

void SceneTextItem::setInlineImageWidth(double width)
{
    // Collected first: changing a format splits the fragments a walk would be on.
    std::vector<int> images;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QChar::ObjectReplacementCharacter)
                images.push_back(block.position() + static_cast<int>(i));
        }
    }
    QTextCursor cursor(&m_document);
    // The edit block makes all the image changes a single undo step. Changing formats moves no
    // characters, so the collected positions stay valid.
    cursor.beginEditBlock();
    for (const int position : images) {
        cursor.setPosition(position);
        // charFormat() reads the character before the cursor, so the cursor must end up behind the
        // image; the selection limits setCharFormat() to that one character.
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        if (!format.isImageFormat()) {
            LOG_WARNING(lcSceneTextItem,
                        "Non image-formatted Object Replacement Character found. Skipping.");
            continue;
        }
        // setCharFormat() replaces the whole format, so the new width is set on a copy that keeps
        // the image's other properties.
        QTextImageFormat imageFormat = format.toImageFormat();
        imageFormat.setWidth(width);
        cursor.setCharFormat(imageFormat);
    }
    cursor.endEditBlock();
}
