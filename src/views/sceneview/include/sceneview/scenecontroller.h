#pragma once

// The editor of one page as QML sees it. It lives on the GUI thread and never changes the
// page's scene itself: every edit is posted to the document's worker thread, as a scene
// callback, as an undoable scene action, or (for the two lookups that QML needs at once) as
// a blocking callback whose answer it waits for during a bounded time. The scene's state
// travels back as queued notifications that the controller keeps as its properties.
//
// The controller is created by create(), which hands it out through a shared pointer whose
// deleter destroys it on its own thread: the last reference may be dropped by a closure on
// the worker thread.

#include "sceneview/scenekeyhandler.h"
#include "sceneview/scenekeyhandleraction.h"
#include "sceneview/scenestatemirror.h"
#include "sceneview/textcursormirror.h"

#include "worker/documentworker.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/items/line.h"
#include "scene/items/sceneitem.h"
#include "scene/model/scene.h"
#include "scene/model/scenelink.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/sceneclipboardtext.h"
#include "scene/text/scenetextitem.h"
#include "scene/text/textformats-characterstyle.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

class SceneImageItem;
class ItemSelectionEdit;
class PageTextEditor;
class RootTextLayout;
class SceneImages;
class SceneJobTracker;
class SceneLayers;
class TextClipboard;
class ScenePoster;

// The collaborators QML reaches through the controller's properties; their headers are the
// controller's own.
Q_MOC_INCLUDE("controller/itemselectionedit.h")
Q_MOC_INCLUDE("controller/roottextlayout.h")
Q_MOC_INCLUDE("controller/scenelayers.h")

class SceneController : public QObject, public std::enable_shared_from_this<SceneController>
{
    Q_OBJECT
    Q_PROPERTY(DocumentWorker *worker READ worker CONSTANT)
    Q_PROPERTY(QString pageId READ pageId CONSTANT)
    // The page's scene-wide state: its rectangles, paper, page text and undo stack.
    Q_PROPERTY(SceneStateMirror *sceneState READ sceneState CONSTANT)
    Q_PROPERTY(QRectF defaultNoteBounds READ defaultNoteBounds CONSTANT)
    Q_PROPERTY(QRectF defaultPortraitBounds READ defaultPortraitBounds CONSTANT)
    // The text cursor's mirror: the page text's cursor, selection and styles as the worker last
    // reported them.
    Q_PROPERTY(TextCursorMirror *textCursor READ textCursor CONSTANT)
    // The page text's width and preferred layout, and whether a change of them runs.
    Q_PROPERTY(RootTextLayout *rootTextLayout READ rootTextLayout CONSTANT)
    // The layers, the current one and the background's visibility.
    Q_PROPERTY(SceneLayers *layers READ layers CONSTANT)
    // What the item selection holds and the pending edit the pen drags.
    Q_PROPERTY(ItemSelectionEdit *itemSelection READ itemSelection CONSTANT)
    Q_PROPERTY(bool updating READ updating NOTIFY updatingChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(bool keyActionRunning READ keyActionRunning NOTIFY keyActionRunningChanged)
    Q_PROPERTY(SceneKeyHandler *sceneKeyHandler READ sceneKeyHandler WRITE setSceneKeyHandler NOTIFY
                   sceneKeyHandlerChanged)

public:
    enum MoveMode { MoveAnchor = 0, KeepAnchor = 1 };
    Q_ENUM(MoveMode)
    // The text item's moves themselves: the controller hands each one on to the item.
    using MoveOperation = SceneTextItem::MoveOperation;
    enum AllowOverscroll {
        OverscrollNotAllowed = 0,
        OverscrollAllowed = 1,
        OverscrollAlwaysAllowed = 2,
    };
    Q_ENUM(AllowOverscroll)
    enum KeyActionFlag { KeyAction_ShowCursor = 1, KeyAction_HideCursor = 2 };
    Q_DECLARE_FLAGS(KeyActionFlags, KeyActionFlag)
    Q_FLAG(KeyActionFlags)
    enum class PasteMode { KeepStyle = 0, MatchStyle = 1 };
    Q_ENUM(PasteMode)
    enum LineSnapMode { SnapDisabled = 0, SnapEnabled = 1 };
    Q_ENUM(LineSnapMode)
    enum LineSelectionMode { InitalSelection = 0, ToggleSelection = 1 };
    Q_ENUM(LineSelectionMode)
    enum class MergeActionMode { NoMerge = 0, MergeWithPreviousAction = 1 };
    Q_ENUM(MergeActionMode)
    enum SelectLineTextMode { AcceptTapGesture = 0, IgnoreTapGesture = 1 };
    Q_ENUM(SelectLineTextMode)

    // The bounded waits of the two blocking lookups.
    static constexpr int linkLookupTimeoutMs = 100;
    static constexpr int imageTapTimeoutMs = 1000;
    // How long the worker must stay busy before the page shows its loading state.
    static constexpr int workingDelayMs = 5000;

    // Fatal for a null worker or an empty page id. Posts the job that binds the controller to
    // the page's scene; updating() is true until it has run.
    static std::shared_ptr<SceneController> create(DocumentWorker *worker, const QString &pageId);
    ~SceneController() override;

    DocumentWorker *worker() const;
    QString pageId() const;
    static QRectF defaultNoteBounds() { return QRectF(-936, 0, 1872, 1404); }
    static QRectF defaultPortraitBounds() { return QRectF(-702, 0, 1404, 1872); }
    TextCursorMirror *textCursor() const { return m_textCursor.get(); }
    SceneStateMirror *sceneState() const { return m_state.get(); }
    RootTextLayout *rootTextLayout() const { return m_textLayout.get(); }
    SceneLayers *layers() const { return m_layers.get(); }
    ItemSelectionEdit *itemSelection() const { return m_selectionEdit.get(); }
    bool updating() const;
    bool working() const;
    bool keyActionRunning() const;
    // The key handler QML attached; null once it is destroyed.
    SceneKeyHandler *sceneKeyHandler() const { return m_sceneKeyHandler.data(); }
    void setSceneKeyHandler(SceneKeyHandler *handler);

    // Set by the scene view from its width; it emits viewPreferredTextLayoutChanged after.
    SceneTextItem::PreferredLayout viewPreferredTextLayout() const;
    void setViewPreferredTextLayout(SceneTextItem::PreferredLayout layout);

    // Worker thread, inside the first job: the connections of the state mirror.
    void connectToScene(Scene *scene);

public Q_SLOTS:
    // Undo, redo and diagnostics.
    void undo();
    void redo();
    void dumpScene();
    void requestDeferredCompleted();

    bool composeWordAtCursorEnabled() const;
    void setComposeWordAtCursorEnabled(bool enabled);

    // Layers and page-wide settings.
    void setCurrentLayer(int layer);
    void setLayerName(int layer, const QString &name);
    QString layerName(int layer) const;
    void setLayerVisible(int layer, bool visible);
    bool isLayerVisible(int layer) const;
    void enableAutoReflow();
    void disableAutoReflow();
    void setRootDocumentVisible(bool visible);
    void addLayer();
    void deleteLayer(int layer);
    void moveLayer(int layer, int newPosition);
    void mergeLayerDown(int layer);
    void clearLinesInLayer(int layer);
    void clearLines();
    void setBackgroundVisible(bool visible);

    // Pen operations and items.
    void deleteSelectedItems(int layer);
    void cloneAddAndSelectItems(int layer, const QList<std::shared_ptr<SceneItem>> &items,
                                double scaleFactor, const QPointF &position);
    void clearSelectedItems();
    void moveSelectedItems(int layer, const QPointF &offset);
    void applyPendingEdit(int layer);
    void cancelPendingEdit();
    void addDrawingLine(const Line &line);
    void selectWithLine(const Line &line, SelectLineTextMode textMode = IgnoreTapGesture);
    void eraseWithLine(const Line &line);
    void addSelectionRect(const QRect &rect, LineSelectionMode selectionMode);
    bool selectImageAtPoint(const QPointF &scenePosition, int layer);
    SceneLink linkAt(const QPointF &scenePosition) const;
    // Read on the GUI thread under the page's lock.
    QList<std::shared_ptr<SceneItem>> cloneSelectedItems(int layer, double scaleFactor);
    QList<QRect> getLineBoundingRectsToBeSelected(const QRect &area) const;
    QList<QRect> getLineBoundingRectsToBeSelected() const;
    QRectF getItemBoundingRect(const QList<std::shared_ptr<SceneItem>> &items) const;
    QPointF getSelectionPastePos(const QList<std::shared_ptr<SceneItem>> &items,
                                 const QRectF &sceneBounds, QPointF pos) const;

    // The page text: creation, cursor, selection and the input method.
    void createRootDocument(std::optional<scene::ParagraphStyle> initalParagraphFormat,
                            std::optional<qreal> textWidth);
    void createRootDocument(const scene::ParagraphStyle &initalParagraphStyle);
    void createRootDocument(scene::ParagraphStyle::Type initalParagraphStyle);
    void createRootDocument(const scene::ParagraphStyle &initalParagraphStyle, double textWidth);
    void createRootDocument();
    void clearRootDocument();
    void focusRootDocument(const QPointF &cursorPosition);
    void focusRootDocument();
    void clearSelectedText();
    void selectText(SceneParticipant::SelectionMode mode);
    void selectTextRange(int start, int end);
    void selectTextRange(const QPointF &startPosition, int end);
    void setCursorIndex(int index, MoveMode mode = MoveAnchor);
    void setCursorPosition(const QPointF &position, MoveMode mode = MoveAnchor,
                           AllowOverscroll overscroll = OverscrollNotAllowed);
    void moveCursor(MoveOperation operation, MoveMode mode);
    Q_INVOKABLE void setCursorVisible(bool visible, bool updateScene);
    // Reads the text that the page shows, its document page's and the typed, on the worker;
    // pageTextRead brings it.
    Q_INVOKABLE void readPageText();
    void deleteText(SceneTextItem::MoveOperation start, SceneTextItem::MoveOperation end);
    void replaceText(const QString &text, int replacementStart, int replacementLength,
                     int relativeCursorPos, SceneParticipant::ReplaceFlags flags);
    void replaceText(const QString &text, int replacementStart, int replacementLength);
    void replaceText(const QString &text);
    void setPreeditText(const QString &text);
    void setComposeRange(int start, int length);
    void replaceComposeText(const QString &text, int relativeCursorPos,
                            SceneParticipant::ComposeState state);
    void replaceComposeText(const QString &text, int relativeCursorPos);
    void beginInputMethodTransaction();
    void endInputMethodTransaction();

    // Key actions, styles and the text clipboard.
    void keyAction(const SceneKeyHandlerAction &action, KeyActionFlags flags = {});
    void setParagraphStyle(const scene::ParagraphStyle &style);
    void setParagraphStyle(const scene::ParagraphStyle &style,
                           SceneTextItem::IndentHandling indentHandling);
    void cycleParagraphStyle(const scene::ParagraphStyle &baseStyle);
    void cycleParagraphStyle(scene::ParagraphStyle::Type baseStyleType);
    void indentParagraph();
    void unindentParagraph();
    void setTextStyle(scene::CharacterStyle::Type style);
    void toggleCheckboxByIndex(int index);
    void copySelectedText();
    void cutSelectedText();
    void pasteText(const SceneClipboardText &content, PasteMode pasteMode = PasteMode::KeepStyle,
                   MergeActionMode mergeAction = MergeActionMode::NoMerge);
    void pasteClipboardContent(const SceneClipboardText &content,
                               PasteMode pasteMode = PasteMode::KeepStyle,
                               MergeActionMode mergeAction = MergeActionMode::NoMerge);
    bool shouldPasteClipboardContentInTextMode(const SceneClipboardText &content) const;

    // Images and snippets.
    void pasteClipboardContentAsFloatingSceneImage(const SceneClipboardText &content,
                                                   const QPointF &scenePosition);
    void insertImageFileAsSceneItem(const QUrl &fileUrl, const QPointF &scenePosition);
    void insertImageAsSceneItem(const QImage &image);
    void createImageSnippetFromStroke(const Line &stroke, double scaleFactor);
    void insertItemsAtCursorPosition(const QList<std::shared_ptr<SceneItem>> &items);

public:
    // The form of the input method's preedit text that the scene view uses.
    void setPreeditText(const QString &text, const QList<QTextLayout::FormatRange> &formats,
                        std::optional<int> cursor);
    // Worker thread: the image stored as a resource of the scene and an item for it, centred
    // on the origin and in no tree; empty when it cannot be stored.
    static std::shared_ptr<SceneImageItem> createPersistedSceneImageItem(Scene *scene,
                                                                         const QImage &image);
    // The id of the mirrored layer at index; the null id, with a warning, out of range.
    crdt::Id layerIdAt(int index) const;

Q_SIGNALS:
    void updatingChanged();
    void workingChanged();
    void keyActionRunningChanged();
    void sceneKeyHandlerChanged();

    void viewPreferredTextLayoutChanged();
    void aboutToUndo();
    void aboutToRedo();
    void areaSelected(int layer, QRectF sceneRect);
    void selectionCleared();
    void commitInputMethod();
    void documentContentChanged();
    void penTapRepeated();
    void textSelected();
    void glyphsSelected(QList<QRectF> selectedAreas, QString text);
    void textPasted(int insertPos, qsizetype length);
    void imagePasted();
    void updated();
    void snippetCopied(QList<std::shared_ptr<SceneItem>> items);
    void textCopied(SceneClipboardText content);
    void pageTextRead(const QString &text);

private Q_SLOTS:
    void onJobCompleted(qulonglong job);
    void onPagemapChanged();

private:
    SceneController(DocumentWorker *worker, const QString &pageId);

    // The two ways work reaches the worker that most operations use; each posts nothing
    // without a worker and then answers 0 (no job).
    quint64 postCallback(SceneCallback callback) const;
    quint64 postAction(std::shared_ptr<SceneAction> action) const;
    // A job of the controller's own whose completion ends keyActionRunning.
    void setPendingKeyActionJob(quint64 job);

    void moveCursorHelper(SceneTextItem::MoveOperation operation, QTextCursor::MoveMode mode,
                          KeyActionFlags flags);
    void keyStroke(const QString &text, int key, KeyActionFlags flags);
    static void pushSceneState(Scene *scene);

    // The collaborators, each holding the state of its topic; those below the poster post
    // through it, so it is made first and goes last.
    std::unique_ptr<ScenePoster> m_poster;
    std::unique_ptr<SceneStateMirror> m_state;
    std::unique_ptr<SceneJobTracker> m_jobs;
    std::unique_ptr<SceneLayers> m_layers;
    std::unique_ptr<RootTextLayout> m_textLayout;
    std::unique_ptr<TextCursorMirror> m_textCursor;
    std::unique_ptr<ItemSelectionEdit> m_selectionEdit;
    std::unique_ptr<PageTextEditor> m_textEditor;
    std::unique_ptr<TextClipboard> m_clipboard;
    std::unique_ptr<SceneImages> m_images;
    std::shared_ptr<DocumentWorker::PageCacheToken> m_pageCacheToken;
    QPointer<SceneKeyHandler> m_sceneKeyHandler;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SceneController::KeyActionFlags)
