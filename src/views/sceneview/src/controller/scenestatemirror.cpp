/*
 * Stores the values reported about a page's scene and announces each with its signal. Every setter
 * assigns before it emits, so a slot that reads the value back gets the new one. The paper size,
 * the paper bounds and the extended content rect stay silent when unchanged, while the other
 * setters announce on each call. Two setters also derive a second signal from the value they
 * store.
 */
#include "sceneview/scenestatemirror.h"

SceneStateMirror::SceneStateMirror(const QRectF &primaryContentRect)
    : m_primaryContentRect(primaryContentRect)
{ }

void SceneStateMirror::mirrorUndoAvailable(bool available)
{
    m_undoAvailable = available;
    Q_EMIT undoAvailableChanged();
}

void SceneStateMirror::mirrorRedoAvailable(bool available)
{
    m_redoAvailable = available;
    Q_EMIT redoAvailableChanged();
}

void SceneStateMirror::mirrorBoundingRect(const QRectF &rect)
{
    m_boundingRect = rect;
    Q_EMIT boundingRectChanged();
}

void SceneStateMirror::mirrorItemsBoundingRect(const QRectF &rect)
{
    m_itemsBoundingRect = rect;
    Q_EMIT itemsBoundingRectChanged();
    // A rect is empty once its width or height is 0 or less, so 100 by 0 counts as no annotations.
    // Growing from 10 by 10 to 20 by 20 emits only the rect's signal, as the flag does not flip.
    const bool has = !m_itemsBoundingRect.isEmpty();
    if (has == m_hasAnnotations)
        return;
    m_hasAnnotations = has;
    Q_EMIT hasAnnotationsChanged();
}

void SceneStateMirror::mirrorHasRootDocument(bool has)
{
    m_hasRootDocument = has;
    Q_EMIT hasRootDocumentChanged();
}

void SceneStateMirror::mirrorRootDocumentBoundingRect(const QRectF &rect)
{
    // Compared before the assignment overwrites the old height; a rect that only moves or widens
    // sends no height signal.
    const bool heightChanged = rect.height() != m_rootDocumentBoundingRect.height();
    m_rootDocumentBoundingRect = rect;
    Q_EMIT rootDocumentBoundingRectChanged();
    if (heightChanged)
        Q_EMIT rootDocumentHeightChanged();
}

void SceneStateMirror::mirrorRootDocumentLength(int length)
{
    m_rootDocumentLength = length;
    Q_EMIT rootDocumentLengthChanged();
}

void SceneStateMirror::mirrorRootDocumentVisible(bool visible)
{
    m_isRootDocumentVisible = visible;
    Q_EMIT rootDocumentVisibleChanged();
}

void SceneStateMirror::mirrorPrimaryContentRect(const QRectF &rect)
{
    m_primaryContentRect = rect;
    Q_EMIT primaryContentRectChanged();
}

void SceneStateMirror::mirrorExplicitPaperSize(const QSizeF &size)
{
    // The tolerance is relative, so 0 matches only 0 and a first real size is reported.
    if (qFuzzyCompare(m_explicitPaperSize.width(), size.width())
        && qFuzzyCompare(m_explicitPaperSize.height(), size.height()))
        return;
    m_explicitPaperSize = size;
    Q_EMIT explicitPaperSizeChanged();
}

void SceneStateMirror::mirrorPaperPortraitBounds(const QRectF &rect)
{
    if (m_paperPortraitBounds == rect)
        return;
    m_paperPortraitBounds = rect;
    Q_EMIT paperPortraitBoundsChanged();
}

void SceneStateMirror::mirrorPaperNoteBounds(const QRectF &rect)
{
    if (m_paperNoteBounds == rect)
        return;
    m_paperNoteBounds = rect;
    Q_EMIT paperNoteBoundsChanged();
}

void SceneStateMirror::mirrorExtendedContentRect(const QRectF &rect)
{
    if (m_extendedContentRect == rect)
        return;
    m_extendedContentRect = rect;
    Q_EMIT extendedContentRectChanged();
}
