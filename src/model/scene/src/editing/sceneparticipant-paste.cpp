/*
 * Moves clipboard content into and out of the focused text item. A paste takes one of three
 * routes: an image wins over text, and styled paragraphs win over plain text. The styled route
 * replays the container run by run at the moving m_cursorIndex and merges the undo steps into one.
 * Cut and copy share one path that reads the selection first and removes it just for a cut.
 */
#include "scene/editing/sceneparticipant.h"

#include "editing/sceneparticipant-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QMetaEnum>

#include <variant>

void SceneParticipant::pasteText(const SceneClipboardText &content, PasteMode mode)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_WARNING(lcSceneParticipant, "pasteText: no document focused");
        return;
    }
    if (!content.image.isNull()) {
        pasteImage(*item, content.image);
        return;
    }
    if (content.container.paragraphs.empty()) {
        insertText(*item, content.text);
        return;
    }
    insertTextContainer(*item, content.container, mode);
}

void SceneParticipant::insertTextContainer(SceneTextItem &item,
                                           const scene::TextContainer &container, PasteMode mode)
{
    if (container.paragraphs.empty()) {
        LOG_WARNING(lcSceneParticipant, "no text in clipboard");
        return;
    }
    LOG_DEBUG(lcSceneParticipant, "insert text container: paragraphs={} {}",
              container.paragraphs.size(),
              QMetaEnum::fromType<PasteMode>().valueToKey(static_cast<int>(mode)));
    // Opened before prepareInsertion, so that undo steps made there are merged with the paste as
    // well.
    MergeGuard guard(&stack());
    const bool keepStyle = mode == PasteMode::KeepStyle;
    const int position = prepareInsertion(item);
    const scene::ParagraphStyle here = item.paragraphStyleAt(position);
    // Read once, before the loop: without KeepStyle each text run gets the style found at the
    // insertion point, not that of the run pasted before it.
    const scene::CharacterStyle::Types cursorStyle = item.characterStyleAt(position);
    // A first paragraph of another style starts a paragraph of its own instead of joining
    // the text before the cursor.
    const bool breakFirst = keepStyle && here != container.paragraphs.front().style && position > 0
        && item.layoutDocument()->characterAt(position - 1) != QChar::ParagraphSeparator;

    bool first = true;
    for (const scene::TextContainer::StyledParagraph &paragraph : container.paragraphs) {
        // Breaks stand between paragraphs, not after them: three paragraphs give two breaks, or
        // three with breakFirst.
        if (!first || breakFirst)
            insertText(item, QStringLiteral("\n"));
        first = false;
        // Compared at m_cursorIndex rather than at position, because the insertions so far have
        // moved the cursor.
        if (keepStyle && item.paragraphStyleAt(m_cursorIndex) != paragraph.style)
            applyParagraphStyle(item, paragraph.style, true,
                                SceneTextItem::IndentHandling::IndentFromTabs);
        for (const scene::TextContainer::Run &run : paragraph.runs) {
            if (const auto *image = std::get_if<scene::TextContainer::StyledImage>(&run)) {
                pasteImageFragment(item, *image);
                continue;
            }
            const auto &text = std::get<scene::TextContainer::StyledText>(run);
            item.setCursorStyle(keepStyle ? text.styles : cursorStyle);
            insertText(item, text.text);
        }
    }
    // Pasted text carries no links: the container's link ranges are left out on purpose.
}

SceneClipboardText SceneParticipant::cutCopySelectedText(CopyOperation operation)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item || !hasSelection())
        return {};
    const int start = selectionStart();
    const int length = selectionEnd() - start;
    // Has to come before the removal, which takes these characters out of the item.
    SceneClipboardText content = item->extractClipboardContent(start, length);
    if (operation == CopyOperation::Cut)
        removeText(*item, start, length, 1);
    return content;
}
