// Copy, cut and paste of page text with the handwriting anchored to it and the highlights
// over it.

#include "textclipboard.h"

#include "scenecontroller-log.h"
#include "sceneposter.h"
#include "texthelpers.h"

#include "scene/actions/clipboardglyphs.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/text/sceneglyphrange.h"

#include "shared/log.h"

namespace {

// The clipboard keeps the highlights as one item list per source layer; the layer travels
// as the parent id of the list's items.
QList<QList<SceneItemPtr>> glyphListsOf(const QList<ClipboardGlyphs> &glyphs)
{
    QList<QList<SceneItemPtr>> lists;
    // A record without highlights still gives an empty list, which clipboardGlyphsOf drops again.
    for (const ClipboardGlyphs &record : glyphs) {
        QList<SceneItemPtr> items;
        for (const std::shared_ptr<SceneGlyphRangeItem> &glyph : record.glyphs) {
            glyph->parentId = record.layerId;
            items.append(glyph);
        }
        lists.append(items);
    }
    return lists;
}

// The way back from glyphListsOf, taking the layer from the parent id written there. Null items
// and other types are skipped, and a list left without highlights gives no record. The items are
// cloned, so the clipboard's own stay untouched for a further paste.
QList<ClipboardGlyphs> clipboardGlyphsOf(const QList<QList<SceneItemPtr>> &lists)
{
    QList<ClipboardGlyphs> glyphs;
    for (const QList<SceneItemPtr> &items : lists) {
        ClipboardGlyphs record;
        for (const SceneItemPtr &item : items) {
            if (!item || item->type() != SceneItem::GlyphRange)
                continue;
            record.layerId = item->parentId;
            record.glyphs.append(std::static_pointer_cast<SceneGlyphRangeItem>(item->clone()));
        }
        if (!record.glyphs.isEmpty())
            glyphs.append(record);
    }
    return glyphs;
}

} // namespace

// The poster is held by reference and must outlive this object. The posted jobs do not use it:
// they capture the page id by value.
TextClipboard::TextClipboard(const ScenePoster &poster) : m_poster(poster) { }

void TextClipboard::copySelectedText()
{
    cutCopySelectedText(SceneParticipant::CopyOperation::Copy);
}

void TextClipboard::cutSelectedText()
{
    cutCopySelectedText(SceneParticipant::CopyOperation::Cut);
}

// Posts one job for both operations. The selection is read when the job runs on the worker, not at
// the time of the call.
void TextClipboard::cutCopySelectedText(SceneParticipant::CopyOperation operation)
{
    const QString pageId = m_poster.pageId();
    m_poster.postCallback([operation, pageId](Scene *scene) {
        const bool cut = operation == SceneParticipant::CopyOperation::Cut;
        LOG_DEBUG(lcSceneController, "copy selected text with mode {}", cut ? "Cut" : "Copy");
        SceneParticipant *participant = scene->participant();
        // Returns before textCopied is emitted, so an empty selection sends nothing to the
        // clipboard.
        if (!participant->hasSelection()) {
            LOG_DEBUG(lcSceneController, "no selection during copy");
            return false;
        }
        scenetext::showRootText(scene);
        // A selection made backwards has its cursor before its anchor: cursor 4 and anchor 9 give
        // the range 4 to 9, as do cursor 9 and anchor 4.
        const int from = std::min(participant->cursorIndex(), participant->anchorIndex());
        const int to = std::max(participant->cursorIndex(), participant->anchorIndex());
        // Taken before a cut removes the text they belong to.
        QList<SceneAnchorManager::AnchoredGroup> groups;
        if (SceneAnchorManager *anchors = scene->anchorManager())
            groups = anchors->anchoredItems(from, to);
        // The highlights, too, have to be collected while the range is still in the text, so this
        // stays ahead of cutCopySelectedText.
        const QList<ClipboardGlyphs> glyphs = extractGlyphs(scene, from, to);
        SceneClipboardText content = participant->cutCopySelectedText(operation);
        content.itemLists = glyphListsOf(glyphs);
        content.anchoredItems = groups;
        // secondText carries the source page's id; pasteText compares it with its own page's id to
        // recognise a paste on the same page.
        content.secondText = pageId;
        LOG_DEBUG(lcSceneController, " - copied {} anchored groups along with the text",
                  groups.size());
        Q_EMIT scene->textCopied(content);
        return cut;
    });
}

void TextClipboard::pasteText(const SceneClipboardText &content, bool matchStyle,
                              bool mergeWithPrevious, PastedCallback pasted)
{
    const QString pageId = m_poster.pageId();
    m_poster.postCallback([content, matchStyle, mergeWithPrevious, pageId, pasted](Scene *scene) {
        LOG_DEBUG(lcSceneController, "paste text - {}", matchStyle ? "MatchStyle" : "KeepStyle");
        scenetext::showRootText(scene);
        SceneParticipant *participant = scene->participant();
        // Fixed before the paste, which moves the cursor; the highlights, the handwriting and the
        // callback all rely on it. With a selection it is the lower end: cursor 12 and anchor 7
        // give 7.
        int position = participant->hasSelection()
            ? std::min(participant->cursorIndex(), participant->anchorIndex())
            : participant->cursorIndex();
        // Newlines still pending at the cursor come ahead of the pasted text and push it on:
        // cursor 10 with 2 pending gives 12.
        if (!participant->hasSelection() && participant->pendingNewlines() > 0)
            position += participant->pendingNewlines();
        SceneActionStack *stack = scene->actionStack();
        // Taken right before the text and highlights go in, so that the difference afterwards is
        // the number of undo steps they added.
        const int before = stack->undoCount();
        participant->pasteText(content,
                               matchStyle ? SceneParticipant::PasteMode::MatchStyle
                                          : SceneParticipant::PasteMode::KeepStyle);
        const bool samePage = content.secondText == pageId;
        if (!matchStyle)
            insertGlyphs(clipboardGlyphsOf(content.itemLists), scene, position, samePage);
        const int added = stack->undoCount() - before;
        // With 2 steps added, merging 3 folds them into the step before the paste, while merging 2
        // only makes the paste a single step. One step that stays separate needs no merge, and
        // with none added the stack is left alone.
        if (added > 0 && mergeWithPrevious)
            stack->merge(added + 1);
        else if (added > 1 && !mergeWithPrevious)
            stack->merge(added);
        SceneAnchorManager *anchors = scene->anchorManager();
        // On the page the copy came from, the handwriting returns to its source layers; on another
        // page it goes to the current layer.
        if (!matchStyle && anchors && !content.anchoredItems.isEmpty())
            anchors->insertAnchoredItems(position, content.anchoredItems,
                                         samePage ? SceneAnchorManager::InsertMode::MatchSourceLayer
                                                  : SceneAnchorManager::InsertMode::CurrentLayer);
        // The position is where the pasted text begins, not where the cursor ended up. An empty
        // callback is allowed.
        if (pasted)
            pasted(position, scenetext::pastedLength(content, matchStyle));
        return participant->activeTextItem() != nullptr;
    });
}
