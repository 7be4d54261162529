#pragma once

// The undo stack of a scene. The scene creates it and empties it when the scene is reset.
// Pushing runs an action for the first time and folds it into the previous one where that
// action accepts it.

#include "scene/sceneaction.h"

#include <vector>

class Scene;

class SceneActionStack
{
public:
    explicit SceneActionStack(Scene *scene) : m_scene(scene) { }
    SceneActionStack(const SceneActionStack &) = delete;
    SceneActionStack &operator=(const SceneActionStack &) = delete;

    Scene *scene() const { return m_scene; }
    // Drops every undo and redo action.
    void clear()
    {
        m_undo.clear();
        m_redo.clear();
    }

    // Refused while the scene has no local author: replicated edits need the author's ids.
    void push(SceneActionPtr action);
    void undo();
    void redo();
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    int undoCount() const { return static_cast<int>(m_undo.size()); }
    int redoCount() const { return static_cast<int>(m_redo.size()); }

private:
    Scene *m_scene;
    std::vector<SceneActionPtr> m_undo;
    std::vector<SceneActionPtr> m_redo;
};
