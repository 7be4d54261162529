/*
 * Helpers for page text: some act on the scene through its action stack or participant, the others
 * compute on plain values. The two surrounding-text functions rewrite the text and both offsets of
 * a cursor record in place and answer the input method queries this affects, so the caller has
 * only to pass them on. pastedLength and textInsertionIndex work in text positions, where a
 * paragraph break takes one.
 */
#include "texthelpers.h"

#include "textlayoutactions.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/actions/scenetextaction.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace scenetext {

namespace {

// The queries affected by each kind of edit. Only a removal lists the current selection, since by
// the time text is inserted or the cursor placed the selection is already collapsed. A move leaves
// the text itself alone and so omits it.
constexpr Qt::InputMethodQueries removedQueries = Qt::ImCursorPosition | Qt::ImSurroundingText
    | Qt::ImCurrentSelection | Qt::ImAnchorPosition | Qt::ImAbsolutePosition
    | Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor;
constexpr Qt::InputMethodQueries insertedQueries = Qt::ImCursorPosition | Qt::ImSurroundingText
    | Qt::ImAnchorPosition | Qt::ImAbsolutePosition | Qt::ImTextBeforeCursor
    | Qt::ImTextAfterCursor;
constexpr Qt::InputMethodQueries movedQueries = Qt::ImCursorPosition | Qt::ImAnchorPosition
    | Qt::ImAbsolutePosition | Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor;

// Offsets count UTF-16 units, of which one grapheme can take several: after a two-unit emoji
// ending at 5, the previous boundary is 3. The answer is -1 when there is no boundary that way.
int graphemeBoundary(const QString &text, int position, bool forward)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return static_cast<int>(next);
}

} // namespace

void showRootText(Scene *scene)
{
    // Goes through the action stack; a text that is already visible adds no step to it.
    if (!scene->rootDocumentVisible())
        scene->actionStack()->push(std::make_shared<SceneSetRootDocumentVisibleAction>(true));
}

bool clearRootText(Scene *scene)
{
    const std::shared_ptr<SceneTextItem> text = scene->rootText();
    // False means that there is no root text, not that it was empty.
    if (!text)
        return false;
    scene->actionStack()->push(std::make_shared<SceneTextRemoveAction>(
        text.get(), 0, text->length(), SceneTextAction::PlaceCursor));
    return true;
}

// Drops the selection, removes the replaced range, inserts the text and places the cursor, in that
// order. For "hello wrld" with the cursor at 10, start -4, length 4, text "world" and relative
// position 5, the edit happens at 6, gives "hello world" and leaves the cursor at 11.
Qt::InputMethodQueries replaceInSurroundingText(SceneParticipant::TextCursorState &state,
                                                const QString &text, int replacementStart,
                                                int replacementLength, int relativeCursorPos)
{
    QString &surrounding = state.surroundingText;
    int &cursor = state.surroundingCursorOffset;
    int &anchor = state.surroundingAnchorOffset;
    const auto size = [&] { return static_cast<int>(surrounding.size()); };
    Qt::InputMethodQueries queries;
    // The offsets are brought into the text first, because they index it below.
    cursor = std::clamp(cursor, 0, size());
    anchor = std::clamp(anchor, 0, size());
    // The selection goes first, since replacementStart is counted from the cursor left after its
    // removal.
    if (cursor != anchor) {
        const int start = std::min(cursor, anchor);
        surrounding.remove(start, std::abs(cursor - anchor));
        cursor = anchor = start;
        queries |= removedQueries;
    }
    // replacementStart may be negative, for text before the cursor. A replacementLength reaching
    // past the end removes only what is there.
    const int at = std::clamp(cursor + replacementStart, 0, size());
    if (replacementLength > 0) {
        surrounding.remove(at, replacementLength);
        cursor = anchor = at;
        queries |= removedQueries;
    }
    if (!text.isEmpty()) {
        surrounding.insert(at, text);
        queries |= insertedQueries;
    }
    const int moved = at + relativeCursorPos;
    if (cursor != moved || anchor != moved) {
        cursor = anchor = moved;
        queries |= movedQueries;
    }
    return queries;
}

// Turns each key into one replacement of the range from start to end: the selection, or the empty
// range at the cursor. The record is written only at the end, so the early returns leave it
// unchanged.
Qt::InputMethodQueries keyStrokeInSurroundingText(SceneParticipant::TextCursorState &state,
                                                  const QString &text, int key)
{
    QString &surrounding = state.surroundingText;
    const int size = static_cast<int>(surrounding.size());
    const int cursor = std::clamp(state.surroundingCursorOffset, 0, size);
    const int anchor = std::clamp(state.surroundingAnchorOffset, 0, size);
    int start = std::min(cursor, anchor);
    int end = std::max(cursor, anchor);
    QString replacement;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Without a selection, backspace moves start back by one grapheme and delete moves end
        // forward by one; with a selection, either key removes just that.
        if (start == end) {
            const bool forward = key == Qt::Key_Delete;
            const int boundary = graphemeBoundary(surrounding, cursor, forward);
            if (boundary < 0 || boundary == cursor)
                return {};
            (forward ? end : start) = boundary;
        }
    } else if (key == Qt::Key_Enter || key == Qt::Key_Return) {
        replacement = QStringLiteral("\n");
    } else {
        // A key that produces no text, such as a modifier, changes nothing.
        if (text.isEmpty())
            return {};
        replacement = text;
    }
    // For "abc" with the cursor at 3, backspace has start 2 and end 3, which leaves "ab" with both
    // offsets at 2.
    surrounding.replace(start, end - start, replacement);
    state.surroundingCursorOffset = state.surroundingAnchorOffset
        = start + static_cast<int>(replacement.size());
    return Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImSurroundingText
        | Qt::ImCurrentSelection | Qt::ImAnchorPosition | Qt::ImAnchorRectangle;
}

qsizetype pastedLength(const SceneClipboardText &content, bool matchStyle)
{
    // Matching the style pastes the plain text, so its size is the length; the same holds when
    // there are no styled paragraphs.
    if (matchStyle || content.container.paragraphs.empty())
        return content.text.size();
    qsizetype length = 0;
    for (const scene::TextContainer::StyledParagraph &paragraph : content.container.paragraphs) {
        // The break between paragraphs counts as one: "ab" and "cd" give 2 + 1 + 2 = 5.
        if (length > 0)
            length += 1;
        for (const scene::TextContainer::Run &run : paragraph.runs) {
            // A run of another kind than styled text takes a single position.
            if (const auto *styled = std::get_if<scene::TextContainer::StyledText>(&run))
                length += styled->text.size();
            else
                length += 1;
        }
    }
    return length;
}

// Also deletes the selection, if there is one, so the index is valid for the text as it is
// afterwards. Without a selection nothing changes, and a cursor past the end is brought back to
// the end.
int textInsertionIndex(SceneParticipant &participant, const SceneTextItem &text)
{
    if (!participant.hasSelection())
        return std::clamp(participant.cursorIndex(), 0, text.length());
    // Read before the deletion changes the cursor and anchor. The lower end is unaffected by
    // removing what follows it: cursor 8 and anchor 3 give 3.
    const int index = std::min(participant.cursorIndex(), participant.anchorIndex());
    participant.deleteText(SceneTextItem::MoveOperation::NoMove,
                           SceneTextItem::MoveOperation::NoMove);
    return index;
}

// Shrinks but never enlarges: 800 into 400 gives 0.5, 200 into 400 gives 1. A size of 0 or less
// also gives 1, which keeps the division away from zero.
double fitScale(double width, double available)
{
    if (width <= 0 || available <= 0)
        return 1;
    return std::min(1.0, available / width);
}

double rootTextWidthOrDefault(const Scene *scene)
{
    const double width = scene->rootDocumentTextWidth();
    // A width of 0 or less counts as not set.
    return width > 0 ? width : 740;
}

} // namespace scenetext
