// The character and paragraph format actions made for the item, defined beside the actions
// that the text area is below.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "actions/scenetextaction-format.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/model/scene.h"

#include "shared/log.h"

namespace {

SceneTextAction::CursorMode formatCursorMode(int mode)
{
    return static_cast<SceneTextAction::CursorMode>(mode);
}

} // namespace

std::shared_ptr<SceneTextRangeFormatAction>
SceneTextItem::makeRangeFormatAction(int position, int length, scene::CharacterStyle::Type style,
                                     RangeOperation operation, int mode)
{
    return std::make_shared<SceneTextRangeFormatAction>(this, position, length, style, operation,
                                                        formatCursorMode(mode));
}

std::shared_ptr<SceneTextRangeFormatPayloadAction> SceneTextItem::makeRangeFormatPayloadAction(
    int position, int length, scene::CharacterStyle::Type style, const QString &payload, int mode)
{
    return std::make_shared<SceneTextRangeFormatPayloadAction>(this, position, length, style,
                                                               payload, formatCursorMode(mode));
}

std::shared_ptr<SceneTextRangeFormatPayloadRemoveAction>
SceneTextItem::makeRangeFormatPayloadRemoveAction(int position, int length,
                                                  scene::CharacterStyle::Type style)
{
    return std::make_shared<SceneTextRangeFormatPayloadRemoveAction>(this, position, length, style);
}

std::shared_ptr<SceneTextParagraphFormatAction>
SceneTextItem::makeParagraphFormatAction(int position, const scene::ParagraphStyle &style, int mode,
                                         IndentHandling handling)
{
    return std::make_shared<SceneTextParagraphFormatAction>(
        this, position, 0, style.textProperties(), formatCursorMode(mode), handling);
}

std::shared_ptr<SceneTextParagraphFormatAction> SceneTextItem::makeParagraphFormatAction(
    int position, int length, const scene::ParagraphStyle &style, IndentHandling handling)
{
    return std::make_shared<SceneTextParagraphFormatAction>(
        this, position, length, style.textProperties(), SceneTextAction::SelectRange, handling);
}

std::shared_ptr<SceneTextParagraphIndentAction>
SceneTextItem::makeParagraphIndentAction(int direction, int position)
{
    return std::make_shared<SceneTextParagraphIndentAction>(this, direction, position, 0);
}

std::shared_ptr<SceneTextParagraphIndentAction>
SceneTextItem::makeParagraphIndentAction(int direction, int position, int length)
{
    return std::make_shared<SceneTextParagraphIndentAction>(this, direction, position, length);
}

void SceneTextItem::setParagraphType(int position, const scene::ParagraphStyle &style)
{
    Scene *page = scene();
    if (!page) {
        LOG_WARNING(lcSceneTextItem, "paragraph type without a scene: nothing done");
        return;
    }
    const auto action = makeParagraphFormatAction(position, style, SceneTextAction::LeaveCursor,
                                                  IndentHandling::KeepListIndent);
    if (action->initialize(*page))
        action->redo(*page);
}
