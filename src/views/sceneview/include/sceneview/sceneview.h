/*
 * Ties four objects with different lifetimes into one item: a worker and a controller held by
 * shared pointers, and a tile manager and a viewport that the view owns alone. Settings live in
 * fields of the view, so they can be set before those objects exist and outlast each of them.
 * Focal points are not stored but worked out on request, and change signals tell bindings when to
 * ask again. Keys become action values through the key handler, while input-method text goes by
 * way of the view's InputMethod object or, when there is none, the platform's input method.
 */
#pragma once

// The Qt Quick item that shows one page of an open document. Given a page id and a document
// wrapper it takes the document's worker, asks it to load the page and follows the page's
// load status; a ready page gets its controller, and once the controller's first job has run
// the view makes the tile manager and the viewport that puts the tiles on screen. All of it
// goes again when the page stops being ready, when the page or the document changes, or when
// the wrapper is destroyed. It also decides what part of the page is shown at which scale,
// and passes keys and input-method text on to the controller. GUI thread only.

#include "sceneview/scenecontroller.h"
#include "sceneview/scenekeyhandler.h"
#include "sceneview/scenekeyhandleraction.h"
#include "sceneview/scenetilemanager.h"
#include "sceneview/strokecolorprofile.h"

#include "entry/document.h"
#include "entry/qmldocumentwrapper.h"
#include "worker/documentworker.h"
#include "worker/page/page.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <vector>

// Held by unique_ptr, whose deleter needs the complete type. Code that destroys or resets the
// viewport, or converts it to QQuickItem, must therefore sit where the full definition is
// included.
class ISceneViewport;
// An incomplete type is enough for the shared_ptr member, since a shared_ptr fixes its deleter
// when it first takes the object.
class InputMethod;

namespace sceneview::geometry {
// Returned by value from private methods. The declaration compiles with the incomplete type, but a
// caller needs the full definition.
struct PageFacts;
struct BoundaryFacts;
} // namespace sceneview::geometry

// Properties declared without NOTIFY, such as viewportType, limitScrollingToPaper and
// tileImageFormat, can be written at any time, but a QML binding that reads one is not evaluated
// again after a later write.
class SceneView : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString pageId READ pageId WRITE setPageId NOTIFY pageIdChanged)
    Q_PROPERTY(QmlDocumentWrapper *document READ documentWrapper WRITE setDocumentWrapper NOTIFY
                   documentWrapperChanged)
    Q_PROPERTY(ViewportType viewportType READ viewportType WRITE setViewportType)
    Q_PROPERTY(bool limitScrollingToPaper READ limitScrollingToPaper WRITE setLimitScrollingToPaper)
    Q_PROPERTY(QSize tileSize READ tileSize WRITE setTileSize NOTIFY tileSizeChanged)
    Q_PROPERTY(SceneExteriorMode sceneExteriorMode READ sceneExteriorMode WRITE setSceneExteriorMode
                   NOTIFY sceneExteriorModeChanged)
    Q_PROPERTY(QImage::Format tileImageFormat READ tileImageFormat WRITE setTileImageFormat)
    Q_PROPERTY(bool tileAntialiasing READ tileAntialiasing WRITE setTileAntialiasing NOTIFY
                   tileAntialiasingChanged)
    Q_PROPERTY(bool dottedTemplateLines READ dottedTemplateLines WRITE setDottedTemplateLines)
    Q_PROPERTY(QString backgroundFilter READ backgroundFilter WRITE setBackgroundFilter NOTIFY
                   backgroundFilterChanged)
    Q_PROPERTY(
        bool ignoreDocumentZoomMode READ ignoreDocumentZoomMode WRITE setIgnoreDocumentZoomMode)
    Q_PROPERTY(bool enableAdvancedImFeatures READ enableAdvancedImFeatures WRITE
                   setEnableAdvancedImFeatures)
    Q_PROPERTY(SceneKeyHandler *keyHandler READ keyHandler CONSTANT)
    Q_PROPERTY(int tileRefreshInterval READ tileRefreshInterval WRITE setTileRefreshInterval NOTIFY
                   tileRefreshIntervalChanged)
    Q_PROPERTY(bool renderingTilesBeyondViewport READ renderingTilesBeyondViewport WRITE
                   setRenderingTilesBeyondViewport NOTIFY renderingTilesBeyondViewportChanged)
    Q_PROPERTY(QRect cursorTrackingArea READ cursorTrackingArea WRITE setCursorTrackingArea NOTIFY
                   cursorTrackingAreaChanged)
    Q_PROPERTY(bool textModeEnabled READ textModeEnabled WRITE setTextModeEnabled NOTIFY
                   textModeEnabledChanged)
    Q_PROPERTY(bool imReadOnly READ imReadOnly WRITE setImReadOnly NOTIFY imReadOnlyChanged)
    Q_PROPERTY(int topOverscrollMargin READ topOverscrollMargin WRITE setTopOverscrollMargin NOTIFY
                   topOverscrollMarginChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(SceneController *controller READ controller NOTIFY controllerChanged)
    Q_PROPERTY(SceneTileManager *tileManager READ tileManager NOTIFY tileManagerChanged)
    Q_PROPERTY(QQuickItem *viewport READ viewport NOTIFY viewportChanged)
    Q_PROPERTY(DocumentWorker *worker READ worker NOTIFY workerChanged)
    Q_PROPERTY(Page::StatusCode pageStatus READ pageStatus NOTIFY pageStatusChanged)
    Q_PROPERTY(QString pageStatusDetails READ pageStatusDetails NOTIFY pageStatusChanged)
    Q_PROPERTY(bool awaitingInitialTileSet READ awaitingInitialTileSet NOTIFY
                   awaitingInitialTileSetChanged)
    Q_PROPERTY(double defaultScale READ defaultScale NOTIFY defaultFocalPointChanged)
    Q_PROPERTY(double penScale READ penScale NOTIFY defaultFocalPointChanged)
    Q_PROPERTY(QPointF defaultCenter READ defaultCenter NOTIFY defaultFocalPointChanged)
    // Where a page opens: the default focal point, widened on a note page to its content.
    Q_PROPERTY(QPointF contentCenter READ contentCenter NOTIFY contentFocalPointChanged)
    Q_PROPERTY(double contentScale READ contentScale NOTIFY contentFocalPointChanged)
    Q_PROPERTY(
        QRectF sceneExteriorBoundary READ sceneExteriorBoundary NOTIFY sceneExteriorBoundaryChanged)
    Q_PROPERTY(
        QRectF textContentBoundary READ textContentBoundary NOTIFY textContentBoundaryChanged)
    Q_PROPERTY(Document::ZoomMode zoomMode READ zoomMode NOTIFY zoomModeChanged)
    Q_PROPERTY(
        Document::ZoomMode defaultZoomMode READ defaultZoomMode NOTIFY defaultZoomModeChanged)
    Q_PROPERTY(KeyboardVisibility keyboardVisibility READ keyboardVisibility NOTIFY
                   keyboardVisibilityChanged)
    Q_PROPERTY(Qt::InputMethodHints inputMethodHints READ inputMethodHints WRITE setInputMethodHints
                   NOTIFY inputMethodHintsChanged)
    Q_PROPERTY(StrokeColorProfile colorProfile READ colorProfile WRITE setColorProfile NOTIFY
                   colorProfileChanged)

public:
    // The state of the view itself, kept apart from the page's load status in pageStatus: the two
    // have separate fields and separate change signals, so a handler that needs both must listen
    // to both.
    enum Status { Inactive = 0, Updating = 1, Active = 2 };
    Q_ENUM(Status)
    enum ViewportType { DeviceViewport = 0, ClientViewport = 1 };
    Q_ENUM(ViewportType)
    enum SceneExteriorMode { IncludeMargin = 0, ExcludeMargin = 1 };
    Q_ENUM(SceneExteriorMode)
    enum KeyboardVisibility { KeyboardHidden = 0, KeyboardRequested = 1, KeyboardVisible = 2 };
    Q_ENUM(KeyboardVisibility)

    explicit SceneView(QQuickItem *parent = nullptr);
    // Defined out of line because destroying m_viewport needs the complete ISceneViewport type,
    // which is only forward declared here.
    ~SceneView() override;

    QString pageId() const { return m_pageId; }
    // QML gives no guarantee about the order in which initial properties are assigned, so this
    // setter and setDocumentWrapper each have to cope with the other value not being there yet.
    void setPageId(const QString &id);
    QmlDocumentWrapper *documentWrapper() const { return m_wrapper.data(); }
    void setDocumentWrapper(QmlDocumentWrapper *wrapper);
    ViewportType viewportType() const { return m_viewportType; }
    // Only stores the value: a viewport that already exists is neither told nor replaced by this
    // call.
    void setViewportType(ViewportType type) { m_viewportType = type; }
    bool limitScrollingToPaper() const { return m_limitScrollingToPaper; }
    void setLimitScrollingToPaper(bool limit) { m_limitScrollingToPaper = limit; }
    QSize tileSize() const { return m_tileSize; }
    void setTileSize(const QSize &size);
    SceneExteriorMode sceneExteriorMode() const { return m_sceneExteriorMode; }
    void setSceneExteriorMode(SceneExteriorMode mode);
    QImage::Format tileImageFormat() const { return m_tileImageFormat; }
    // Only stores the value. A tile manager receives its image format in its constructor and has
    // no setter for it, so a new format can take effect only with the next manager.
    void setTileImageFormat(QImage::Format format) { m_tileImageFormat = format; }
    bool tileAntialiasing() const { return m_tileAntialiasing; }
    void setTileAntialiasing(bool antialiasing);
    bool dottedTemplateLines() const { return m_dottedTemplateLines; }
    // Stores the value without passing it on, although the tile manager has a setter of the same
    // name; an existing manager keeps its current setting after this call.
    void setDottedTemplateLines(bool dotted) { m_dottedTemplateLines = dotted; }
    QString backgroundFilter() const { return m_backgroundFilter; }
    void setBackgroundFilter(const QString &filter);
    bool ignoreDocumentZoomMode() const { return m_ignoreDocumentZoomMode; }
    void setIgnoreDocumentZoomMode(bool ignore) { m_ignoreDocumentZoomMode = ignore; }
    bool enableAdvancedImFeatures() const { return m_enableAdvancedImFeatures; }
    void setEnableAdvancedImFeatures(bool enable) { m_enableAdvancedImFeatures = enable; }
    // The view keeps ownership. Exposing the handler as a property rather than an invokable method
    // matters here, because QML may take ownership of a parentless QObject returned by an
    // invokable.
    SceneKeyHandler *keyHandler() const { return m_keyHandler.get(); }
    int tileRefreshInterval() const { return m_tileRefreshInterval; }
    void setTileRefreshInterval(int interval);
    bool renderingTilesBeyondViewport() const { return m_renderingTilesBeyondViewport; }
    void setRenderingTilesBeyondViewport(bool rendering);
    QRect cursorTrackingArea() const { return m_cursorTrackingArea; }
    void setCursorTrackingArea(const QRect &area);
    bool textModeEnabled() const { return m_textModeEnabled; }
    void setTextModeEnabled(bool enabled);
    bool imReadOnly() const { return m_imReadOnly; }
    void setImReadOnly(bool readOnly);
    int topOverscrollMargin() const { return m_topOverscrollMargin; }
    void setTopOverscrollMargin(int margin);
    Status status() const { return m_status; }
    // A borrowed pointer, null while there is no controller. C++ code that keeps it across a page
    // change needs a guard such as QPointer, or has to read it again on controllerChanged.
    SceneController *controller() const { return m_controller.get(); }
    SceneTileManager *tileManager() const { return m_tileManager.get(); }
    // Not inline like its neighbours: turning an ISceneViewport into a QQuickItem pointer needs
    // the complete type.
    QQuickItem *viewport() const;
    DocumentWorker *worker() const { return m_worker.get(); }
    Page::StatusCode pageStatus() const { return m_pageStatus; }
    QString pageStatusDetails() const { return m_pageStatusDetails; }
    // Depends on two things, so its signal has to follow both. Without a tile manager it is true
    // whatever the flag says; with one it equals m_initialTileSet. For example, dropping the
    // manager while the flag is false turns the result from false to true although the flag has
    // not moved.
    bool awaitingInitialTileSet() const { return !m_tileManager || m_initialTileSet; }
    QRectF sceneExteriorBoundary() const { return m_sceneExteriorBoundary; }
    QRectF textContentBoundary() const { return m_textContentBoundary; }
    Document::ZoomMode zoomMode() const { return m_zoomMode; }
    Document::ZoomMode defaultZoomMode() const { return m_defaultZoomMode; }
    KeyboardVisibility keyboardVisibility() const;
    Qt::InputMethodHints inputMethodHints() const { return m_inputMethodHints; }
    void setInputMethodHints(Qt::InputMethodHints hints);
    StrokeColorProfile colorProfile() const { return m_colorProfile; }
    void setColorProfile(const StrokeColorProfile &profile);

    // Both invokable and the reader of a property. A binding should use the property, which is
    // evaluated again on defaultFocalPointChanged; a call gives the value of that moment only.
    Q_INVOKABLE QPointF defaultCenter() const;
    Q_INVOKABLE double defaultScale() const;
    Q_INVOKABLE double penScale() const;
    // The centre at which items of these bounds, copied from any page, are pasted onto this one
    // so that they land on its page (sceneExteriorBoundary) and as near their place as that
    // allows.
    Q_INVOKABLE QPointF pastePosition(const QRectF &items) const;
    // Unlike defaultCenter this is not invokable, so QML reaches it only through the contentCenter
    // property.
    QPointF contentCenter() const;
    double contentScale() const;
    // Const and returning the action as a value, so a caller can learn what a key would mean in
    // the page editor and decide for itself what to do with it.
    Q_INVOKABLE SceneKeyHandlerAction processKey(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                                 bool isAutoRepeat, const QString &text) const;
    // Qt looks this overload up by name through the meta-object when it queries the focus object
    // with an argument, such as a position. Renaming it, changing its parameter types or dropping
    // Q_INVOKABLE would still compile, but Qt would no longer find it.
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery property,
                                          const QVariant &argument) const;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public Q_SLOTS:
    void setFocalPoint(QPointF sceneCenter, double scale);
    void setFocalPointToContent();
    void recenter();
    void showVirtualKeyboard();
    void hideVirtualKeyboard();
    // A slot so that QML can call it, but not a property: no signal announces a change of the
    // answer.
    bool isNotePage() const;

Q_SIGNALS:
    void pageIdChanged();
    void documentWrapperChanged();
    void workerChanged();
    void controllerChanged();
    void tileManagerChanged();
    void viewportChanged();
    void statusChanged();
    void pageStatusChanged();
    void awaitingInitialTileSetChanged();
    void sceneExteriorBoundaryChanged();
    void sceneExteriorModeChanged();
    void textContentBoundaryChanged();
    void tileSizeChanged();
    // Shared by defaultScale, penScale and defaultCenter. None of them is kept in a field, so a
    // change in whatever they are computed from has to be followed by this signal or bindings keep
    // old numbers.
    void defaultFocalPointChanged();
    void contentFocalPointChanged();
    void tileRefreshIntervalChanged();
    void renderingTilesBeyondViewportChanged();
    void tileAntialiasingChanged();
    void zoomModeChanged();
    void cursorTrackingAreaChanged();
    void defaultZoomModeChanged();
    void keyboardVisibilityChanged();
    void textModeEnabledChanged();
    void imReadOnlyChanged();
    void sceneKeyActionReceived(SceneKeyHandlerAction action);
    void inputMethodHintsChanged();
    void backgroundFilterChanged();
    void topOverscrollMarginChanged();
    void colorProfileChanged();

protected:
    // An override has to hand the change on to QQuickItem as well, which does its own work for
    // some changes, such as announcing a new window.
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    // The base implementation must run too: it updates anchored items and emits the width, height
    // and position signals that other bindings rely on.
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Qt runs this after polish() has been called and before the frame is synchronized with the
    // render thread, so several requests made before one frame end in a single call.
    void updatePolish() override;

private Q_SLOTS:
    void updateStatus();
    void checkInitialTileSetReady();
    void updateTileManagerScrollBoundary();
    void updateSceneExteriorBoundary();
    void updateTextContentBoundary();
    void updateViewFromCursor();
    void updateTileManagerRenderMargins();
    void onDocumentZoomModeChanged();
    void updateFocalPoint();

private:
    // The two values a view placement needs, in the form setFocalPoint takes them: the scene point
    // for the middle of the view, and the scale. They travel together so that one is not applied
    // with a stale partner.
    struct FocalPoint
    {
        QPointF center;
        double scale = 1.0;
    };

    // Binding and lifecycle.
    void requestPageLines();
    // Takes code and details in one status because both properties share pageStatusChanged. Both
    // fields have to be stored before the signal goes out, or a handler would read the new code
    // with the old details.
    void setPageStatus(const Page::Status &status);
    void createController();
    // The handles in m_pageConnections do not disconnect when they are destroyed, so emptying the
    // vector is not enough to end those connections; each needs an explicit disconnect.
    void releasePage();
    void connectSceneExteriorBoundary();
    void connectTextContentBoundary();
    void initializeTileManager();
    void initializeViewport();
    // A manager's transactionRunning stays true after transactionEnabled is switched off for as
    // long as its internal state is not 0. With the transaction disabled and the state at 2, for
    // instance, it still reports running, so the two signals mark different moments.
    void connectTileTransactions();
    void applyViewPreferredTextLayout();

    // Geometry.
    sceneview::geometry::PageFacts pageFacts() const;
    FocalPoint defaultFocalPoint() const;
    FocalPoint contentFocalPoint() const;
    void updateZoomModes();
    void resizeViewport();
    void updateTileRefresh();
    void applyViewportSize();
    sceneview::geometry::BoundaryFacts boundaryFacts() const;

    // Keys and the input method.
    bool keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers, bool isAutoRepeat,
                  const QString &text);
    void openInputMethodTransaction();
    void closeQueuedInputMethodTransaction();
    void commitPlatformInputMethod();
    // False without a controller, even though m_inputMethod is null then too: with no page to
    // write to, neither path applies. An InputMethod object, once present, takes precedence over
    // the platform.
    bool usesPlatformInputMethod() const { return m_controller && !m_inputMethod; }

    // Members go in the reverse order of their declaration; that order is the one in which
    // they must go: the key handler first, the viewport before the tile manager it draws,
    // both before the controller and the worker.
    QPointer<QmlDocumentWrapper> m_wrapper;
    QString m_pageId;
    QString m_backgroundFilter = QStringLiteral("off");
    std::shared_ptr<DocumentWorker> m_worker;
    // Shared, so another holder can keep the controller alive after the view has let go of it;
    // resetting this pointer does not prove that the controller is gone.
    std::shared_ptr<SceneController> m_controller;
    std::unique_ptr<SceneTileManager> m_tileManager;
    std::unique_ptr<ISceneViewport> m_viewport;
    QString m_pageStatusDetails;
    // Keeps the document alive independently of m_wrapper, which is a QPointer and merely turns
    // null when the wrapper is destroyed.
    std::shared_ptr<Document> m_document;
    std::shared_ptr<InputMethod> m_inputMethod;
    std::unique_ptr<QTimer> m_tileRefreshTimer;
    std::unique_ptr<SceneKeyHandler> m_keyHandler;

    ViewportType m_viewportType = DeviceViewport;
    bool m_limitScrollingToPaper = false;
    bool m_renderingTilesBeyondViewport = false;
    bool m_tileAntialiasing = false;
    bool m_dottedTemplateLines = false;
    bool m_ignoreDocumentZoomMode = false;
    bool m_enableAdvancedImFeatures = true;
    bool m_textModeEnabled = false;
    bool m_imReadOnly = false;
    // Handed to a QTimer this would count milliseconds, and for a running QTimer 0 means firing on
    // every pass of the event loop, not being switched off.
    int m_tileRefreshInterval = 0;
    // Has no alpha channel, so tiles in this format are opaque and hide whatever lies behind them.
    QImage::Format m_tileImageFormat = QImage::Format_RGB32;
    // A new tile manager starts with a size of -1 by -1, so this default reaches it only when the
    // view passes it on. It counts view pixels: at a device pixel ratio of 2, one tile covers 2048
    // by 2048 screen pixels.
    QSize m_tileSize {1024, 1024};
    SceneExteriorMode m_sceneExteriorMode = IncludeMargin;
    QRectF m_sceneExteriorBoundary;
    QRectF m_textContentBoundary;
    // The view's own copy, readable without a controller, whereas the scene's value of the same
    // name sits in the controller's state mirror.
    QRectF m_primaryContentRect;
    QRect m_cursorTrackingArea;
    int m_topOverscrollMargin = 0;
    Page::StatusCode m_pageStatus = Page::StatusCode::None;
    Status m_status = Inactive;
    Document::ZoomMode m_zoomMode = Document::ZoomMode::FitToWidth;
    Document::ZoomMode m_defaultZoomMode = Document::ZoomMode::FitToWidth;
    StrokeColorProfile m_colorProfile;
    // True means still waiting, not arrived; see awaitingInitialTileSet, which returns it directly
    // once there is a tile manager.
    bool m_initialTileSet = true;
    bool m_viewportResizePending = false;
    bool m_recenterPending = false;
    bool m_preeditActive = false;
    // A flag and not a counter: it records only whether a transaction is open, so it cannot pair
    // nested opens with their closes.
    bool m_inputMethodTransactionOpen = false;
    Qt::InputMethodHints m_inputMethodHints;
    // Connections to the controller's handlers whose sender is not the controller.
    std::vector<QMetaObject::Connection> m_pageConnections;
};
