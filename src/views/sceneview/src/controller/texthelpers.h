#pragma once

// The worker-side steps shared by the text operations, and the controller's local guesses
// of the input method's surrounding text, which the next cursor state from the worker
// replaces.

#include "scene/editing/sceneparticipant.h"
#include "scene/text/sceneclipboardtext.h"

#include <Qt>

class Scene;
class SceneTextItem;

namespace scenetext {

// Makes a hidden page text visible as an undo step of its own, before an edit of it.
void showRootText(Scene *scene);

// Removes the whole page text as one undo step; false without page text.
bool clearRootText(Scene *scene);

// The insertion of text at replacementStart from the cursor, replacing replacementLength
// characters (a selection goes first), with the cursor left relativeCursorPos after the
// replacement's start. The queries whose answers changed.
Qt::InputMethodQueries replaceInSurroundingText(SceneParticipant::TextCursorState &state,
                                                const QString &text, int replacementStart,
                                                int replacementLength, int relativeCursorPos);

// A key stroke: Backspace and Delete remove the grapheme before or after the cursor (or the
// selection), Enter inserts a line feed, any other key its text. Empty queries when the
// guess does not change (an empty text, nothing before or after the cursor).
Qt::InputMethodQueries keyStrokeInSurroundingText(SceneParticipant::TextCursorState &state,
                                                  const QString &text, int key);

// How many characters a paste of content inserts: paragraphs count one separator between
// them and an inline object one character.
qsizetype pastedLength(const SceneClipboardText &content, bool matchStyle);

// Where text goes in: the cursor, or the start of the selection, which is removed first.
int textInsertionIndex(SceneParticipant &participant, const SceneTextItem &text);

// The scale that fits a width into the available one, never above 1.
double fitScale(double width, double available);
double rootTextWidthOrDefault(const Scene *scene);

} // namespace scenetext
