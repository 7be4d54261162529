// The navigator's entry clipboard: copy, cut and move take the selected ids with the folder
// they came from; pasting clones or moves them through the library controller, and what the
// clipboard holds afterwards decides what the next paste does.

#include "libraryview/libraryview-registration.h"

#include "testsupport/qml-window.h"
#include "testsupport/qstring-print.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The calls property records what the controller is asked to do, as strings such as "clone d1 B"
// or "move d1,d2 B". Both calls and the selection's ids are replaced by a new array on each
// change: a var property notifies its bindings on assignment, not when the array it holds is
// altered in place.
QByteArray selectionQml()
{
    return R"(
import QtQuick
import client.navigator

NavigatorSelection {
    property var calls: []
    documentSelection: QtObject {
        property var ids: []
        function add(id) { ids = ids.concat([id]) }
        function replace(list) { ids = list.slice() }
        function remove(id) { ids = ids.filter(x => x !== id) }
        function toggle(id) { if (ids.indexOf(id) >= 0) remove(id); else add(id) }
        function clear() { ids = [] }
        function isSelected(id) { return ids.indexOf(id) >= 0 }
    }
    controller: QtObject {
        function cloneEntry(id, target) { calls = calls.concat(["clone " + id + " " + target]) }
        function moveEntries(ids, target) { calls = calls.concat(["move " + ids.join(",") + " " + target]) }
    }
}
)";
}

class NavigatorSelectionClipboard : public testing::Test
{
protected:
    // The types must be registered and the import path set before the component is compiled, as
    // the QML imports client.navigator. A failed ASSERT here keeps the test body from running with
    // a null selection.
    void SetUp() override
    {
        registerLibraryViewQmlTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(selectionQml(), QUrl(QStringLiteral("qrc:/selection-test.qml")));
        selection.reset(component.create());
        ASSERT_TRUE(selection) << component.errorString().toStdString();
    }
    // The object goes before the warnings are taken, so those raised by its destruction count too.
    // The list must match exactly; it is empty unless a test fills unexpectedWarnings.
    void TearDown() override
    {
        selection.reset();
        EXPECT_EQ(warnings.take(), unexpectedWarnings);
    }

    // QML functions without typed parameters take QVariant, so the list is passed as one; a
    // QStringList argument would not match the signature.
    void select(const QStringList &ids)
    {
        QMetaObject::invokeMethod(selection.get(), "replace", Q_ARG(QVariant, ids));
    }
    void call(const char *method) { QMetaObject::invokeMethod(selection.get(), method); }
    void goTo(const QString &folder) { selection->setProperty("currentDirectoryId", folder); }
    // Reading also empties the record, so each expectation sees only the calls made since the last
    // one.
    QStringList takeCalls()
    {
        const QStringList calls = selection->property("calls").toStringList();
        selection->setProperty("calls", QStringList());
        return calls;
    }
    QStringList selected() const { return selection->property("ids").toStringList(); }
    int copyCount() const { return selection->property("copyCount").toInt(); }
    bool isCut() const { return selection->property("isCut").toBool(); }
    // The answer stays an invalid QVariant, read as false, when the method returns nothing.
    bool ask(const char *method, const QString &id) const
    {
        QVariant answer;
        QMetaObject::invokeMethod(selection.get(), method, Q_RETURN_ARG(QVariant, answer),
                                  Q_ARG(QVariant, id));
        return answer.toBool();
    }
    bool isCopied(const QString &id) const { return ask("isCopied", id); }
    // Both must hold: the entry is among the moved ones, and the indication as a whole is switched
    // on.
    bool dims(const QString &id) const
    {
        return ask("entryIsMoved", id)
            && selection->property("indicateDocumentBeingMoved").toBool();
    }

    // Members are destroyed in reverse order: the selection before the engine that made it, the
    // warnings last.
    qztest::QmlWarnings warnings;
    QStringList unexpectedWarnings;
    QQmlEngine engine;
    std::unique_ptr<QObject> selection;
};

TEST_F(NavigatorSelectionClipboard, ACutPastedWhereItCameFromBecomesACopy)
{
    goTo(QStringLiteral("A"));
    select({QStringLiteral("d1"), QStringLiteral("d2")});
    call("cut");
    // Cutting empties the selection at once, while the clipboard holds the two ids.
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(isCut());
    EXPECT_EQ(copyCount(), 2);
    EXPECT_TRUE(dims(QStringLiteral("d1")));

    // Pasting into the folder it was cut from moves nothing.
    call("paste");
    EXPECT_TRUE(takeCalls().isEmpty());
    // The ids stay on the clipboard and only the cut mark goes, so d1 is no longer dimmed.
    EXPECT_FALSE(isCut());
    EXPECT_TRUE(isCopied(QStringLiteral("d2")));
    EXPECT_FALSE(dims(QStringLiteral("d1")));

    // Now it is a copy: pasting in B clones each entry, and again on a second paste.
    goTo(QStringLiteral("B"));
    call("paste");
    // Cloning calls the controller once per entry, where a move passes all ids in one call.
    EXPECT_EQ(takeCalls(), (QStringList {"clone d1 B", "clone d2 B"}));
    call("paste");
    EXPECT_EQ(takeCalls(), (QStringList {"clone d1 B", "clone d2 B"}));
}

TEST_F(NavigatorSelectionClipboard, PastesByActionAndFolder)
{
    // Each row starts with d1 and d2 selected in A. copyCountAfter tells whether the paste leaves
    // both entries on the clipboard for another one (2) or empties it (0).
    const struct
    {
        const char *name;
        const char *action;
        const char *pasteIn;
        QStringList calls;
        int copyCountAfter;
    } rows[] = {
        {"cut elsewhere moves once, then copies", "cut", "B", {"move d1,d2 B"}, 2},
        {"move elsewhere moves and empties", "move", "B", {"move d1,d2 B"}, 0},
        {"move in place moves nothing and empties", "move", "A", {}, 0},
        {"copy in place clones", "copy", "A", {"clone d1 A", "clone d2 A"}, 2},
    };
    for (const auto &row : rows) {
        // The folder comes before the selection, because changing it clears what is selected.
        goTo(QStringLiteral("A"));
        select({QStringLiteral("d1"), QStringLiteral("d2")});
        call(row.action);
        // Copy keeps the selection, cut and move clear it. QByteArray makes this a comparison of
        // contents, not of pointers.
        EXPECT_EQ(selected().isEmpty(), QByteArray(row.action) != "copy") << row.name;
        goTo(QString::fromUtf8(row.pasteIn));
        call("paste");
        EXPECT_EQ(takeCalls(), row.calls) << row.name;
        EXPECT_EQ(copyCount(), row.copyCountAfter) << row.name;
        EXPECT_FALSE(isCut()) << row.name;
        // Empties the clipboard, so that no row inherits entries from the one before and the paste
        // after the loop finds none.
        selection->setProperty("copyData", QVariant::fromValue(nullptr));
    }

    // Without a clipboard a paste only warns.
    call("paste");
    EXPECT_TRUE(takeCalls().isEmpty());
    // TearDown makes the comparison, so the expected warning can be named after the paste that
    // raised it.
    unexpectedWarnings = QStringList {QStringLiteral("Invalid paste(): No data")};
}

TEST_F(NavigatorSelectionClipboard, ChangingFolderClearsTheSelectionButKeepsTheClipboard)
{
    goTo(QStringLiteral("A"));
    select({QStringLiteral("d1")});
    call("copy");
    EXPECT_EQ(selected(), QStringList {"d1"});
    // Set beforehand so that the change to B has something to reset.
    selection->setProperty("droppedFolderId", QStringLiteral("A"));
    goTo(QStringLiteral("B"));
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(selection->property("droppedFolderId").toString(), QString());
    EXPECT_EQ(copyCount(), 1);
}

} // namespace
