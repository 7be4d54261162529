#pragma once

// The undo stack of a scene. The scene creates it and empties it when the scene is reset;
// the edit actions that go on it, and pushing them, arrive with the scene actions.

class Scene;

class SceneActionStack
{
public:
    explicit SceneActionStack(Scene *scene) : m_scene(scene) { }
    SceneActionStack(const SceneActionStack &) = delete;
    SceneActionStack &operator=(const SceneActionStack &) = delete;

    Scene *scene() const { return m_scene; }
    // Drops every undo and redo action.
    void clear() { }

private:
    Scene *m_scene;
};
