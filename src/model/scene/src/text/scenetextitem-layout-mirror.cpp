// The repaint of what the layout changed, and the check that the layout mirrors the whole
// replicated text.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "shared/log.h"

void SceneTextItem::markAreaDirty(const QRectF &dirtyArea)
{
    if (!m_host)
        return;
    markSceneDirty(dirtyArea.translated(textOrigin()));
}

void SceneTextItem::markRangeDirty(int start, int end)
{
    const CursorGeometry geometry(&m_document, start, preeditCursorOffset());
    markAreaDirty(geometry.changeArea(end, 0).adjusted(-1, -1, 1, 1));
}

void SceneTextItem::markBoundsDirty()
{
    if (m_host)
        markSceneDirty(boundingRect());
}

bool SceneTextItem::checkLength() const
{
    const int crdtLength = m_text.length();
    if (crdtLength == length())
        return true;
    LOG_WARNING(lcSceneTextItem, "mismatch between crdt length '{}' and document length '{}'",
                crdtLength, length());
    return false;
}
