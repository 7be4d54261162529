#pragma once

// The page's scene-wide state as the editor knows it: its rectangles, its paper, its page
// text's presence, rectangle, length and visibility, and whether its undo stack can undo or
// redo. Each mirror rule stores the value a scene notification carried and announces it;
// the rules marked "if changed" announce only a changed value. The controller hands it out
// whole (SceneController::sceneState), and QML binds to its properties there; the page text's
// visibility is set through the controller.

#include <QObject>
#include <QRectF>
#include <QSizeF>

class SceneStateMirror : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRectF boundingRect READ boundingRect NOTIFY boundingRectChanged)
    Q_PROPERTY(bool hasAnnotations READ hasAnnotations NOTIFY hasAnnotationsChanged)
    Q_PROPERTY(QRectF itemsBoundingRect READ itemsBoundingRect NOTIFY itemsBoundingRectChanged)
    Q_PROPERTY(bool hasRootDocument READ hasRootDocument NOTIFY hasRootDocumentChanged)
    Q_PROPERTY(double rootDocumentHeight READ rootDocumentHeight NOTIFY rootDocumentHeightChanged)
    Q_PROPERTY(QRectF rootDocumentBoundingRect READ rootDocumentBoundingRect NOTIFY
                   rootDocumentBoundingRectChanged)
    Q_PROPERTY(int rootDocumentLength READ rootDocumentLength NOTIFY rootDocumentLengthChanged)
    Q_PROPERTY(
        bool isRootDocumentVisible READ isRootDocumentVisible NOTIFY rootDocumentVisibleChanged)
    Q_PROPERTY(QRectF primaryContentRect READ primaryContentRect NOTIFY primaryContentRectChanged)
    Q_PROPERTY(bool undoAvailable READ undoAvailable NOTIFY undoAvailableChanged)
    Q_PROPERTY(bool redoAvailable READ redoAvailable NOTIFY redoAvailableChanged)
    Q_PROPERTY(QSizeF explicitPaperSize READ explicitPaperSize NOTIFY explicitPaperSizeChanged)
    Q_PROPERTY(
        QRectF paperPortraitBounds READ paperPortraitBounds NOTIFY paperPortraitBoundsChanged)
    Q_PROPERTY(QRectF paperNoteBounds READ paperNoteBounds NOTIFY paperNoteBoundsChanged)
    Q_PROPERTY(
        QRectF extendedContentRect READ extendedContentRect NOTIFY extendedContentRectChanged)

public:
    // primaryContentRect: the page's until the scene reports its own.
    explicit SceneStateMirror(const QRectF &primaryContentRect);

    QRectF boundingRect() const { return m_boundingRect; }
    QRectF itemsBoundingRect() const { return m_itemsBoundingRect; }
    // The page has items: its items' rectangle is not empty.
    bool hasAnnotations() const { return m_hasAnnotations; }
    QRectF primaryContentRect() const { return m_primaryContentRect; }
    bool undoAvailable() const { return m_undoAvailable; }
    bool redoAvailable() const { return m_redoAvailable; }
    bool hasRootDocument() const { return m_hasRootDocument; }
    QRectF rootDocumentBoundingRect() const { return m_rootDocumentBoundingRect; }
    double rootDocumentHeight() const { return m_rootDocumentBoundingRect.height(); }
    int rootDocumentLength() const { return m_rootDocumentLength; }
    bool isRootDocumentVisible() const { return m_isRootDocumentVisible; }
    QRectF extendedContentRect() const { return m_extendedContentRect; }
    QSizeF explicitPaperSize() const { return m_explicitPaperSize; }
    QRectF paperPortraitBounds() const { return m_paperPortraitBounds; }
    QRectF paperNoteBounds() const { return m_paperNoteBounds; }

    // Always announced.
    void mirrorUndoAvailable(bool available);
    void mirrorRedoAvailable(bool available);
    void mirrorBoundingRect(const QRectF &rect);
    // Then hasAnnotations, if changed.
    void mirrorItemsBoundingRect(const QRectF &rect);
    void mirrorHasRootDocument(bool has);
    // Then the height, if changed.
    void mirrorRootDocumentBoundingRect(const QRectF &rect);
    void mirrorRootDocumentLength(int length);
    void mirrorRootDocumentVisible(bool visible);
    void mirrorPrimaryContentRect(const QRectF &rect);
    // If changed; sizes compare fuzzily.
    void mirrorExplicitPaperSize(const QSizeF &size);
    void mirrorPaperPortraitBounds(const QRectF &rect);
    void mirrorPaperNoteBounds(const QRectF &rect);
    void mirrorExtendedContentRect(const QRectF &rect);

Q_SIGNALS:
    void undoAvailableChanged();
    void redoAvailableChanged();
    void boundingRectChanged();
    void itemsBoundingRectChanged();
    void hasAnnotationsChanged();
    void hasRootDocumentChanged();
    void rootDocumentBoundingRectChanged();
    void rootDocumentHeightChanged();
    void rootDocumentLengthChanged();
    void rootDocumentVisibleChanged();
    void primaryContentRectChanged();
    void explicitPaperSizeChanged();
    void paperPortraitBoundsChanged();
    void paperNoteBoundsChanged();
    void extendedContentRectChanged();

private:
    QRectF m_boundingRect;
    QRectF m_itemsBoundingRect;
    QRectF m_primaryContentRect;
    bool m_undoAvailable = false;
    bool m_redoAvailable = false;
    bool m_hasRootDocument = false;
    QRectF m_rootDocumentBoundingRect;
    QRectF m_extendedContentRect;
    int m_rootDocumentLength = 0;
    bool m_isRootDocumentVisible = true;
    QSizeF m_explicitPaperSize {-1, -1};
    QRectF m_paperPortraitBounds;
    QRectF m_paperNoteBounds;
    bool m_hasAnnotations = false;
};
