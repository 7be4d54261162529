#pragma once

// The text-editing front end of a scene (typing, keys, paste, composition, styles). The
// scene creates it after its records and tree; its operations arrive with the text editing
// front end.

class Scene;

class SceneParticipant
{
public:
    explicit SceneParticipant(Scene *scene) : m_scene(scene) { }
    SceneParticipant(const SceneParticipant &) = delete;
    SceneParticipant &operator=(const SceneParticipant &) = delete;

    Scene *scene() const { return m_scene; }

private:
    Scene *m_scene;
};
