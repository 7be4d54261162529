// The text clipboard, forwarded to its collaborator; a paste's report reaches textPasted only
// while the controller lives, since the page may be released before the job runs.

#include "sceneview/scenecontroller.h"

#include "textclipboard.h"

// The selection is not passed along, so the worker side finds out for itself what is selected when
// it runs.
void SceneController::copySelectedText()
{
    m_clipboard->copySelectedText();
}

void SceneController::cutSelectedText()
{
    m_clipboard->cutSelectedText();
}

void SceneController::pasteText(const SceneClipboardText &content, PasteMode pasteMode,
                                MergeActionMode mergeAction)
{
    // The report lambda may outlive this object, so it holds a weak reference: a waiting paste
    // neither keeps the controller alive nor calls into a destroyed one.
    const std::weak_ptr<SceneController> controller = weak_from_this();
    m_clipboard->pasteText(content, pasteMode == PasteMode::MatchStyle,
                           mergeAction == MergeActionMode::MergeWithPreviousAction,
                           [controller](int insertPos, qsizetype length) {
                               if (const std::shared_ptr<SceneController> alive = controller.lock())
                                   Q_EMIT alive->textPasted(insertPos, length);
                           });
}

void SceneController::pasteClipboardContent(const SceneClipboardText &content, PasteMode pasteMode,
                                            MergeActionMode mergeAction)
{
    // Rich paragraphs count as text even when the plain text is empty. An image is pasted only
    // when both are empty; content with an image and the text "abc" pastes just "abc".
    const bool hasText = !content.text.isEmpty() || !content.container.paragraphs.empty();
    if (!content.image.isNull() && !hasText) {
        insertImageAsSceneItem(content.image);
        return;
    }
    // The image is cleared on a copy, since content is const and may be used again by the caller.
    SceneClipboardText textOnly = content;
    textOnly.image = QImage();
    pasteText(textOnly, pasteMode, mergeAction);
}

bool SceneController::shouldPasteClipboardContentInTextMode(const SceneClipboardText &content) const
{
    // This is the same test as hasText in pasteClipboardContent, so keep the two in step. An image
    // alone gives false here.
    return !content.text.isEmpty() || !content.container.paragraphs.empty();
}
