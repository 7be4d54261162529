#pragma once

// The edits of the page text that build on the actions: the undoable ones, made for a text
// item for the caller to push on the scene's action stack, and those run at once on the
// item's scene, which leave no undo step (none without a scene).

#include "scene/text/scenetextitem.h"

#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class SceneInlineImageInsertAction;
class SceneTextInsertAction;
class SceneTextParagraphFormatAction;
class SceneTextParagraphIndentAction;
class SceneTextRangeFormatAction;
class SceneTextRangeFormatPayloadAction;
class SceneTextRangeFormatPayloadRemoveAction;
class SceneTextRemoveAction;
class SceneTextRemoveCharAction;

// The format state of the flags (bold and italic; a link is not carried) when given.
std::shared_ptr<SceneTextInsertAction>
makeInsertAction(SceneTextItem &text, int position, const QString &inserted,
                 std::optional<scene::CharacterStyle::Types> styles = std::nullopt);
std::shared_ptr<SceneInlineImageInsertAction>
makeInlineImageInsertAction(SceneTextItem &text, int position, const QString &imageName,
                            std::optional<QRect> imageRect = std::nullopt);
std::shared_ptr<SceneTextRemoveAction> makeRemoveAction(SceneTextItem &text, int position,
                                                        int length, int mode);
// forward: Delete, else Backspace.
std::shared_ptr<SceneTextRemoveCharAction> makeRemoveCharAction(SceneTextItem &text, int position,
                                                                bool forward, int length = 1);
// The pending lines below the text as line feeds inserted at the cursor, which no longer
// stands on pending lines; null without pending lines.
std::shared_ptr<SceneTextInsertAction> takePendingNewlines(SceneTextItem &text);

// --- undoable character and paragraph formats; mode is a SceneTextAction::CursorMode.
std::shared_ptr<SceneTextRangeFormatAction>
makeRangeFormatAction(SceneTextItem &text, int position, int length,
                      scene::CharacterStyle::Type style, SceneTextItem::RangeOperation operation,
                      int mode);
// A style that carries a payload, such as a link and its target.
std::shared_ptr<SceneTextRangeFormatPayloadAction>
makeRangeFormatPayloadAction(SceneTextItem &text, int position, int length,
                             scene::CharacterStyle::Type style, const QString &payload, int mode);
std::shared_ptr<SceneTextRangeFormatPayloadRemoveAction>
makeRangeFormatPayloadRemoveAction(SceneTextItem &text, int position, int length,
                                   scene::CharacterStyle::Type style);
// The paragraph at position.
std::shared_ptr<SceneTextParagraphFormatAction>
makeParagraphFormatAction(SceneTextItem &text, int position, const scene::ParagraphStyle &style,
                          int mode, SceneTextItem::IndentHandling handling);
// Every paragraph of the range, which ends up selected.
std::shared_ptr<SceneTextParagraphFormatAction>
makeParagraphFormatAction(SceneTextItem &text, int position, int length,
                          const scene::ParagraphStyle &style,
                          SceneTextItem::IndentHandling handling);
// direction 1 indents, anything else unindents.
std::shared_ptr<SceneTextParagraphIndentAction>
makeParagraphIndentAction(SceneTextItem &text, int direction, int position);
std::shared_ptr<SceneTextParagraphIndentAction>
makeParagraphIndentAction(SceneTextItem &text, int direction, int position, int length);

// --- run at once
// Styles the paragraph at position, leaving the cursor where it is.
void setParagraphType(SceneTextItem &text, int position, const scene::ParagraphStyle &style);
void insertText(SceneTextItem &text, int position, const QString &inserted);
void removeText(SceneTextItem &text, int position, int length);
