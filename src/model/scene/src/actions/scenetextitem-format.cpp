// The character and paragraph format actions made for a text item, beside the actions.

#include "scene/actions/scenetextedits.h"

#include "text/scenetextitem-log.h"

#include "actions/scenetextaction-format.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/model/scene.h"

#include "shared/log.h"

namespace {

// The cast is unchecked, so mode must hold the value of a CursorMode enumerator.
// setParagraphType() below passes one as a plain int.
SceneTextAction::CursorMode formatCursorMode(int mode)
{
    return static_cast<SceneTextAction::CursorMode>(mode);
}

} // namespace

// Only builds the action. Nothing in the text changes until the caller has it initialized and
// redone, and the action keeps a pointer to the item, which must outlive it.
std::shared_ptr<SceneTextRangeFormatAction>
makeRangeFormatAction(SceneTextItem &text, int position, int length,
                      scene::CharacterStyle::Type style, SceneTextItem::RangeOperation operation,
                      int mode)
{
    return std::make_shared<SceneTextRangeFormatAction>(&text, position, length, style, operation,
                                                        formatCursorMode(mode));
}

std::shared_ptr<SceneTextRangeFormatPayloadAction>
makeRangeFormatPayloadAction(SceneTextItem &text, int position, int length,
                             scene::CharacterStyle::Type style, const QString &payload, int mode)
{
    return std::make_shared<SceneTextRangeFormatPayloadAction>(&text, position, length, style,
                                                               payload, formatCursorMode(mode));
}

// No cursor mode is passed here, unlike in the two factories above, so the action's own
// constructor settles it.
std::shared_ptr<SceneTextRangeFormatPayloadRemoveAction>
makeRangeFormatPayloadRemoveAction(SceneTextItem &text, int position, int length,
                                   scene::CharacterStyle::Type style)
{
    return std::make_shared<SceneTextRangeFormatPayloadRemoveAction>(&text, position, length,
                                                                     style);
}

// Length 0 marks a single position instead of a range. This overload is told apart from the next
// by its third argument, a style here and a length there.
std::shared_ptr<SceneTextParagraphFormatAction>
makeParagraphFormatAction(SceneTextItem &text, int position, const scene::ParagraphStyle &style,
                          int mode, SceneTextItem::IndentHandling handling)
{
    return std::make_shared<SceneTextParagraphFormatAction>(
        &text, position, 0, style.textProperties(), formatCursorMode(mode), handling);
}

// The mode is fixed to SelectRange, in which restoreCursor() selects from the first to the last id
// instead of placing a caret.
std::shared_ptr<SceneTextParagraphFormatAction>
makeParagraphFormatAction(SceneTextItem &text, int position, int length,
                          const scene::ParagraphStyle &style,
                          SceneTextItem::IndentHandling handling)
{
    return std::make_shared<SceneTextParagraphFormatAction>(
        &text, position, length, style.textProperties(), SceneTextAction::SelectRange, handling);
}

// Passes length 0, as the single-position paragraph format does.
std::shared_ptr<SceneTextParagraphIndentAction>
makeParagraphIndentAction(SceneTextItem &text, int direction, int position)
{
    return std::make_shared<SceneTextParagraphIndentAction>(&text, direction, position, 0);
}

// Direction comes before position and all three are ints, so swapped arguments would still
// compile.
std::shared_ptr<SceneTextParagraphIndentAction>
makeParagraphIndentAction(SceneTextItem &text, int direction, int position, int length)
{
    return std::make_shared<SceneTextParagraphIndentAction>(&text, direction, position, length);
}

// Applies the style at once. The action is dropped when the function returns, so no undo step
// remains from it.
void setParagraphType(SceneTextItem &text, int position, const scene::ParagraphStyle &style)
{
    Scene *page = text.scene();
    if (!page) {
        LOG_WARNING(lcSceneTextItem, "paragraph type without a scene: nothing done");
        return;
    }
    // LeaveCursor makes restoreCursor() return before it reaches the front end, so the user's
    // caret and selection are not moved by this change.
    const auto action
        = makeParagraphFormatAction(text, position, style, SceneTextAction::LeaveCursor,
                                    SceneTextItem::IndentHandling::KeepListIndent);
    // An action that refuses to initialize must not be redone, so the text then stays as it was.
    if (action->initialize(*page))
        action->redo(*page);
}
