// The text's place on the page as the item reports it: the synchronised text width, the
// reflow width and the layout width that follows from them and from the page's layout
// preference.

#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-parts.h"

#include "text/scenetextitem-log.h"

#include "shared/formatters.h"
#include "shared/log.h"

QPointF SceneTextItem::position() const
{
    return m_parts->placement.position();
}

QPointF SceneTextItem::textOrigin() const
{
    return m_parts->placement.textOrigin();
}

double SceneTextItem::requestedTextWidth() const
{
    return m_parts->placement.requestedWidth();
}

// Gives the requested width, the same value as requestedTextWidth, not the reflow width.
double SceneTextItem::textWidth() const
{
    return m_parts->placement.requestedWidth();
}

double SceneTextItem::reflowWidth() const
{
    return m_parts->placement.reflowWidth();
}

void SceneTextItem::setPosition(const QPointF &position)
{
    LOG_DEBUG(lcSceneTextItem, "set position={}", textItemPointText(position));
    m_parts->placement.setPosition(position);
}

void SceneTextItem::setTextWidth(double width)
{
    LOG_DEBUG(lcSceneTextItem, "updating text width={}", width);
    // When the placement answers false, there is neither a new layout nor a signal.
    if (!m_parts->placement.setRequestedWidth(width))
        return;
    // The layout comes first, so that receivers of textWidthChanged find it already updated; a
    // layoutChanged from relayout also precedes that signal.
    relayout();
    Q_EMIT textWidthChanged(width);
}

void SceneTextItem::updateTextWidth(double width, crdt::Id timestamp)
{
    LOG_DEBUG(lcSceneTextItem, "setting text width={}", width);
    // Value and timestamp are stored even if setTextWidth then finds nothing to change, because
    // later merges use them.
    m_textSettings.textWidth.value = static_cast<float>(width);
    m_textSettings.textWidth.timestamp = timestamp;
    setTextWidth(width);
}

void SceneTextItem::updateTextWidthDuringMerge(SceneTextItem &other)
{
    // The text is merged first, as the width merge below is handed this text's authors.
    m_text.merge(other.m_text);
    const float old = m_textSettings.textWidth.value;
    if (!m_textSettings.textWidth.merge(other.m_textSettings.textWidth, m_text.authors()))
        return;
    const float width = m_textSettings.textWidth.value;
    // The merge can succeed with an equal width, which needs no new layout and leaves the position
    // alone.
    if (width == old)
        return;
    LOG_INFO(lcSceneTextItem, "Updating text width from {}->{} during merge", old, width);
    setTextWidth(width);
    // Half the width to the left centres the text on x = 0: a width of 900 runs from -450 to 450.
    setPosition(QPointF(-width / 2.0, 234));
}

void SceneTextItem::setReflowWidth(double width)
{
    LOG_DEBUG(lcSceneTextItem, "set reflow width={}", width);
    m_parts->placement.setReflowWidth(width);
    relayout();
}

void SceneTextItem::relayout()
{
    // Listeners hear of a layout only when the placement reports one.
    if (m_parts->placement.relayout())
        Q_EMIT layoutChanged(this);
}
