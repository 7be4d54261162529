/*
 * Runs scene actions and keeps them on an undo and a redo list, with the newest at the back of
 * each. A new action is first asked to initialize itself, then carried out, and then either
 * absorbed by the newest undo step or appended as its own. undo and redo move one action at a time
 * between the lists. Each newly accepted action empties the redo list, because those steps were
 * recorded against a state that has since changed.
 */
#include "scene/actions/sceneactionstack.h"

#include "actions/scenetextaction-log.h"

#include "scene/actions/editlock.h"
#include "scene/model/scene.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <algorithm>
#include <atomic>

namespace {

// One flag for the whole process, shared by all stacks. Relaxed access is enough because the flag
// guards no other data; a change of it orders nothing else between threads.
std::atomic<bool> sceneReadOnly {false};

} // namespace

void SceneActionStack::setReadOnly(bool readOnly)
{
    sceneReadOnly.store(readOnly, std::memory_order_relaxed);
}

bool SceneActionStack::isReadOnly()
{
    return sceneReadOnly.load(std::memory_order_relaxed);
}

bool SceneActionStack::push(SceneActionPtr action)
{
    PESTD_ASSERT(m_scene != nullptr, "an action stack needs its scene");
    if (m_scene->authorUuid().isNull()) {
        LOG_WARNING(lcSceneAction, " -> abort action, crdt requires valid author Id");
        return false;
    }
    if (isReadOnly() || scene::editLock.load(std::memory_order_relaxed)) {
        LOG_WARNING(lcSceneAction, " -> abort action, scene is in read only");
        return false;
    }
    if (!action) {
        LOG_WARNING(lcSceneAction, " -> empty action, not pushing!");
        return false;
    }
    m_scene->setPristine(false);
    LOG_DEBUG(lcSceneAction, "stack::push");
    // initialize may look up its targets and record what undo needs while the scene is still
    // unchanged. An action that refuses here never reaches a list.
    if (!action->initialize(*m_scene)) {
        LOG_DEBUG(lcSceneAction, " -> initialize failed, action rejected");
        return false;
    }
    // A listener may push from inside this redo; its action lands first and is then asked
    // to take this one over, exactly as if it had been pushed before.
    action->redo(*m_scene);
    // The effect is already in the scene at this point, so merging concerns the record alone: the
    // previous action takes over the undoing of this one, and one undo reverts both.
    if (!m_undo.empty() && m_undo.back()->tryMerge(*action))
        LOG_DEBUG(lcSceneAction, " -> action combined into previous");
    else
        m_undo.push_back(std::move(action));
    dropRedo();
    if (m_undo.size() == 1)
        Q_EMIT undoAvailableChanged(true);
    Q_EMIT changed();
    return true;
}

// Carries the action out and folds it into the newest undo step, so that one undo takes back both.
void SceneActionStack::pushAndMerge(SceneActionPtr action)
{
    PESTD_ASSERT(m_scene != nullptr && action != nullptr, "pushAndMerge needs a scene and action");
    LOG_DEBUG(lcSceneAction, "stack::pushAndMerge");
    if (!action->initialize(*m_scene)) {
        LOG_DEBUG(lcSceneAction, " -> initialize failed, action rejected");
        return;
    }
    const bool wasEmpty = m_undo.empty();
    action->redo(*m_scene);
    if (m_undo.empty()) {
        m_undo.push_back(std::move(action));
    } else if (auto *macro = dynamic_cast<SceneMacroAction *>(m_undo.back().get())) {
        macro->addAction(std::move(action));
    } else {
        auto step = std::make_shared<SceneMacroAction>();
        step->addAction(std::move(m_undo.back()));
        step->addAction(std::move(action));
        m_undo.back() = std::move(step);
    }
    dropRedo();
    if (wasEmpty)
        Q_EMIT undoAvailableChanged(true);
    Q_EMIT changed();
}

void SceneActionStack::merge(int count)
{
    LOG_DEBUG(lcSceneAction, "stack::merge count={}", count);
    if (count <= 1 || m_undo.empty())
        return;
    const auto n = static_cast<std::ptrdiff_t>(m_undo.size());
    // A count larger than the list takes in all of it. With five steps and a count of 3, start is
    // 2, the steps at 2 to 4 become members in their order, and the list shrinks to three entries,
    // the last being the macro. The members are copied out before the resize drops them.
    const std::ptrdiff_t start = std::max<std::ptrdiff_t>(0, n - count);
    QList<SceneActionPtr> members(m_undo.begin() + start, m_undo.end());
    m_undo.resize(static_cast<std::size_t>(start) + 1);
    m_undo[static_cast<std::size_t>(start)]
        = std::make_shared<SceneMacroAction>(std::move(members));
}

void SceneActionStack::undo()
{
    if (m_undo.empty()) {
        LOG_WARNING(lcSceneAction, "stack::undo, not available!");
        return;
    }
    LOG_DEBUG(lcSceneAction, "stack::undo");
    // The action leaves its list before it runs and joins the other one afterwards, so while it
    // runs it is on neither. The running flag is down again before the signals go out.
    SceneActionPtr action = std::move(m_undo.back());
    m_undo.pop_back();
    m_undoRedoRunning = true;
    action->undo(*m_scene);
    m_undoRedoRunning = false;
    m_redo.push_back(std::move(action));
    if (m_redo.size() == 1)
        Q_EMIT redoAvailableChanged(true);
    if (m_undo.empty())
        Q_EMIT undoAvailableChanged(false);
    Q_EMIT changed();
}

void SceneActionStack::redo()
{
    if (m_redo.empty()) {
        LOG_WARNING(lcSceneAction, "stack::redo, not available!");
        return;
    }
    LOG_DEBUG(lcSceneAction, "stack::redo");
    SceneActionPtr action = std::move(m_redo.back());
    m_redo.pop_back();
    m_undoRedoRunning = true;
    action->redo(*m_scene);
    m_undoRedoRunning = false;
    m_undo.push_back(std::move(action));
    if (m_redo.empty())
        Q_EMIT redoAvailableChanged(false);
    if (m_undo.size() == 1)
        Q_EMIT undoAvailableChanged(true);
    Q_EMIT changed();
}

// Forgets the history without undoing anything; the scene keeps its content. Availability is
// signalled just for a list that held something.
void SceneActionStack::clear()
{
    LOG_DEBUG(lcSceneAction, "stack::clear");
    if (!m_undo.empty()) {
        m_undo.clear();
        Q_EMIT undoAvailableChanged(false);
    }
    dropRedo();
}

void SceneActionStack::dropRedo()
{
    if (m_redo.empty())
        return;
    m_redo.clear();
    Q_EMIT redoAvailableChanged(false);
}
