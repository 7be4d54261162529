#pragma once

// The typed text of one page. The replicated rich text (crdt::TextDocument) is the master
// copy that every author's edits merge into; a QTextDocument mirrors it for measuring,
// hit-testing and painting. The mirror changes only through the six notifications of the
// replicated text, which the constructor installs, so the two always hold the same visible
// characters in the same order; positions of either are the same numbers.
//
// Besides the text the item keeps the editing state the front end drives: a cursor that may
// stand on empty lines below the text end (pending newlines, which typing turns into real
// line breaks), a selection, preedit text of the input method shown in the layout without
// entering the document, and a compose range of document text still being composed.
//
// Everything runs on the document worker thread of the page. The item is no child of any Qt
// object; whoever holds its last shared pointer deletes it.

#include "scene/items/scene-glyph.h"
#include "scene/items/sceneitem.h"
#include "scene/text/cursorgeometry.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/textcontainer.h"
#include "scene/text/textformats-characterstyle.h"
#include "scene/text/textformats.h"
#include "scene/text/textsettings.h"

#include "crdt/text-idremap.h"
#include "crdt/textdocument.h"
#include "crdt/uuidindexmap.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace scene {

// The process-wide lock of text painting and layout. Qt's text layout keeps shared caches
// (font engines, glyph caches) that are not safe to use from several threads at once, and
// tile jobs paint pages on the global thread pool; every painting of the root text and the
// other text work that runs off the scene's thread take this mutex.
inline std::mutex textRenderingMutex;

} // namespace scene

class QPainter;
class Scene;
struct SceneClipboardText;
class SceneResourceManager;

namespace scene {
class ITextHost;
}

// The layout document of a text item. Its image resources are only those the item adds:
// QTextDocument would otherwise read a missing one from a file of that name.
class TextLayoutDocument : public QTextDocument
{
protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// The character style flag of a style code of the replicated text, and back; codes other
// than bold, italic and link, and other flags, map to None and 0.
scene::CharacterStyle::Type toCharacterStyleType(int textStyle);
crdt::TextStyle toTextStyle(scene::CharacterStyle::Type style);

class SceneTextItem : public QObject, public SceneItem
{
    Q_OBJECT
    Q_PROPERTY(double height READ height NOTIFY heightChanged)
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)

public:
    enum class PreferredLayout : int {
        None = -1,
        Narrow = 0,
        Medium = 1,
        Wide = 2,
        Reflow = 3,
        Auto = 4,
    };
    Q_ENUM(PreferredLayout)

    enum class RangeOperation : int { Add = 0, Remove = 1 };
    Q_ENUM(RangeOperation)

    // 0 to 24 are QTextCursor::MoveOperation's values.
    enum class MoveOperation : int {
        NoMove = 0,
        Start = 1,
        Up = 2,
        StartOfLine = 3,
        StartOfBlock = 4,
        StartOfWord = 5,
        PreviousBlock = 6,
        PreviousCharacter = 7,
        PreviousWord = 8,
        Left = 9,
        WordLeft = 10,
        End = 11,
        Down = 12,
        EndOfLine = 13,
        EndOfWord = 14,
        EndOfBlock = 15,
        NextBlock = 16,
        NextCharacter = 17,
        NextWord = 18,
        Right = 19,
        WordRight = 20,
        NextCell = 21,
        PreviousCell = 22,
        NextRow = 23,
        PreviousRow = 24,
        PreviousStartOfWord = 25,
        NextEndOfWord = 26,
    };
    Q_ENUM(MoveOperation)

    // How far below the text the cursor may be placed: not at all, down to the page bottom,
    // or without limit.
    enum AllowOverscroll {
        OverscrollNotAllowed = 0,
        OverscrollAllowed = 1,
        OverscrollAlwaysAllowed = 2,
    };
    Q_ENUM(AllowOverscroll)

    // How a paragraph style change treats the indent level of list paragraphs; the
    // paragraph actions only test for KeepListIndent.
    enum class IndentHandling : int {
        // A list item that changes its list type keeps its indent level.
        KeepListIndent = 0,
        // The indent level comes from leading tabs.
        IndentFromTabs = 1,
    };

    struct LineGeometry
    {
        double descent = 0;
        double ascent = 0;
        // On the baseline, in page coordinates.
        QPointF point;
    };

    // The author table must outlive the item; host may be null until the item is attached.
    SceneTextItem(crdt::UuidIndexMap &authors, scene::ITextHost *host);
    ~SceneTextItem() override;
    SceneTextItem(const SceneTextItem &) = delete;

    // --- the SceneItem interface
    // Text items are never cloned item by item: always empty.
    std::shared_ptr<SceneItem> clone() const override;
    void paint(SceneRenderContext &context) override;
    // The text box in page coordinates.
    QRectF boundingRect() const override;
    void translate(const QPointF &offset) override;
    std::uint8_t version() const override;
    std::uint8_t minVersion() const override;
    bool isEqual(const SceneItem &other) const override;

    // --- members other parts of the program work on
    crdt::TextDocument &crdtDocument() { return m_text; }
    const crdt::TextDocument &crdtDocument() const { return m_text; }
    // Old ids of characters that undo or redo re-created, to their new ids.
    crdt::IdRemap &idRemapTable() { return m_idRemap; }
    const crdt::IdRemap &idRemapTable() const { return m_idRemap; }
    // The synchronised text width, a last-writer-wins register, with the stored bytes that
    // come with it.
    scene::TextSettings &textSettings() { return m_textSettings; }
    const scene::TextSettings &textSettings() const { return m_textSettings; }
    // The page of the host; null without one.
    Scene *scene() const;
    scene::ITextHost *host() const { return m_host; }
    // Stores the host and replays the replicated text through its notifications, which
    // fills the mirror of an item a page-file reader built. A text item is never in a
    // node's sequence, so it is attached through this rather than through setScene.
    void setHost(scene::ITextHost *host);
    QTextDocument *layoutDocument() { return &m_document; }
    const QTextDocument *layoutDocument() const { return &m_document; }
    const TextFormats &formats() const { return m_formats; }

    double height() const;
    // Characters of the layout, the final paragraph separator not counted.
    int length() const;

    // --- layout mirror
    QPointF position() const;
    void setPosition(const QPointF &position);
    // Maps layout coordinates to page coordinates.
    QPointF textOrigin() const;
    double requestedTextWidth() const;
    double textWidth() const;
    double reflowWidth() const;
    void setTextWidth(double width);
    // Writes the register and applies the width.
    void updateTextWidth(double width, crdt::Id timestamp);
    // Merges the other version's text and then its text width register.
    void updateTextWidthDuringMerge(SceneTextItem &other);
    void setReflowWidth(double width);
    void relayout();
    // Gives every inline image of the layout that width.
    void setInlineImageWidth(double width);
    void markRangeDirty(int start, int end);
    // Whether the replicated text and the mirror have the same length; warns when not.
    bool checkLength() const;

    // --- queries by position and block
    scene::ParagraphStyle paragraphStyleAt(int position) const;
    scene::ParagraphStyle paragraphStyleOfBlock(const QTextBlock &block) const;
    double blockMargins(int position) const;
    bool isBlockStart(int position) const;
    bool isEmptyBlock(int position) const;
    bool isEmptyBlockAt(int position) const { return isEmptyBlock(position); }
    // First positions of the block holding position, of the one after it and the one
    // before it; none past the first or last block.
    std::optional<int> blockPosition(int position) const;
    std::optional<int> nextBlockPosition(int position) const;
    std::optional<int> previousBlockPosition(int position) const;
    // First positions of the blocks that [position, position + length] touches.
    std::vector<int> blockPositions(int position, int length) const;
    std::vector<int> paragraphStarts(int position, int length) const
    {
        return blockPositions(position, length);
    }
    // (position, anchor) of the range that the two moves span from the cursor: the first
    // moves the anchor too, the second keeps it.
    std::pair<int, int> moveRange(MoveOperation first, MoveOperation second);
    QString blockText(int position) const;
    int fontPixelSize(const scene::ParagraphStyle &style) const;
    QString linkAt(int position) const;
    QString textAt(int position, int length) const;
    QString wordBefore(int position) const;
    bool hasPreeditAt(int position) const;
    // The flags of the replicated text's format run at the position.
    scene::CharacterStyle::Types stylesAt(int position) const;
    // Bold (1) and italic (2) of flags compared with the replicated text's format there.
    bool hasFormatAt(int position, int flags) const;

    // --- cursor, selection and typing style
    int cursorIndex() const;
    int pendingNewlines() const;
    bool isCursorVisible() const;
    void setCursorIndex(int index, int pendingNewlines);
    void setCursorVisible(bool visible);
    void moveCursor(MoveOperation op, AllowOverscroll overscroll);
    // A position of the document, or character count + k for pending line k + 1 below the
    // end of the text.
    int positionAt(double x, double y, AllowOverscroll mode);
    void removePendingNewline();
    bool cursorAtEnd() const;
    bool cursorOnLastLine() const;
    bool canAddPendingLine() const;

    // Start and end in the order they were set: the end may precede the start.
    std::optional<std::pair<int, int>> selection() const;
    // start in the low 32 bits, end in the high ones.
    void setSelection(qint64 startAndEnd);
    void setSelection(int start, int end);
    void clearSelection();
    void adjustCursorAndSelection(int index, int delta);

    void setCursorStyle(scene::CharacterStyle::Types styles);
    void toggleCursorStyle(scene::CharacterStyle::Type style);
    scene::CharacterStyle::Types characterStyleAt(int position) const;
    // (held by every character, held by some character) of the range.
    std::pair<scene::CharacterStyle::Types, scene::CharacterStyle::Types>
    stylesInRange(int position, int length) const;

    // --- input method
    int preeditCursorOffset() const;
    int composeStart() const;
    int composeLength() const;
    void insertPreeditText(int index, const QString &text,
                           const QList<QTextLayout::FormatRange> &formats,
                           std::optional<int> cursor);
    void setComposeRange(int start, int length);

    // --- layout helpers
    // Lays the layout document out when its first block has not been yet.
    static void ensureDocumentLayout(QTextDocument *document);
    // Metrics of the line at position and the baseline point of position in page
    // coordinates; mode 1 is the cursor, with its preedit offset and pending lines.
    LineGeometry lineGeometry(int position, int mode);
    QPointF cursorPoint(int position, int mode);
    // The top of the first pending line below that line.
    double pendingLineTop(const QTextBlock &block, const QTextLine &line) const;
    double pendingLineHeight() const;
    // The area the text paints, in page coordinates: its bounding rect with the empty lines
    // below it where the cursor may stand. The scene's render and the tile renderer both
    // decide by it whether a target shows the text.
    QRectF paintedRect() const;
    double pendingLineAscent() const;
    double pendingLineDescent() const;

    // --- clipboard, glyphs and block geometry
    // [position, position + length) as plain text, paragraph breaks as line feeds, and as
    // styled paragraphs.
    SceneClipboardText extractClipboardContent(int position, int length) const;
    // The whole text as styled paragraphs.
    scene::TextContainer convertToContainer() const;
    // One glyph per character from position on, in page coordinates, length characters or
    // to the end of the text when negative; inline images are left out.
    QList<Glyph> extractGlyphs(int position, int length);
    // The glyphs of the lines under rect, from the start of the line at its top to the end
    // of the line at its bottom, and the position of the first of them.
    std::pair<QList<Glyph>, int> glyphsInRect(const QRectF &rect);
    // The paragraph holding position with its margins, in page coordinates; null for a
    // position outside the text.
    QRectF blockRect(int position) const;
    // The room one line of a new paragraph of that style takes, margins included.
    double paragraphHeight(const scene::ParagraphStyle &style) const;
    // (cursor index, pending newlines) for focusing the text without a point: the place at
    // the bottom of the page, which below the text is the end of the text and the empty
    // lines down to there.
    std::pair<int, int> defaultFocusPosition();
    // The rectangle of the block holding position in page coordinates; with mode 1 and the
    // cursor on pending lines, the cursor's place on them.
    QRectF positionRect(int position, int mode);
    // The start of the paragraph under point; a run of empty paragraphs counts as its first.
    int positionForPoint(const QPointF &point);

    // --- painting and geometry
    // Draws the text with the painter moved to the text origin. With a context: clipped to
    // its target and to `within` when that is not null, with the selection and the cursor
    // when it asks for them, and list markers only on the paragraphs near the target.
    // Without one (the PDF writer): all paragraphs, no selection and no cursor.
    void paintText(QPainter *painter, const SceneRenderContext *context,
                   const QRectF &within = QRectF());

public:
    // The undoable edits and the edits run at once are made by the actions above the text
    // (scene/actions/scenetextedits.h).

    // The pending lines below the text as line feeds to insert at the cursor, which no longer
    // stands on pending lines: how many, and where; 0 lines without pending lines.
    struct TakenPendingLines
    {
        int count = 0;
        int position = 0;
    };
    TakenPendingLines takePendingLines();

    // Text as an insertion stores it: every paragraph separator, CR LF and lone CR becomes
    // one line feed, the only line break the replicated text holds, and byte-order marks
    // and their reversed form are dropped.
    static QString cleanedInsertText(const QString &text);

Q_SIGNALS:
    void textInserted(SceneTextItem *textDocument, int pos, const QString &text);
    void textRemoved(SceneTextItem *textDocument, int pos, int length);
    void textFormatted(SceneTextItem *textDocument, int pos, int length);
    void paragraphFormatted(SceneTextItem *textDocument, int pos, scene::ParagraphStyle style);
    void layoutChanged(SceneTextItem *textDocument);
    void textWidthChanged(double width);
    void heightChanged();
    void lengthChanged(int length);

private:
    // The item as the host of its layout mirror.
    class MirrorHost;
    struct Parts;

    // A layout area, repainted on the page.
    void markAreaDirty(const QRectF &dirtyArea);
    void markBoundsDirty();

    // What the item asks of its host; every call into it is made here. Without a host they
    // answer as for an item on no page.
    void markSceneDirty(const QRectF &pageArea) const;
    std::optional<QRectF> sceneBounds() const;
    // The scene's layout preference when this item is its root text, None otherwise.
    PreferredLayout rootTextLayout() const;
    // The scene's image table, for containers and inline images of the text; null without
    // a scene.
    SceneResourceManager *sceneImages() const;

    crdt::TextDocument m_text;
    scene::TextSettings m_textSettings;
    scene::ITextHost *m_host;
    TextLayoutDocument m_document;
    crdt::IdRemap m_idRemap;
    TextFormats m_formats;
    // After the members above, which the collaborators refer to.
    std::unique_ptr<Parts> m_parts;
};
