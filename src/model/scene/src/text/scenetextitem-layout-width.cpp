// The text's place on the page: its position, the synchronised text width, the reflow width
// and the layout width that follows from them and from the page's layout preference.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "shared/formatters.h"
#include "shared/log.h"

namespace {

// Root text widths of the page layouts when no width was asked for.
constexpr double kNarrowTextWidth = 740;
constexpr double kWideTextWidth = 1152;

} // namespace

QPointF SceneTextItem::textOrigin() const
{
    return QPointF(m_position.x() + (m_requestedTextWidth - m_document.textWidth()) / 2,
                   m_position.y());
}

void SceneTextItem::setPosition(const QPointF &position)
{
    LOG_DEBUG(lcSceneTextItem, "set position={}", textItemPointText(position));
    markBoundsDirty();
    m_position = position;
    markBoundsDirty();
}

void SceneTextItem::setTextWidth(double width)
{
    LOG_DEBUG(lcSceneTextItem, "updating text width={}", width);
    if (width == m_requestedTextWidth)
        return;
    m_requestedTextWidth = width;
    relayout();
    Q_EMIT textWidthChanged(width);
}

void SceneTextItem::updateTextWidth(double width, crdt::Id timestamp)
{
    LOG_DEBUG(lcSceneTextItem, "setting text width={}", width);
    m_textSettings.textWidth.value = static_cast<float>(width);
    m_textSettings.textWidth.timestamp = timestamp;
    setTextWidth(width);
}

void SceneTextItem::updateTextWidthDuringMerge(SceneTextItem &other)
{
    m_text.merge(other.m_text);
    const float old = m_textSettings.textWidth.value;
    if (!m_textSettings.textWidth.merge(other.m_textSettings.textWidth, m_text.authors()))
        return;
    const float width = m_textSettings.textWidth.value;
    if (width == old)
        return;
    LOG_INFO(lcSceneTextItem, "Updating text width from {}->{} during merge", old, width);
    setTextWidth(width);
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
    double width = m_requestedTextWidth;
    const PreferredLayout layout = rootTextLayout();
    if (layout == PreferredLayout::Reflow) {
        // A reflow width of 0 is one the scene has not given yet (a new root text gets it
        // when it is hooked up); a column of width 0 would put every letter on a line.
        if (m_reflowWidth > 0)
            width = m_reflowWidth;
    } else if (width == 0) {
        if (layout == PreferredLayout::Narrow)
            width = kNarrowTextWidth;
        else if (layout == PreferredLayout::Wide)
            width = kWideTextWidth;
    }
    if (width == m_document.textWidth())
        return;
    markBoundsDirty();
    m_document.setTextWidth(width);
    markBoundsDirty();
    Q_EMIT layoutChanged(this);
}
