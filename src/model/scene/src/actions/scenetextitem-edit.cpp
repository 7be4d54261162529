// Edits of the page text: the text actions made for the item and the edits run at once
// without an undo step. They build on the actions, which build on the text item.

#include "scene/actions/scenetextedits.h"

#include "text/scenetextitem-log.h"

#include "scene/actions/scenetextaction.h"
#include "scene/model/scene.h"

#include "shared/log.h"

#include <algorithm>

std::shared_ptr<SceneTextInsertAction>
makeInsertAction(SceneTextItem &text, int position, const QString &inserted,
                 std::optional<scene::CharacterStyle::Types> styles)
{
    std::optional<crdt::FormatState> state;
    if (styles) {
        state.emplace();
        state->bold = styles->testFlag(scene::CharacterStyle::Bold) ? 1 : 0;
        state->italic = styles->testFlag(scene::CharacterStyle::Italic) ? 1 : 0;
    }
    // The action stores the text cleaned.
    return std::make_shared<SceneTextInsertAction>(&text, position, inserted, state);
}

std::shared_ptr<SceneInlineImageInsertAction>
makeInlineImageInsertAction(SceneTextItem &text, int position, const QString &imageName,
                            std::optional<QRect> imageRect)
{
    return std::make_shared<SceneInlineImageInsertAction>(&text, position, imageName, imageRect);
}

std::shared_ptr<SceneTextRemoveAction> makeRemoveAction(SceneTextItem &text, int position,
                                                        int length, int mode)
{
    return std::make_shared<SceneTextRemoveAction>(
        &text, position, length, static_cast<SceneTextAction::CursorMode>(mode), false);
}

std::shared_ptr<SceneTextRemoveCharAction> makeRemoveCharAction(SceneTextItem &text, int position,
                                                                bool forward, int length)
{
    return std::make_shared<SceneTextRemoveCharAction>(&text, position, forward, length);
}

std::shared_ptr<SceneTextInsertAction> takePendingNewlines(SceneTextItem &text)
{
    const SceneTextItem::TakenPendingLines taken = text.takePendingLines();
    if (taken.count == 0)
        return nullptr;
    return std::make_shared<SceneTextInsertAction>(&text, taken.position,
                                                   QString(taken.count, QLatin1Char('\n')));
}

namespace {

// Runs an action once on the scene, as pushing it would, but leaves no undo step.
void runTextActionDirectly(Scene *scene, SceneAction &action)
{
    if (!scene) {
        LOG_WARNING(lcSceneTextItem, "text edit without a scene: nothing done");
        return;
    }
    if (action.initialize(*scene))
        action.redo(*scene);
}

} // namespace

void insertText(SceneTextItem &text, int position, const QString &inserted)
{
    if (inserted.isEmpty())
        return;
    runTextActionDirectly(text.scene(), *makeInsertAction(text, position, inserted));
}

void removeText(SceneTextItem &text, int position, int length)
{
    if (length <= 0)
        return;
    runTextActionDirectly(text.scene(),
                          *makeRemoveAction(text, position, length, SceneTextAction::LeaveCursor));
}
