/*
 * Runs a list of scene actions as one undoable step. initialize goes through the children without
 * redoing any, so a child is checked against a scene its siblings have not changed yet, and it
 * stops at the first refusal. redo applies the children in order.
 */
#include "scene/actions/sceneaction.h"

#include "actions/scenetextaction-log.h"

#include "shared/log.h"

bool SceneMacroAction::initialize(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "macro::initialize, {} actions", m_actions.size());
    if (m_actions.isEmpty())
        return false;
    for (const SceneActionPtr &action : std::as_const(m_actions)) {
        if (!action->initialize(scene))
            return false;
    }
    return true;
}

void SceneMacroAction::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "macro::redo, {} actions", m_actions.size());
    for (const SceneActionPtr &action : std::as_const(m_actions))
        action->redo(scene);
    LOG_DEBUG(lcSceneAction, " -> completed macro::redo, {} actions", m_actions.size());
}

void SceneMacroAction::undo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "macro::undo, {} actions", m_actions.size());
    // Backwards, since a later child may build on what an earlier one did.
    for (auto it = m_actions.crbegin(); it != m_actions.crend(); ++it)
        (*it)->undo(scene);
    LOG_DEBUG(lcSceneAction, " -> completed macro::undo, {} actions", m_actions.size());
}

bool SceneMacroAction::tryMerge(const SceneAction &other)
{
    // Only the last child may take in a new edit; an earlier one would apply it ahead of its
    // successors.
    return !m_actions.isEmpty() && m_actions.back()->tryMerge(other);
}
