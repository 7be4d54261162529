#pragma once

// The undo stack of a scene. The scene creates it and empties it when the scene is reset.
// Pushing runs an action for the first time and folds it into the previous one where that
// action accepts it; several pushes can afterwards be folded into one undo step.
//
// Used on the scene's worker thread only. Listeners there (the checkbox manager) run inside
// the operation that emits and may push again; isUndoRedoRunning tells them an undo or redo
// from a first application.

#include "scene/actions/sceneaction.h"

#include <QObject>

#include <vector>

class Scene;

class SceneActionStack : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool undoAvailable READ undoAvailable NOTIFY undoAvailableChanged)
    Q_PROPERTY(bool redoAvailable READ redoAvailable NOTIFY redoAvailableChanged)

public:
    explicit SceneActionStack(Scene *scene) : m_scene(scene) { }
    SceneActionStack(const SceneActionStack &) = delete;
    SceneActionStack &operator=(const SceneActionStack &) = delete;

    Scene *scene() const { return m_scene; }

    // Refused, with a warning and no change at all, while the scene has no local author
    // (replicated edits need the author's ids), while the process is read-only or edits
    // are locked, and for an empty pointer. An action whose initialize refuses is dropped.
    // True when the action was applied (kept, or taken over by the previous one).
    bool push(SceneActionPtr action);
    // Runs the action and makes it part of the newest undo step; not subject to the
    // author and read-only refusals.
    void pushAndMerge(SceneActionPtr action);
    // Folds the newest count steps into one; nothing for a count below 2.
    void merge(int count);
    void undo();
    void redo();
    // Drops every undo and redo step.
    void clear();

    SceneActionPtr lastAction() const { return m_undo.empty() ? nullptr : m_undo.back(); }
    int undoCount() const { return static_cast<int>(m_undo.size()); }
    int redoCount() const { return static_cast<int>(m_redo.size()); }
    bool undoAvailable() const { return !m_undo.empty(); }
    bool redoAvailable() const { return !m_redo.empty(); }
    bool canUndo() const { return undoAvailable(); }
    bool isUndoRedoRunning() const { return m_undoRedoRunning; }

    // The read-only switch of every scene of the process, off at start.
    static void setReadOnly(bool readOnly);
    static bool isReadOnly();

Q_SIGNALS:
    void undoAvailableChanged(bool available);
    void redoAvailableChanged(bool available);
    // After every successful push, pushAndMerge, undo and redo.
    void changed();

private:
    void dropRedo();

    Scene *m_scene;
    std::vector<SceneActionPtr> m_undo;
    std::vector<SceneActionPtr> m_redo;
    bool m_undoRedoRunning = false;
};
