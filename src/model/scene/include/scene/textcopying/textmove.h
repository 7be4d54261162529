#pragma once

// Dropping dragged text at another place of the same page text: the selected text moves
// with its highlights and the handwriting anchored in it, lands selected, and one undo
// brings everything back. Runs on the scene's worker thread.

#include <QString>

class Scene;

// position is the drop target in the text as it is before the move and may lie beyond its
// end; newParagraph 1 lands the text as a paragraph of its own. pageId travels with the
// moved content. False, changing nothing, without a text selection.
bool moveSelectedText(Scene *scene, const QString &pageId, int position, int newParagraph);
