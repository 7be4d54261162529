#pragma once

// Picking up the selected text of a page with the pen and dropping it elsewhere in the page
// text. Three mouse areas from QML (the hotspots) are laid over the selection; a press on
// them starts a drag, the page's worker answers where the text would land, a caret shows
// it, and lifting the pen posts the move as one undo step. The handler keeps no text: the
// selection comes from the view's controller, the layout from the scene on the worker.
//
// The view is any item with the scene view's properties `status` (2 when active),
// `controller`, `tileManager` and `worker`; they are read on each use, so the handler
// follows the view as its page comes and goes.

#include "sceneview/textinsertcaret.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>

class DocumentWorker;
class SceneController;
class SceneTileManager;

class TextDragHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    Q_PROPERTY(QQuickItem *sceneView READ sceneView WRITE setSceneView NOTIFY sceneViewChanged)
    Q_PROPERTY(QPointF anchorPosition READ anchorPosition WRITE setAnchorPosition NOTIFY
                   anchorPositionChanged)
    Q_PROPERTY(QPointF cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY
                   cursorPositionChanged)
    Q_PROPERTY(
        QPointF dragPosition READ dragPosition WRITE setDragPosition NOTIFY dragPositionChanged)
    Q_PROPERTY(QQuickItem *topHotspot READ topHotspot WRITE setTopHotspot NOTIFY topHotspotChanged)
    Q_PROPERTY(QQuickItem *middleHotspot READ middleHotspot WRITE setMiddleHotspot NOTIFY
                   middleHotspotChanged)
    Q_PROPERTY(QQuickItem *bottomHotspot READ bottomHotspot WRITE setBottomHotspot NOTIFY
                   bottomHotspotChanged)
    Q_PROPERTY(TextInsertCaret *visibleCaret READ visibleCaret WRITE setVisibleCaret NOTIFY
                   visibleCaretChanged)

public:
    // Where the dragged text would land; it crosses from the worker in a queued signal.
    struct DropTarget
    {
        enum Kind : qint32 { None = 0, Insertion = 1, NewParagraph = 2 };
        // An insertion is drawn as a vertical caret, a new paragraph as a horizontal line.
        qint32 kind = None;
        // In the page's root text; below the end of the text it may exceed its length, one
        // per empty line the pen lies below it.
        qint32 position = -1;
        QPointF from;
        QPointF to;
    };

    explicit TextDragHandler(QObject *parent = nullptr);
    ~TextDragHandler() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    bool dragging() const { return m_dragging; }
    QQuickItem *sceneView() const { return m_sceneView.data(); }
    void setSceneView(QQuickItem *view);
    QPointF anchorPosition() const { return m_anchorPosition; }
    void setAnchorPosition(QPointF position);
    QPointF cursorPosition() const { return m_cursorPosition; }
    void setCursorPosition(QPointF position);
    QPointF dragPosition() const { return m_dragPosition; }
    void setDragPosition(QPointF position);
    QQuickItem *topHotspot() const { return m_topHotspot.data(); }
    void setTopHotspot(QQuickItem *item);
    QQuickItem *middleHotspot() const { return m_middleHotspot.data(); }
    void setMiddleHotspot(QQuickItem *item);
    QQuickItem *bottomHotspot() const { return m_bottomHotspot.data(); }
    void setBottomHotspot(QQuickItem *item);
    TextInsertCaret *visibleCaret() const { return m_visibleCaret.data(); }
    void setVisibleCaret(TextInsertCaret *caret);

    DropTarget dropTarget() const { return m_dropTarget; }
    // In scene coordinates; null rectangles where no hotspot goes.
    QRectF topHotspotRect() const { return m_topRect; }
    QRectF middleHotspotRect() const { return m_middleRect; }
    QRectF bottomHotspotRect() const { return m_bottomRect; }

public Q_SLOTS:
    void enableMouseAreas(bool enable);
    void updateMouseAreas();
    void handleDragResult(TextDragHandler::DropTarget drop, QQuickItem *context);
    // Pen positions in view coordinates.
    void penDown(QPointF position);
    void penDrag(QPointF position);
    void penUp(QPointF position);
    void updateCaret();

Q_SIGNALS:
    void activeChanged();
    void draggingChanged();
    void sceneViewChanged();
    void anchorPositionChanged();
    void cursorPositionChanged();
    void dragPositionChanged();
    void topHotspotChanged();
    void middleHotspotChanged();
    void bottomHotspotChanged();
    void visibleCaretChanged();
    void insertMoved();

private:
    struct ViewParts
    {
        bool active = false;
        SceneController *controller = nullptr;
        SceneTileManager *tileManager = nullptr;
        DocumentWorker *worker = nullptr;
    };
    ViewParts viewParts() const;
    void setDragging(bool dragging);
    void endDrag();
    void hideCaret();
    bool setHotspot(QPointer<QQuickItem> &hotspot, QQuickItem *item);

    bool m_active = false;
    QPointer<QQuickItem> m_sceneView;
    QMetaObject::Connection m_viewDestroyed;
    QPointF m_anchorPosition;
    QPointF m_cursorPosition;
    QRectF m_topRect;
    QRectF m_middleRect;
    QRectF m_bottomRect;
    QPointer<QQuickItem> m_topHotspot;
    QPointer<QQuickItem> m_middleHotspot;
    QPointer<QQuickItem> m_bottomHotspot;
    QPointer<TextInsertCaret> m_visibleCaret;
    bool m_dragging = false;
    QPointF m_dragPosition;
    DropTarget m_dropTarget;
};

// Carries one drop-target answer from the worker back to the GUI thread. Shared between the
// request and the job on the worker, so it lives until both let go.
class TextDragNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TextDragNotifier(QQuickItem *context) : m_context(context) { }
    QQuickItem *context() const { return m_context; }

Q_SIGNALS:
    void dragResult(TextDragHandler::DropTarget drop, QQuickItem *context);

private:
    // Only compared with the handler's view, never followed: the view may be gone.
    QQuickItem *m_context;
};

Q_DECLARE_METATYPE(TextDragHandler::DropTarget)
