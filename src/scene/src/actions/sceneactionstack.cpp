/*
 * Runs editing actions against a scene and keeps them on an undo and a redo stack. An action is
 * applied first and kept afterwards; one that is rejected leaves both stacks as they were. A
 * successful push empties the redo stack, since its entries followed a state that has been left.
 */
#include "scene/sceneactionstack.h"

#include "actions/scenetextaction-log.h"

#include "scene/scene.h"

#include "shared/log.h"

void SceneActionStack::push(SceneActionPtr action)
{
    if (!action || !m_scene)
        return;
    if (m_scene->authorUuid().isNull()) {
        LOG_WARNING(lcSceneAction, "-> abort action, crdt requires valid author Id");
        return;
    }
    if (!action->initialize(*m_scene)) {
        LOG_WARNING(lcSceneAction, "-> initialize failed, action rejected");
        return;
    }
    action->redo(*m_scene);
    m_scene->setPristine(false);
    // The action has already run by now, so after a merge the previous entry alone must be able to
    // undo both.
    if (!m_undo.empty() && m_undo.back()->tryMerge(*action))
        LOG_DEBUG(lcSceneAction, "-> action combined into previous");
    else
        m_undo.push_back(std::move(action));
    m_redo.clear();
}

void SceneActionStack::undo()
{
    if (m_undo.empty() || !m_scene)
        return;
    m_undo.back()->undo(*m_scene);
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
}

void SceneActionStack::redo()
{
    if (m_redo.empty() || !m_scene)
        return;
    m_redo.back()->redo(*m_scene);
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
}
