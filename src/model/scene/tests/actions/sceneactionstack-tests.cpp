/*
 * Exercises the undo stack by itself, with actions that write to a journal instead of changing a
 * page. The journal shows which actions ran and in what order, while counters and recorders
 * connected to the stack's signals show what listeners are told. Pushing runs an action's redo at
 * once, so the journal's first entries come from the pushes and later checks skip them with mid().
 * The tests cover refusal, merging, clearing, signals and pushes made while another action runs.
 */
#include "actions/sceneaction-test-support.h"

#include "scene/actions/editlock.h"
#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneactionstack.h"

#include <functional>

namespace {

using actiontest::ActionSceneTest;
using actiontest::countChanges;
using actiontest::record;

// Writes "redo <name>" and "undo <name>" into a shared journal.
class JournalAction : public SceneAction
{
public:
    JournalAction(std::shared_ptr<QStringList> journal, QString name, bool accept = true)
        : m_journal(std::move(journal)), m_name(std::move(name)), m_accept(accept)
    { }

    // Returning false makes the stack drop the action before its redo runs.
    bool initialize(Scene &) override { return m_accept; }
    void redo(Scene &scene) override
    {
        m_journal->append(QStringLiteral("redo ") + m_name);
        // Runs after the journal entry, so a push made from this hook is journalled after the
        // outer action.
        if (onRedo)
            onRedo(scene);
    }
    void undo(Scene &) override { m_journal->append(QStringLiteral("undo ") + m_name); }
    // Asked of the newest action on the list when another is pushed; true means the new one is
    // absorbed and gets no step of its own.
    bool tryMerge(const SceneAction &) override { return absorbs; }

    std::function<void(Scene &)> onRedo;
    bool absorbs = false;

private:
    std::shared_ptr<QStringList> m_journal;
    QString m_name;
    bool m_accept;
};

class SceneActionStackTest : public ActionSceneTest
{
protected:
    std::shared_ptr<JournalAction> action(const QString &name, bool accept = true)
    {
        return std::make_shared<JournalAction>(journal, name, accept);
    }

    std::shared_ptr<QStringList> journal = std::make_shared<QStringList>();
};

TEST_F(SceneActionStackTest, RefusedPushesChangeNothing)
{
    struct Row
    {
        const char *name;
        bool author;
        bool readOnly;
        bool editLock;
        bool emptyAction;
    };
    const Row rows[] = {
        {"no author", false, false, false, false},
        {"read-only switch", true, true, false, false},
        {"edit lock", true, false, true, false},
        {"empty action", true, false, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a scene of its own, as the fixture's already has an author. The name
        // before :: is looked up among namespaces and types, so the fixture's member called scene
        // does not get in the way.
        Scene target {scene::makeSceneHelpers};
        if (row.author)
            target.setAuthor(actiontest::kLocalAuthor, false, false);
        SceneActionStack &targetStack = *target.actionStack();
        SceneActionStack::setReadOnly(row.readOnly);
        scene::editLock = row.editLock;
        const auto changed = countChanges(targetStack);
        const auto undoAvailable = record(targetStack, &SceneActionStack::undoAvailableChanged);
        EXPECT_FALSE(targetStack.push(row.emptyAction ? nullptr : action(row.name)));
        // Both switches outlive the row's scene. TearDown resets the read-only one alone, so the
        // edit lock has to be released here or later tests would be refused.
        SceneActionStack::setReadOnly(false);
        scene::editLock = false;
        EXPECT_EQ(targetStack.undoCount(), 0);
        EXPECT_TRUE(journal->isEmpty());
        // These refusals come before the scene is touched, unlike a failed initialize, which does
        // end its pristine state.
        EXPECT_TRUE(target.pristine());
        EXPECT_EQ(*changed, 0);
        EXPECT_EQ(undoAvailable->size(), 0);
    }
}

TEST_F(SceneActionStackTest, UndoAndRedoWorkWhileReadOnly)
{
    stack().push(action("a"));
    // Set after the push, which it would otherwise refuse.
    SceneActionStack::setReadOnly(true);
    stack().undo();
    stack().redo();
    EXPECT_EQ(*journal, (QStringList {"redo a", "undo a", "redo a"}));
}

TEST_F(SceneActionStackTest, RejectedInitializeDropsTheActionButTouchesTheScene)
{
    EXPECT_FALSE(stack().push(action("refused", false)));
    EXPECT_EQ(stack().undoCount(), 0);
    EXPECT_TRUE(journal->isEmpty());
    EXPECT_FALSE(scene->pristine());
    // A macro without actions is refused too.
    EXPECT_FALSE(stack().push(std::make_shared<SceneMacroAction>()));
}

TEST_F(SceneActionStackTest, PushAfterUndoDropsTheRedoList)
{
    const auto redoAvailable = record(stack(), &SceneActionStack::redoAvailableChanged);
    stack().push(action("a"));
    stack().push(action("b"));
    stack().undo();
    stack().push(action("c"));
    EXPECT_EQ(stack().redoCount(), 0);
    // Two values for four calls: undo reports true and the push of c reports false. The first two
    // pushes send nothing, as there was no redo list to drop.
    ASSERT_EQ(redoAvailable->size(), 2);
    EXPECT_TRUE(redoAvailable->at(0));
    EXPECT_FALSE(redoAvailable->at(1));
}

TEST_F(SceneActionStackTest, PushAndMergeBuildsOneStepWithoutAnAuthor)
{
    Scene anonymous {scene::makeSceneHelpers};
    SceneActionStack &anonymousStack = *anonymous.actionStack();
    // Unlike push, this works without an author. The first action stays as it is, the second wraps
    // both in a macro, and the third joins that same macro.
    anonymousStack.pushAndMerge(action("a"));
    EXPECT_EQ(anonymousStack.undoCount(), 1);
    EXPECT_EQ(dynamic_cast<SceneMacroAction *>(anonymousStack.lastAction().get()), nullptr);
    anonymousStack.pushAndMerge(action("b"));
    auto *macro = dynamic_cast<SceneMacroAction *>(anonymousStack.lastAction().get());
    ASSERT_NE(macro, nullptr);
    anonymousStack.pushAndMerge(action("c"));
    EXPECT_EQ(anonymousStack.lastAction().get(), macro);
    EXPECT_EQ(macro->actions().size(), 3);
    anonymousStack.undo();
    EXPECT_EQ(journal->mid(3), (QStringList {"undo c", "undo b", "undo a"}));
}

TEST_F(SceneActionStackTest, MergeFoldsTheNewestSteps)
{
    struct Row
    {
        int pushed;
        int count;
        int stepsAfter;
    };
    // Counts 0 and 1 leave the list alone. Otherwise the newest steps become one: three pushed and
    // two merged leave 3 - 2 + 1 = 2. A count above the list's size takes what there is, so 5
    // folds all three, and a lone action is still wrapped.
    for (const Row &row :
         {Row {3, 0, 3}, Row {3, 1, 3}, Row {3, 2, 2}, Row {3, 5, 1}, Row {1, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << row.pushed << " pushed, merge " << row.count);
        stack().clear();
        journal->clear();
        for (int i = 0; i < row.pushed; ++i)
            stack().push(action(QString::number(i)));
        // Connected after the pushes, so it counts what merge sends, which is nothing.
        const auto changed = countChanges(stack());
        stack().merge(row.count);
        EXPECT_EQ(stack().undoCount(), row.stepsAfter);
        EXPECT_EQ(*changed, 0);
        if (row.count >= 2) {
            EXPECT_NE(dynamic_cast<SceneMacroAction *>(stack().lastAction().get()), nullptr);
        }
    }
    // The last row: one action wrapped alone; the row before: all three in one step.
    stack().clear();
    journal->clear();
    for (const char *name : {"a", "b", "c"})
        stack().push(action(name));
    stack().merge(5);
    stack().undo();
    // Index 3 skips the three pushes. Merging ran no action again, or more entries would stand
    // before the undos, which go from newest to oldest.
    EXPECT_EQ(journal->mid(3), (QStringList {"undo c", "undo b", "undo a"}));
    stack().redo();
    EXPECT_EQ(journal->mid(6), (QStringList {"redo a", "redo b", "redo c"}));
}

TEST_F(SceneActionStackTest, ClearSignalsBothListsButNoChange)
{
    stack().push(action("a"));
    stack().push(action("b"));
    // Leaves one step on each list, so clearing has both to empty.
    stack().undo();
    const auto changed = countChanges(stack());
    const auto undoAvailable = record(stack(), &SceneActionStack::undoAvailableChanged);
    const auto redoAvailable = record(stack(), &SceneActionStack::redoAvailableChanged);
    stack().clear();
    EXPECT_EQ(*changed, 0);
    ASSERT_EQ(undoAvailable->size(), 1);
    EXPECT_FALSE(undoAvailable->at(0));
    ASSERT_EQ(redoAvailable->size(), 1);
    EXPECT_FALSE(redoAvailable->at(0));
}

TEST_F(SceneActionStackTest, AbsorbedPushKeepsTheListAndSignals)
{
    auto first = action("first");
    first->absorbs = true;
    stack().push(first);
    const auto changed = countChanges(stack());
    const auto undoAvailable = record(stack(), &SceneActionStack::undoAvailableChanged);
    EXPECT_TRUE(stack().push(action("second")));
    EXPECT_EQ(stack().undoCount(), 1);
    EXPECT_EQ(stack().lastAction(), first);
    // Absorbing still counts as a change, and undo availability is sent again although it was true
    // before.
    EXPECT_EQ(*changed, 1);
    EXPECT_EQ(undoAvailable->size(), 1);
}

TEST_F(SceneActionStackTest, UndoRedoRunningOnlyDuringUndoAndRedo)
{
    QList<bool> seen;
    auto probe = action("probe");
    probe->onRedo = [&](Scene &s) { seen.append(s.actionStack()->isUndoRedoRunning()); };
    stack().push(probe);
    stack().undo();
    stack().redo();
    // The push runs redo with the flag off, the stack's own redo with it on. The undo between adds
    // no value, since the hook is called from redo.
    EXPECT_EQ(seen, (QList<bool> {false, true}));
    EXPECT_FALSE(stack().isUndoRedoRunning());
}

TEST_F(SceneActionStackTest, PushFromInsideARedoLandsFirst)
{
    auto outer = action("outer");
    bool pushedInner = false;
    outer->onRedo = [&](Scene &s) {
        if (!pushedInner) {
            pushedInner = true;
            s.actionStack()->push(action("inner"));
        }
    };
    stack().push(outer);
    // The outer action joins the list after its redo has returned, so the inner one, pushed during
    // that redo, is already there. The order is inner, outer, and undo takes the outer first.
    ASSERT_EQ(stack().undoCount(), 2);
    EXPECT_EQ(stack().lastAction(), outer);
    stack().undo();
    EXPECT_EQ(journal->last(), QStringLiteral("undo outer"));
}

} // namespace
