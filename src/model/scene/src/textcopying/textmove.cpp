#include "scene/textcopying/textmove.h"

#include "scene/actions/clipboardglyphs.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/text/sceneclipboardtext.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QLoggingCategory>
#include <QTextDocument>

#include <algorithm>
#include <memory>

// Positions only: the moved text never reaches the log.
Q_LOGGING_CATEGORY(lcSceneTextCopying, "qz.scene.textcopying", QtWarningMsg)

namespace {

// The cut leaves the paragraph the text came from empty when the text was all of it. The
// empty paragraph goes, taking the style of the paragraph that follows it; an empty last
// paragraph goes with the break before it. The target index moves back with the text.
void removeEmptiedParagraph(SceneParticipant &participant, SceneTextItem &text, int start,
                            int &target)
{
    if (!text.isBlockStart(start))
        return;
    const int length = text.length();
    int from = start;
    if (start >= length) {
        if (start == 0)
            return;
        from = start - 1;
    } else if (!text.isBlockStart(start + 1)) {
        return;
    }
    participant.setSelection(from, from + 1);
    if (from == start) {
        const scene::ParagraphStyle following = text.paragraphStyleAt(start + 1);
        if (text.paragraphStyleAt(start) != following)
            participant.setParagraphStyle(following, SceneTextItem::IndentHandling::IndentFromTabs);
    }
    participant.deleteText(SceneTextItem::MoveOperation::NoMove,
                           SceneTextItem::MoveOperation::NoMove);
    if (target > from)
        --target;
}

QList<QList<SceneItemPtr>> glyphItemLists(const QList<ClipboardGlyphs> &glyphs)
{
    QList<QList<SceneItemPtr>> lists;
    for (const ClipboardGlyphs &layer : glyphs) {
        QList<SceneItemPtr> items;
        for (const std::shared_ptr<SceneGlyphRangeItem> &glyph : layer.glyphs)
            items.append(glyph);
        lists.append(items);
    }
    return lists;
}

} // namespace

bool moveSelectedText(Scene *scene, const QString &pageId, int position, int newParagraph)
{
    LOG_DEBUG(lcSceneTextCopying, "move selected text to {}", position);
    SceneParticipant &participant = *scene->participant();
    const SceneParticipant::TextCursorState state = participant.cursorState();
    if (!state.hasSelection) {
        LOG_DEBUG(lcSceneTextCopying, "no selection during copy");
        return false;
    }
    const int length = scene->rootDocumentLength();
    const int overshoot = position > length ? position - length : 0;
    const int start = std::min(state.cursorIndex, state.anchorIndex);
    const int end = std::max(state.cursorIndex, state.anchorIndex);
    // Where the target will be once the selected text is gone.
    int target = position < end ? position : position - (end - start);

    SceneParticipant::MergeGuard oneStep(scene->actionStack());
    SceneAnchorManager *anchors = scene->anchorManager();
    const QList<SceneAnchorManager::AnchoredGroup> anchored
        = anchors ? anchors->anchoredItems(start, end) : QList<SceneAnchorManager::AnchoredGroup>();
    const QList<ClipboardGlyphs> glyphs = extractGlyphs(scene, start, end);

    SceneClipboardText content
        = participant.cutCopySelectedText(SceneParticipant::CopyOperation::Cut);
    const std::shared_ptr<SceneTextItem> text = scene->rootText();
    if (text)
        removeEmptiedParagraph(participant, *text, start, target);
    content.itemLists = glyphItemLists(glyphs);
    content.anchoredItems = anchored;
    content.secondText = pageId;

    if (newParagraph == 1) {
        const int before = scene->rootDocumentLength();
        participant.setSelection(target, target);
        participant.handleKeyEnter();
        if (overshoot > 0 && text)
            participant.insertText(*text, QString(overshoot, QLatin1Char('\n')));
        if (target >= before)
            ++target;
    }
    participant.setSelection(target, target);
    participant.pasteText(content, SceneParticipant::PasteMode::KeepStyle);
    insertGlyphs(glyphs, scene, target, true);
    if (anchors && !anchored.isEmpty())
        anchors->insertAnchoredItems(target, anchored,
                                     SceneAnchorManager::InsertMode::MatchSourceLayer);

    // A paste that had to start a paragraph of its own put the text one further on. The
    // page text holds paragraph separators where the content has line feeds.
    if (!content.text.isEmpty() && text) {
        QChar first = content.text.front();
        if (first == QLatin1Char('\n'))
            first = QChar::ParagraphSeparator;
        if (text->layoutDocument()->characterAt(target) != first)
            ++target;
    }
    participant.setSelection(target, target + (end - start));
    return true;
}
