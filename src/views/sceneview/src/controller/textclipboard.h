#pragma once

// Copy, cut and paste of page text with the handwriting anchored to it and the highlights
// over it. A copy reaches the clipboard through the scene's textCopied signal; a paste
// reports where its text went through the callback it is given.

#include "scene/editing/sceneparticipant.h"
#include "scene/text/sceneclipboardtext.h"

#include <QtGlobal>

#include <functional>

class ScenePoster;

class TextClipboard
{
public:
    explicit TextClipboard(const ScenePoster &poster);

    void copySelectedText();
    void cutSelectedText();
    // Runs on the worker thread with the paste's position and length; it must hold what it
    // reports to only weakly, since the page may be released before the job runs.
    using PastedCallback = std::function<void(int insertPos, qsizetype length)>;
    // matchStyle takes the text alone, in the style at the cursor; mergeWithPrevious joins
    // the paste's undo steps to the step before them.
    void pasteText(const SceneClipboardText &content, bool matchStyle, bool mergeWithPrevious,
                   PastedCallback pasted);

private:
    void cutCopySelectedText(SceneParticipant::CopyOperation operation);

    const ScenePoster &m_poster;
};
