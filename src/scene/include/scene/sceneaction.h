#pragma once

// One undoable edit of a scene. The action stack calls initialize once, then redo, then
// offers the new action to the previous one through tryMerge; user undo and redo call undo
// and redo again, all on the document's worker thread.

#include <memory>

class Scene;

class SceneAction
{
public:
    SceneAction() = default;
    virtual ~SceneAction() = default;
    SceneAction(const SceneAction &) = delete;
    SceneAction &operator=(const SceneAction &) = delete;

    // False drops the action before it ever ran.
    virtual bool initialize(Scene &) { return true; }
    virtual void redo(Scene &scene) = 0;
    virtual void undo(Scene &scene) = 0;
    // Called on the previous action with the one just redone; true when this action now
    // covers both edits and the other one can go.
    virtual bool tryMerge(const SceneAction &) { return false; }
};

using SceneActionPtr = std::shared_ptr<SceneAction>;
