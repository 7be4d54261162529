/*
 * Inserts and removes text while keeping the scene's anchors in step with it. An insertion first
 * goes through prepareInsertion, which commits pending newlines or removes the selection and
 * yields the position to use; only then is the text pushed and its style corrected. Removals
 * gather the anchor actions for the range and push them together with the text action. A removal
 * that would leave an empty paragraph between two image blocks is widened by one separator.
 */
#include "scene/editing/sceneparticipant.h"

#include "editing/sceneparticipant-log.h"

#include "actions/scenetextaction-format.h"
#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QTextBlock>

void SceneParticipant::insertText(SceneTextItem &item, const QString &text)
{
    MergeGuard guard(&stack());
    // This must run first: it can change the text, so both the position and the style looked up
    // there are only right afterwards.
    const int position = prepareInsertion(item);
    insertRun(item, position, text, item.characterStyleAt(position));
}

void SceneParticipant::insertRun(SceneTextItem &item, int position, const QString &text,
                                 scene::CharacterStyle::Types style)
{
    using namespace scene::CharacterStyle;
    push(makeInsertAction(item, position, text, style));

    // The insertion may land inside or beside a run of another style; the new text takes
    // the style the cursor showed.
    const int length = static_cast<int>(SceneTextItem::cleanedInsertText(text).size());
    if (length == 0 || item.hasFormatAt(position, static_cast<int>(style)))
        return;
    const Types actual = item.stylesAt(position);
    // Pushes an action only for a flag that differs. If the cursor showed bold and the text landed
    // in an italic run, Bold is added and Italic removed, in two actions.
    for (const Type flag : {Bold, Italic}) {
        if (style.testFlag(flag) == actual.testFlag(flag))
            continue;
        LOG_DEBUG(lcSceneParticipant, " - {} differs, cursor={}", flag == Bold ? "bold" : "italic",
                  style.testFlag(flag));
        push(makeRangeFormatAction(item, position, length, flag,
                                   style.testFlag(flag) ? SceneTextItem::RangeOperation::Add
                                                        : SceneTextItem::RangeOperation::Remove,
                                   SceneTextAction::LeaveCursor));
    }
    if (style.testFlag(Link) != actual.testFlag(Link))
        LOG_DEBUG(lcSceneParticipant, " - link differs, cursor={}", style.testFlag(Link));
}

// Makes the text ready for an insertion and returns where it goes. Without a selection, that is
// the cursor moved past the newlines just committed: cursor 10 with 2 pending gives 12. With a
// selection, it is the start of the removed range.
int SceneParticipant::prepareInsertion(SceneTextItem &item)
{
    if (!hasSelection()) {
        // Both values are read before the commit, which can change them.
        const int pending = item.pendingNewlines();
        const int cursor = m_cursorIndex;
        commitPendingNewlines(item);
        return cursor + pending;
    }
    const int start = selectionStart();
    const int length = selectionEnd() - start;
    if (SceneAnchorManager *anchors = m_scene->anchorManager()) {
        // Asked for before the text is removed, because the range refers to the text as it still
        // stands.
        const QList<SceneActionPtr> removals = anchors->createRemoveAnchorActions(start, length);
        if (!removals.isEmpty())
            push(std::make_shared<SceneMacroAction>(removals));
    }
    push(makeRemoveAction(item, start, length, SceneTextAction::SelectRange));
    return start;
}

void SceneParticipant::commitPendingNewlines(SceneTextItem &item)
{
    SceneAnchorManager *anchors = m_scene->anchorManager();
    if (item.pendingNewlines() > 0) {
        // Has to be read before the push below, which makes the text non-empty.
        const bool wasEmpty = item.length() == 0;
        // The manager must not follow the new lines as an edit: the handwriting below the
        // text is anchored to the end and moves onto the new paragraphs instead.
        if (anchors)
            anchors->deactivate();
        push(takePendingNewlines(item));
        if (anchors) {
            if (!anchors->anchors().empty())
                anchors->reanchorAfterEdit();
            else if (wasEmpty)
                anchors->buildInitialAnchors();
            anchors->activate();
        }
        return;
    }
    // Nothing was pending, but an empty text without anchors is about to receive its first
    // characters, so the anchors are built now.
    if (item.length() == 0 && anchors && anchors->anchors().empty())
        anchors->buildInitialAnchors();
}

void SceneParticipant::removeText(SceneTextItem &item, int start, int length, int cursorMode)
{
    if (length == 0 || removeBetweenImageBlocks(start, length, cursorMode))
        return;
    removeWithAnchors(makeRemoveAction(item, start, length, cursorMode), start, length);
}

// Pushes the text action alone when no anchor is affected, otherwise as the last entry of one
// macro. The range must be the one the action removes.
void SceneParticipant::removeWithAnchors(std::shared_ptr<SceneAction> action, int start, int length)
{
    if (length == 0 || !action)
        return;
    SceneAnchorManager *anchors = m_scene->anchorManager();
    QList<SceneActionPtr> actions
        = anchors ? anchors->createRemoveAnchorActions(start, length) : QList<SceneActionPtr>();
    if (actions.isEmpty()) {
        push(std::move(action));
        return;
    }
    actions.append(std::move(action));
    push(std::make_shared<SceneMacroAction>(std::move(actions)));
}

// Handles a range that fills the whole space between two image blocks and returns false for
// others. With an image at 0, separator at 1, text at 2 and 3, separator at 4 and an image at 5,
// the range 2 to 4 becomes 1 to 4. Both checks look at the active text item, so start and length
// must be positions in it.
bool SceneParticipant::removeBetweenImageBlocks(int start, int length, int cursorMode)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item || !imageBlockEndsBefore(start) || !imageBlockStartsAt(start + length))
        return false;
    // The separator after the first image goes with the range; the one before the second
    // stays, so the two images remain paragraphs of their own.
    removeWithAnchors(makeRemoveAction(*item, start - 1, length + 1, cursorMode), start - 1,
                      length + 1);
    return true;
}

bool SceneParticipant::imageBlockEndsBefore(int index) const
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item)
        return false;
    const QTextDocument &document = *item->layoutDocument();
    const QTextBlock block = document.findBlock(index);
    // True only for the first position of a block; this also means that index - 1 exists once a
    // previous block is found.
    if (!block.isValid() || block.position() != index)
        return false;
    const QTextBlock before = block.previous();
    if (!before.isValid() || !item->paragraphStyleOfBlock(before).isImageBlock())
        return false;
    if (document.characterAt(index - 1) != QChar::ParagraphSeparator) {
        LOG_WARNING(lcSceneParticipant, "Image block does not end with a newline");
        return false;
    }
    return true;
}

bool SceneParticipant::imageBlockStartsAt(int index) const
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item)
        return false;
    const QTextDocument &document = *item->layoutDocument();
    const QTextBlock block = document.findBlock(index);
    // A block's length counts its separator, so the test accepts only the block's last position.
    // For a block at 3 with length 4, that is index 6.
    if (!block.isValid() || block.position() + block.length() != index + 1)
        return false;
    const QTextBlock after = block.next();
    if (!after.isValid() || !item->paragraphStyleOfBlock(after).isImageBlock())
        return false;
    if (document.characterAt(index) != QChar::ParagraphSeparator) {
        LOG_WARNING(lcSceneParticipant, "Image block does not begin with a newline");
        return false;
    }
    return true;
}
