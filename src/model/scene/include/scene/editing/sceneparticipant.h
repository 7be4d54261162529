#pragma once

// The text-editing front end of one page scene: the cursor and selection of the page's
// text, and every edit a user makes in it (typing, keys, replacing and input-method
// composition, paste, cut and copy, character and paragraph styles, list auto-formatting,
// images at the cursor). Each user operation becomes one undo step on the scene's action
// stack; the user interface hears of the result through textCursorStateChanged and
// documentContentChanged.
//
// The scene creates its participant in its constructor and deletes it with itself. The
// participant never holds the focused text item: it keeps the item's id and looks it up
// whenever it needs it, so that a replaced root text simply stops being focused.
//
// Used on the scene's document worker thread only; nothing here locks.

#include "scene/items/sceneitem.h"
#include "scene/model/textfrontend.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/sceneclipboardtext.h"
#include "scene/text/scenetextitem.h"
#include "scene/text/textcontainer.h"
#include "scene/text/textformats-characterstyle.h"

#include "crdt/id.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTextCursor>
#include <QTextLayout>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

class Line;
class Scene;
class SceneAction;
class SceneActionStack;
class SceneImageItem;

class SceneParticipant : public QObject, public scene::ITextFrontEnd
{
    Q_OBJECT

public:
    enum class CopyOperation { Copy = 0, Cut = 1 };
    Q_ENUM(CopyOperation)
    // A fixed underlying type: the interface may hand any number, which selectText refuses.
    enum SelectionMode : int {
        SelectNone = 0,
        SelectWord = 1,
        SelectToken = 2,
        SelectLine = 3,
        SelectBlock = 4,
        SelectAll = 5,
    };
    Q_ENUM(SelectionMode)
    enum class PasteMode { KeepStyle = 0, MatchStyle = 1 };
    Q_ENUM(PasteMode)
    enum ReplaceFlag { MergeWithSubsequentReplace = 1, RequestedByInputMethod = 2 };
    Q_DECLARE_FLAGS(ReplaceFlags, ReplaceFlag)
    Q_FLAG(ReplaceFlags)
    enum TextBoundary { WordStart = 1, SentenceStart = 2 };
    Q_DECLARE_FLAGS(TextBoundaries, TextBoundary)
    Q_FLAG(TextBoundaries)
    enum ComposeState { ContinueComposingText = 0, CommitComposingText = 1 };
    Q_ENUM(ComposeState)

    // What the user interface shows of the cursor; sent whenever it changes.
    struct TextCursorState
    {
        // On the baseline of the cursor's line, with the preedit offset and pending lines.
        QPointF cursorPoint;
        double cursorAscent = 0;
        double cursorDescent = 0;
        QPointF anchorPoint;
        double anchorAscent = 0;
        double anchorDescent = 0;
        crdt::Id textDocumentId;
        int cursorIndex = -1;
        int anchorIndex = -1;
        int composeStart = -1;
        int composeLength = -1;
        int pendingNewlines = 0;
        bool onLastLine = false;
        bool enterInProgress = false;
        bool hasSelection = false;
        bool cursorVisible = false;
        scene::ParagraphStyle paragraphStyle;
        scene::CharacterStyle::Types characterStyles;
        // The styles every selected character has; none without a selection.
        scene::CharacterStyle::Types selectionStyles;
        QString linkTarget;
        QRectF cursorRect;
        QRectF selectionBounds;
        int cursorLineHeight = 0;
        int anchorLineHeight = 0;
        // The text around the cursor for the input method, paragraph separators as line
        // feeds, and where it starts in the document.
        QString surroundingText;
        int surroundingTextStart = 0;
        int surroundingCursorOffset = 0;
        int surroundingAnchorOffset = 0;

        // Line metrics, the compose range, the pending newlines and the surrounding text's
        // start are left out: a change in them alone is not worth a message.
        bool operator==(const TextCursorState &other) const;
        bool operator!=(const TextCursorState &other) const { return !(*this == other); }
    };

    // The selected items of one tree node (a layer or one of its direct child groups), as
    // the item selection records them.
    struct SelectedItemRecord
    {
        crdt::Id node;
        QSet<crdt::Id> itemIds;
        // One per selected item, in the node's selection order.
        QList<SceneItemPtr> snapshots;
        // In the node's coordinates, when the record was made.
        QRectF bounds;
    };

    explicit SceneParticipant(Scene *scene);
    ~SceneParticipant() override;
    SceneParticipant(const SceneParticipant &) = delete;
    SceneParticipant &operator=(const SceneParticipant &) = delete;

    Scene *scene() const { return m_scene; }

    // --- focus, cursor and selection
    // The scene's root text while it is the focused item, else empty.
    std::shared_ptr<SceneTextItem> activeTextItem() const;
    crdt::Id focusedItem() const { return m_cursorItem; }
    int cursorIndex() const { return m_cursorIndex; }
    int anchorIndex() const { return m_anchorIndex; }
    bool hasSelection() const
    {
        return m_anchorItem != m_cursorItem || m_anchorIndex != m_cursorIndex;
    }
    // A negative pendingNewlines keeps the item's count.
    void focus(crdt::Id item, int index, bool keepAnchor = false, bool force = false,
               int pendingNewlines = -1) override;
    void focusAtPoint(std::optional<QPointF> point, bool composeWord);
    void setSelection(int from, int to) override;
    void clearSelection();
    void selectText(SelectionMode mode);
    void moveCursor(SceneTextItem::MoveOperation operation, QTextCursor::MoveMode mode);
    void setCursorVisible(bool visible);
    int pendingNewlines() const override;
    bool hasPreeditAtCursor() const;
    const TextCursorState &cursorState() const { return m_state; }
    const scene::ParagraphStyle &cursorParagraphStyle() const { return m_state.paragraphStyle; }
    void updateCursorState(SceneTextItem *item);
    // The paragraph style of the state follows the cursor's paragraph; always announced.
    void refreshParagraphStyle() override;
    void updateItemSelection();

    // --- the item selection's records, per layer
    // An empty list changes nothing.
    void setSelectedItems(crdt::Id layer, const QList<SelectedItemRecord> &records);
    void clearSelectedItems();
    const QHash<crdt::Id, QList<SelectedItemRecord>> &selectedItems() const
    {
        return m_selectedItems;
    }
    bool selectionEdit() const { return m_selectionEdit; }
    void setSelectionEdit(bool edit) { m_selectionEdit = edit; }

    // --- keys
    void handleKeyStroke(const QString &text);
    void handleKeyEnter();
    // Qt::Key_Backspace or Qt::Key_Delete.
    void handleKeyDelete(int key);
    void indentParagraph();
    void unindentParagraph();
    void deleteText(SceneTextItem::MoveOperation first, SceneTextItem::MoveOperation second);

    // --- replacing and composition
    void replaceText(const QString &text, int replacementStart, int replacementLength, int cursor,
                     ReplaceFlags flags);
    void replaceComposeText(const QString &text, int cursor, ComposeState state);
    // Preedit text at the cursor, shown but not part of the text; no undo step.
    void replaceComposeText(const QString &text, const QList<QTextLayout::FormatRange> &formats,
                            std::optional<int> cursor);
    void setComposingRange(int start, int length);
    void beginInputMethodTransaction();
    void endInputMethodTransaction();
    TextBoundaries textBoundariesAtCursor() const;

    // --- clipboard
    void pasteText(const SceneClipboardText &content, PasteMode mode);
    void insertTextContainer(SceneTextItem &item, const scene::TextContainer &container,
                             PasteMode mode);
    SceneClipboardText cutCopySelectedText(CopyOperation operation);

    // --- styles
    void setTextStyle(scene::CharacterStyle::Type style);
    void addTextStyleWithPayload(scene::CharacterStyle::Type style, const QString &payload);
    void removeTextStyleWithPayload(scene::CharacterStyle::Type style);
    void setParagraphStyle(const scene::ParagraphStyle &style,
                           SceneTextItem::IndentHandling handling);
    void setParagraphStyle(const scene::ParagraphStyle &style)
    {
        setParagraphStyle(style, SceneTextItem::IndentHandling::IndentFromTabs);
    }

    // --- erasing
    // Erases with the controller's eraser line in the layer of that index: whether edits
    // were pushed; false, with a warning, for an index that names no layer.
    bool eraseWithLine(int layerIndex, const Line &line);

    // --- images and items at the cursor
    PersistedImage persistImage(const QImage &image) override;
    std::shared_ptr<SceneImageItem> insertImage(SceneTextItem &item, int index, const QUuid &image,
                                                const QSize &size, crdt::Id layer,
                                                std::optional<double> scale, double spaceAbove,
                                                double spaceBelow);
    void insertInlineImage(SceneTextItem &item, const QString &name,
                           const std::optional<QRect> &description);
    void addItemsAtCursor(SceneTextItem &item, int index, const QList<SceneItemPtr> &items,
                          crdt::Id layer, double spaceAbove, double spaceBelow);

    // --- the primitives every edit above is made of
    void insertText(SceneTextItem &item, const QString &text);
    // Removes the selection or commits pending newlines; the position to insert at.
    int prepareInsertion(SceneTextItem &item);
    void commitPendingNewlines(SceneTextItem &item);
    void removeText(SceneTextItem &item, int start, int length, int cursorMode);
    void removeWithAnchors(std::shared_ptr<SceneAction> action, int start, int length);
    bool removeBetweenImageBlocks(int start, int length, int cursorMode);
    bool imageBlockEndsBefore(int index) const;
    bool imageBlockStartsAt(int index) const;

    // Folds every action pushed on the stack while it lives into one undo step.
    class MergeGuard
    {
    public:
        explicit MergeGuard(SceneActionStack *stack);
        ~MergeGuard();
        MergeGuard(const MergeGuard &) = delete;
        MergeGuard &operator=(const MergeGuard &) = delete;

    private:
        SceneActionStack *m_stack;
        int m_start;
    };

Q_SIGNALS:
    void textCursorStateChanged(const SceneParticipant::TextCursorState &state);
    void documentContentChanged();

private:
    // Batches the notifications of one operation on one text item (see the .cpp file).
    class EditScope
    {
    public:
        EditScope(SceneParticipant *participant, SceneTextItem *item, bool suppress);
        ~EditScope();
        EditScope(const EditScope &) = delete;
        EditScope &operator=(const EditScope &) = delete;

        SceneParticipant *participant;
        SceneTextItem *item;
        EditScope *outer;
        bool suppress;
        bool changed = false;
        bool detached = false;
    };
    friend class EditScope;

    SceneActionStack &stack() const;
    void push(std::shared_ptr<SceneAction> action) const;
    void pushAndMerge(std::shared_ptr<SceneAction> action) const;
    void onTextChanged(SceneTextItem *item);
    void onLayoutChanged(SceneTextItem *item);
    void showSelection(SceneTextItem &item) const;
    void connectItem(SceneTextItem *item);
    void disconnectItem();
    int selectionStart() const { return std::min(m_cursorIndex, m_anchorIndex); }
    int selectionEnd() const { return std::max(m_cursorIndex, m_anchorIndex); }

    // Keys.
    bool deleteCharacter(SceneTextItem &item, int index, bool forward);
    void changeIndent(SceneTextItem &item, int direction);
    void applyParagraphStyle(SceneTextItem &item, const scene::ParagraphStyle &style, bool merge,
                             SceneTextItem::IndentHandling handling);
    bool shouldIndentParagraph(SceneTextItem &item) const;
    bool removeSkippedAnchoredEmptyBlocks(SceneTextItem &item, bool forward);
    bool isEmptyAnchoredBlock(SceneTextItem &item, const QTextBlock &block) const;
    void deleteSelection(SceneTextItem &item, const scene::ParagraphStyle &cursorStyle);

    // Replacing and auto-formatting.
    template<typename RangeFunction>
    int replaceRange(SceneTextItem &item, const QString &text, int cursorOffset, ReplaceFlags flags,
                     RangeFunction range);
    void insertRun(SceneTextItem &item, int position, const QString &text,
                   scene::CharacterStyle::Types style);
    void autoFormatOnSpace(SceneTextItem &item, const QString &text);
    void replaceWithParagraphStyle(SceneTextItem &item, int start, const QString &word,
                                   const scene::ParagraphStyle &style);

    // Images.
    void pasteImage(SceneTextItem &item, const QImage &image);
    void pasteImageFragment(SceneTextItem &item, const scene::TextContainer::StyledImage &image);

    Scene *m_scene;
    crdt::Id m_cursorItem;
    int m_cursorIndex = 0;
    crdt::Id m_anchorItem;
    int m_anchorIndex = 0;
    EditScope *m_innermostScope = nullptr;
    std::unique_ptr<EditScope> m_inputMethodScope;
    quint32 m_composeWord = 0;
    int m_seenPreeditOffset = 0;
    int m_replaceMergeStart = -1;
    int m_inputMethodDepth = 0;
    bool m_cursorVisible = false;
    bool m_enterInProgress = false;
    TextCursorState m_state;
    QString m_checkboxMarker = QStringLiteral("[]");
    QString m_numberedListMarker = QStringLiteral("1.");
    QHash<crdt::Id, QList<SelectedItemRecord>> m_selectedItems;
    bool m_selectionEdit = false;
    QList<QMetaObject::Connection> m_itemConnections;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SceneParticipant::ReplaceFlags)
Q_DECLARE_OPERATORS_FOR_FLAGS(SceneParticipant::TextBoundaries)
Q_DECLARE_METATYPE(SceneParticipant::TextCursorState)
