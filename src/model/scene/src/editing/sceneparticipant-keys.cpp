/*
 * Carries out the editing keys on the active text item; without one, the key handlers do nothing.
 * Typing and Enter go through insertText, then adjust formatting. Backspace and Delete try their
 * special cases in a fixed order, from pending newlines, list formatting and empty blocks under
 * handwriting to image blocks, and only then remove a single character. Indent and unindent change
 * the paragraph's format or fall back to inserting or removing a tab. Most branches depend on
 * m_cursorIndex and the selection, which a push can change, so values needed later are read
 * beforehand.
 */
#include "scene/editing/sceneparticipant.h"

#include "editing/sceneparticipant-log.h"

#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/model/scene.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QDebug>
#include <QTextBlock>

#include <algorithm>

namespace {

using Move = SceneTextItem::MoveOperation;
// Limits how many neighbouring blocks one key press walks over; a longer run is removed only in
// part.
constexpr int kMaxBlockWalk = 1000;
constexpr QChar kSeparator = QChar::ParagraphSeparator;

QString styleText(const scene::ParagraphStyle &style)
{
    QString text;
    QDebug(&text).nospace() << style.type() << '/' << style.indentLevel();
    return text;
}

// The anchored groups with a stroke or an image over rect, in page coordinates.
QList<std::shared_ptr<SceneTreeNode>> anchoredGroupsIn(const Scene &scene, const QRectF &rect)
{
    QList<std::shared_ptr<SceneTreeNode>> groups;
    if (rect.isNull() || rect.isEmpty())
        return groups;
    scene.tree().rootNode()->traverse(
        [&](const SceneTreeNode::NodePtr &node, int) {
            // A counter of 0 means the group has no anchor. The traversal goes on, so the other
            // nodes are still visited.
            if (node->anchorId.value.counter() == 0)
                return SceneTreeNode::TraverseReturn::Continue;
            for (const SceneItemPtr &item : node->items()) {
                const bool kind
                    = item->type() == SceneItem::Line || item->type() == SceneItem::Image;
                // Item bounds are relative to their group, so the group's origin is added before
                // comparing with the page rectangle. The first hit is enough, and the break keeps
                // a group from being listed twice.
                if (kind && item->boundingRect().translated(node->origin()).intersects(rect)) {
                    groups.append(node);
                    break;
                }
            }
            return SceneTreeNode::TraverseReturn::Continue;
        },
        -1);
    return groups;
}

} // namespace

void SceneParticipant::handleKeyStroke(const QString &text)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "handleKeyStroke: no document focused");
        return;
    }
    if (text.isEmpty()) {
        LOG_DEBUG(lcSceneParticipant, "handleKeyStroke: empty text");
        return;
    }
    LOG_DEBUG(lcSceneParticipant, "handle key stroke: {} characters", text.size());
    insertText(*item, text);
    // Runs after the insertion, so the typed text is already in the item.
    autoFormatOnSpace(*item, text);
}

void SceneParticipant::handleKeyEnter()
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "handleKeyEnter: no document focused");
        return;
    }
    LOG_DEBUG(lcSceneParticipant, "handle [enter]");
    m_enterInProgress = true;
    // Clears the flag on each way out, including the early returns below.
    const auto done = qScopeGuard([this] { m_enterInProgress = false; });
    const int cursor = m_cursorIndex;
    // The style and character at the cursor are taken before the newline goes in, because the
    // decisions below concern the paragraph in which Enter was pressed.
    const scene::ParagraphStyle style = item->paragraphStyleAt(cursor);
    const QChar atCursor = item->layoutDocument()->characterAt(cursor);
    const bool emptyParagraph = item->isBlockStart(cursor) && atCursor == kSeparator;
    const auto handling = SceneTextItem::IndentHandling::IndentFromTabs;

    if (style.isListItem() && emptyParagraph) {
        // Enter on an empty list item ends it one level at a time.
        const scene::ParagraphStyle lower = style.unindented();
        LOG_DEBUG(lcSceneParticipant, "- unindent current list style: {} -> {}", styleText(style),
                  styleText(lower));
        if (!hasSelection())
            push(makeParagraphFormatAction(*item, cursor, lower, SceneTextAction::PlaceCursor,
                                           handling));
        else
            push(makeParagraphFormatAction(*item, selectionStart(),
                                           selectionEnd() - selectionStart(), lower, handling));
        return;
    }
    insertText(*item, QStringLiteral("\n"));
    // Enter at the end of a paragraph that is not a list item stops here, without carrying the
    // style over. A list item continues with its style, and so does a paragraph split in the
    // middle.
    if (!style.isListItem() && atCursor == kSeparator)
        return;
    scene::ParagraphStyle next = style;
    // A new checkbox item starts unchecked even if the one above it is checked.
    if (next.isCheckbox())
        next.setCheckState(crdt::CheckState::Unchecked);
    LOG_DEBUG(lcSceneParticipant, "- merge newline with formatting: {}", styleText(next));
    if (!hasSelection())
        pushAndMerge(makeParagraphFormatAction(*item, m_cursorIndex, next,
                                               SceneTextAction::PlaceCursor, handling));
    else
        push(makeParagraphFormatAction(*item, selectionStart(), selectionEnd() - selectionStart(),
                                       next, handling));
}

// Removes the selection and, where part of the last paragraph remains, gives that part its own
// style back. cursorStyle is the style at the cursor before the removal and serves only to tell
// whether the two differ.
void SceneParticipant::deleteSelection(SceneTextItem &item,
                                       const scene::ParagraphStyle &cursorStyle)
{
    const int start = selectionStart();
    const int end = selectionEnd();
    const QTextDocument &document = *item.layoutDocument();
    // A selection from a paragraph start into the middle of a paragraph leaves that
    // paragraph's rest, which keeps its own style.
    std::optional<scene::ParagraphStyle> surviving;
    // There is no rest to protect if the selection ends at a separator or at the end of the text,
    // or if it starts inside a paragraph. Selecting 0 to 4 in "ab", separator, "cd" leaves "d", so
    // the style at 4 is kept.
    const bool keepsNone = end == item.length() || document.characterAt(end) == kSeparator
        || (start > 0 && document.characterAt(start - 1) != kSeparator);
    // Must be read before the removal, after which position end no longer means the same
    // character.
    if (!keepsNone)
        surviving = item.paragraphStyleAt(end);
    if (start != end && !removeBetweenImageBlocks(start, end - start, 1))
        removeWithAnchors(makeRemoveAction(item, start, end - start, SceneTextAction::SelectRange),
                          start, end - start);
    if (surviving && *surviving != cursorStyle)
        applyParagraphStyle(item, *surviving, !hasSelection(),
                            SceneTextItem::IndentHandling::IndentFromTabs);
}

void SceneParticipant::handleKeyDelete(int key)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "handleKeyDelete: no document focused");
        return;
    }
    LOG_DEBUG(lcSceneParticipant, "handle [delete]");
    const scene::ParagraphStyle style = item->paragraphStyleAt(m_cursorIndex);
    if (hasSelection()) {
        deleteSelection(*item, style);
        return;
    }
    const QTextDocument &document = *item->layoutDocument();
    if (key == Qt::Key_Backspace) {
        // Pending newlines are not in the text yet, so Backspace takes one back without pushing an
        // action.
        if (item->pendingNewlines() > 0) {
            item->removePendingNewline();
            updateCursorState(item.get());
            return;
        }
        const int cursor = m_cursorIndex;
        // The first Backspace at the start of a list item only turns it into a plain paragraph,
        // whatever its indent level. Joining it to the paragraph before takes another press.
        if (item->isBlockStart(cursor) && style.isListItem()) {
            LOG_DEBUG(lcSceneParticipant, "- backspace infront of list item, remove formatting {}",
                      styleText(style));
            push(makeParagraphFormatAction(*item, cursor, scene::ParagraphStyle::paragraph(),
                                           SceneTextAction::PlaceCursor,
                                           SceneTextItem::IndentHandling::IndentFromTabs));
            return;
        }
        if (removeSkippedAnchoredEmptyBlocks(*item, false))
            return;
        // Joining a paragraph into an empty one before it keeps the non-empty one's style.
        std::optional<scene::ParagraphStyle> kept;
        // True when the cursor starts a non-empty paragraph and the one before is empty. With "a"
        // at 0, separators at 1 and 2 and "b" at 3, Backspace at 3 keeps the style of "b". The
        // test cursor < 2 covers an empty first paragraph, where there is no character at cursor -
        // 2.
        if (cursor < item->length() && document.characterAt(cursor) != kSeparator && cursor > 0
            && document.characterAt(cursor - 1) == kSeparator
            && (cursor < 2 || document.characterAt(cursor - 2) == kSeparator))
            kept = style;
        if (deleteCharacter(*item, cursor, false) && kept
            && item->paragraphStyleAt(m_cursorIndex) != *kept)
            applyParagraphStyle(*item, *kept, true, SceneTextItem::IndentHandling::IndentFromTabs);
        return;
    }
    if (key == Qt::Key_Delete) {
        // Delete has nothing to remove at the end of the text, and it also does nothing while
        // newlines are pending.
        if (m_cursorIndex >= item->length() || item->pendingNewlines() > 0)
            return;
        // The separator test is needed because the forward search does not check that the cursor
        // is at the end of its block. In the middle of a paragraph, Delete must take the next
        // character.
        if (document.characterAt(m_cursorIndex) == kSeparator
            && removeSkippedAnchoredEmptyBlocks(*item, true))
            return;
        deleteCharacter(*item, m_cursorIndex, true);
    }
}

// Removes what one press of Delete or Backspace takes at index and returns false if there was
// nothing to remove. A run of image blocks next to index goes as a whole.
bool SceneParticipant::deleteCharacter(SceneTextItem &item, int index, bool forward)
{
    const QTextDocument &document = *item.layoutDocument();
    if (forward && imageBlockStartsAt(index)) {
        // Starts at 1 for the separator at index, which goes along with the images. With "ab" at
        // 0, a separator at 2 and a final image at 3, block lengths give 1 + 2 = 3, which is cut
        // to 2 because the text is 4 long.
        int length = 1;
        QTextBlock block = document.findBlock(index).next();
        for (int n = 0; block.isValid() && n < kMaxBlockWalk
             && item.paragraphStyleOfBlock(block).isImageBlock();
             ++n, block = block.next())
            length += block.length();
        // The last block of the text has no separator of its own.
        length = std::min(length, item.length() - index);
        removeWithAnchors(makeRemoveAction(item, index, length, SceneTextAction::PlaceCursor),
                          index, length);
        return true;
    }
    if (!forward && imageBlockEndsBefore(index)) {
        int length = 0;
        QTextBlock block = document.findBlock(index).previous();
        for (int n = 0; block.isValid() && n < kMaxBlockWalk
             && item.paragraphStyleOfBlock(block).isImageBlock();
             ++n, block = block.previous())
            length += block.length();
        // The walk stopped at a block that is not an image, so the separator ending that block is
        // removed too. If the images open the text, there is no such separator.
        if (block.isValid())
            length += 1;
        length = std::min(length, index);
        removeWithAnchors(
            makeRemoveAction(item, index - length, length, SceneTextAction::PlaceCursor),
            index - length, length);
        return true;
    }
    QTextCursor cursor(item.layoutDocument());
    cursor.setPosition(std::clamp(index, 0, item.length()));
    // Letting the text cursor make the step keeps characters made of several code units whole; a
    // surrogate pair gives a length of 2.
    cursor.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                        QTextCursor::KeepAnchor);
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;
    // The cursor could not move, as with Backspace at position 0 or Delete at the end.
    if (length == 0)
        return false;
    // When the character is all there is between two images, its paragraph has to go too, or an
    // empty one would remain.
    if (removeBetweenImageBlocks(start, length, 0))
        return true;
    removeWithAnchors(makeRemoveCharAction(item, start, forward, length), start, length);
    return true;
}

// True for a block holding nothing but whitespace that lies under a stroke or an image of an
// anchored group.
bool SceneParticipant::isEmptyAnchoredBlock(SceneTextItem &item, const QTextBlock &block) const
{
    if (!block.text().trimmed().isEmpty())
        return false;
    return !anchoredGroupsIn(*m_scene, item.blockRect(block.position())).isEmpty();
}

// Removes the run of empty blocks with anchored content next to the cursor, together with that
// content. It returns false, with nothing pushed, if the neighbouring block is not of this kind.
bool SceneParticipant::removeSkippedAnchoredEmptyBlocks(SceneTextItem &item, bool forward)
{
    const QTextBlock current = item.layoutDocument()->findBlock(m_cursorIndex);
    // Backward removal applies only from the very start of a block; elsewhere Backspace has a
    // character to remove.
    if (!current.isValid() || (!forward && current.position() != m_cursorIndex))
        return false;
    QRectF area;
    QTextBlock furthest;
    QTextBlock block = forward ? current.next() : current.previous();
    for (int n = 0; block.isValid() && n < kMaxBlockWalk && isEmptyAnchoredBlock(item, block);
         ++n) {
        // Collects the area of the whole run, which later selects the groups to delete.
        area = area.united(item.blockRect(block.position()));
        furthest = block;
        block = forward ? block.next() : block.previous();
    }
    if (!furthest.isValid())
        return false;
    int start = 0;
    int length = 0;
    // Both directions leave one separator between the remaining paragraphs. With "ab" at 0,
    // separators at 2, 3 and 4 and "cd" at 5, Delete at 2 removes 2 and 3, while Backspace at 5
    // removes 3 and 4.
    if (forward) {
        start = current.position() + current.length() - 1;
        length = std::min(furthest.position() + furthest.length() - 1, item.length()) - start;
    } else {
        start = furthest.position();
        length = current.position() - start;
    }
    LOG_DEBUG(lcSceneParticipant, "- {} removes skipped anchored empty blocks: {} {}",
              forward ? "delete" : "backspace", start, length);
    auto macro = std::make_shared<SceneMacroAction>();
    SceneAnchorManager *anchors = m_scene->anchorManager();
    // The groups are looked up while the layout still has the empty blocks, since area was
    // measured in it. For each group, the anchor's action comes first, then its items, then the
    // group itself.
    for (const std::shared_ptr<SceneTreeNode> &group : anchoredGroupsIn(*m_scene, area)) {
        if (anchors) {
            if (SceneActionPtr removal = anchors->findAnchor(group.get()))
                macro->addAction(std::move(removal));
        }
        macro->addAction(std::make_shared<SceneDeleteItemsActionCrdt>(group->id, group->items()));
        macro->addAction(std::make_shared<SceneDeleteGroupActionCrdt>(
            group->id, m_scene->tree().parentOf(group->id)));
    }
    macro->addAction(makeRemoveAction(item, start, length, SceneTextAction::PlaceCursor));
    // Everything goes out as one macro, with the text removal last.
    push(std::move(macro));
    return true;
}

// Styles the cursor's paragraph, or all those in the selection. merge matters only without a
// selection, where it chooses pushAndMerge over a plain push.
void SceneParticipant::applyParagraphStyle(SceneTextItem &item, const scene::ParagraphStyle &style,
                                           bool merge, SceneTextItem::IndentHandling handling)
{
    if (!hasSelection()) {
        auto action = makeParagraphFormatAction(item, m_cursorIndex, style,
                                                SceneTextAction::PlaceCursor, handling);
        if (merge)
            pushAndMerge(std::move(action));
        else
            push(std::move(action));
        return;
    }
    push(makeParagraphFormatAction(item, selectionStart(), selectionEnd() - selectionStart(), style,
                                   handling));
}

// A direction of 1 indents and 0 unindents, as the two callers below use it.
void SceneParticipant::changeIndent(SceneTextItem &item, int direction)
{
    if (!hasSelection())
        push(makeParagraphIndentAction(item, direction, m_cursorIndex));
    else
        push(makeParagraphIndentAction(item, direction, selectionStart(),
                                       selectionEnd() - selectionStart()));
}

// Decides whether Tab changes the paragraph's indent or is typed as a character. unindentParagraph
// asks the same question, so both keys treat a paragraph alike.
bool SceneParticipant::shouldIndentParagraph(SceneTextItem &item) const
{
    const scene::ParagraphStyle style = item.paragraphStyleAt(m_cursorIndex);
    LOG_DEBUG(lcSceneParticipant, "indent style: {}", styleText(style));
    if (style.isVisuallyIndented())
        return true;
    if (!style.isText() || !style.isIndentable() || !hasSelection())
        return false;
    // A selection over the whole text of its paragraph indents it; anything less is typed
    // over with a tab.
    const QTextBlock block = item.layoutDocument()->findBlock(selectionStart());
    if (!block.isValid() || block.position() != selectionStart())
        return false;
    const QString text = block.text();
    // Trailing whitespace need not be selected: for "abc" and two spaces in a block at 10, a
    // selection from 10 to 13 is enough. A selection reaching into later paragraphs passes too, as
    // only the first block is checked.
    qsizetype trimmed = text.size();
    while (trimmed > 0 && text.at(trimmed - 1).isSpace())
        --trimmed;
    return selectionEnd() >= block.position() + trimmed;
}

void SceneParticipant::indentParagraph()
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "indentParagraph: no document focused");
        return;
    }
    // Newlines still pending have no paragraph in the text whose indent could change.
    if (item->pendingNewlines() > 0)
        return;
    if (shouldIndentParagraph(*item)) {
        LOG_DEBUG(lcSceneParticipant, "- indenting{} at {}", hasSelection() ? " selection" : "",
                  m_cursorIndex);
        changeIndent(*item, 1);
        return;
    }
    insertText(*item, QStringLiteral("\t"));
}

void SceneParticipant::unindentParagraph()
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "unindentParagraph: no document focused");
        return;
    }
    if (item->pendingNewlines() > 0)
        return;
    const QTextDocument &document = *item->layoutDocument();
    bool unindent = shouldIndentParagraph(*item);
    // A text paragraph that begins with a typed tab counts as indented as well, wherever the
    // cursor is in it.
    if (!unindent && item->paragraphStyleAt(m_cursorIndex).isText() && !hasSelection()) {
        const QTextBlock block = document.findBlock(m_cursorIndex);
        unindent = block.isValid() && block.text().startsWith(QLatin1Char('\t'));
    }
    if (unindent) {
        LOG_DEBUG(lcSceneParticipant, "- unindenting{} at {}", hasSelection() ? " selection" : "",
                  m_cursorIndex);
        changeIndent(*item, 0);
        return;
    }
    // No indent to reduce, so the only thing left to undo is a tab directly before the cursor.
    if (m_cursorIndex <= 0 || document.characterAt(m_cursorIndex - 1) != QLatin1Char('\t'))
        return;
    if (hasSelection()) {
        removeText(*item, selectionStart(), selectionEnd() - selectionStart(), 1);
        return;
    }
    const auto [position, anchor] = item->moveRange(Move::NoMove, Move::PreviousCharacter);
    // The two ends can come in either order, so the smaller is the start: position 4 and anchor 5
    // give start 4 and length 1.
    removeText(*item, std::min(position, anchor), std::abs(position - anchor), 0);
}

// The two moves set the ends of the range to remove, but a selection takes precedence and they are
// then ignored. If both lead to the same position, the length is 0 and removeText does nothing.
void SceneParticipant::deleteText(SceneTextItem::MoveOperation first,
                                  SceneTextItem::MoveOperation second)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item)
        return;
    if (hasSelection()) {
        removeText(*item, selectionStart(), selectionEnd() - selectionStart(), 1);
        return;
    }
    const auto [position, anchor] = item->moveRange(first, second);
    removeText(*item, std::min(position, anchor), std::abs(position - anchor), 0);
}
