#pragma once

// One undoable edit of a scene. The action stack calls initialize once, then redo, then
// offers the new action to the previous one through tryMerge; user undo and redo call undo
// and redo again, all on the document's worker thread.

#include <QList>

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

// An action whose undo is its redo: it holds the value its next run applies and swaps it
// with the scene's on every run.
class SymmetricSceneAction : public SceneAction
{
public:
    void undo(Scene &scene) override { redo(scene); }
};

// Several actions as one undo step: redone first to last, undone last to first. The members
// are shared with whoever made them.
class SceneMacroAction : public SceneAction
{
public:
    SceneMacroAction() = default;
    explicit SceneMacroAction(QList<SceneActionPtr> actions) : m_actions(std::move(actions)) { }

    void addAction(SceneActionPtr action) { m_actions.append(std::move(action)); }
    const QList<SceneActionPtr> &actions() const { return m_actions; }

    // An empty macro is refused; otherwise every member is asked, up to the first refusal.
    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;
    // The newest member answers, so a macro on top of the stack still absorbs typing.
    bool tryMerge(const SceneAction &other) override;

private:
    QList<SceneActionPtr> m_actions;
};
