// The navigator's chores in a real window: the "Jotleafs" button adds a page to the jotleaf
// notebook (or reuses its empty last page) and asks the window to open it for typing, sharing
// asks for the password of a locked document first, and files dragged in from outside onto
// empty space are imported into the current folder.

#include "navigator-window-fixture.h"

#include <QMimeData>
#include <QQmlExpression>

namespace {

using namespace navigatorwindowtest;
using libraryviewtest::waitUntil;

// Drives the chores by clicks, keys, evaluated QML code and synthetic drag events, then checks
// them against records that the root object keeps as properties: notifications, openCalls,
// shareCalls, importCalls and the controller's calls. A record grows with the calls made, so a
// test either empties it before a step, as the table of page cases does, or waits for its size to
// reach the next count. Steps whose outcome may be no call at all are followed by settle() instead
// of a wait. For files, dragFilesOver() has to come before dropFiles(), with the same mime data
// and the same spot.
class NavigatorWindowTasks : public NavigatorWindow
{
protected:
    QStringList notifications() const { return root->property("notifications").toStringList(); }
    // A name the root has no property for reads as an empty list, so an expectation of an empty
    // list also holds for a misspelt name.
    QStringList strings(const char *name) const { return root->property(name).toStringList(); }

    // Runs the code with the navigator as its scope object, so a bare name such as "actions" is
    // looked up there. A QML error fails the test but does not stop it, and the caller then gets
    // an invalid value.
    QVariant evaluate(const QString &code)
    {
        QQmlExpression expression(engine.rootContext(), navigator, code);
        const QVariant result = expression.evaluate();
        EXPECT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
        return result;
    }

    // Goes from the name to the id and from the id to the library's entry. The cast gives null for
    // an entry that is not a document, and callers use the result unchecked, so the name has to be
    // a document's.
    std::shared_ptr<Document> documentNamed(const QString &name) const
    {
        return std::dynamic_pointer_cast<Document>(library->entry(entry::Id(entryIdOf(name))));
    }

    // Somewhere in the grid below its cells.
    QPoint emptySpace() const
    {
        // Forty pixels above the grid's lower edge is free while the cells end higher up; the
        // callers here have a single cell in the grid. Scene coordinates are what the window's
        // events take.
        return grid->mapToScene(QPointF(grid->width() / 2, grid->height() - 40)).toPoint();
    }

    // Qt Quick picks the receiving item by the enter event, so the enter goes first and the move
    // after it. The events keep just a pointer to the mime data, which the caller owns and must
    // keep alive until the drop.
    void dragFilesOver(QMimeData &mime, QPoint at)
    {
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &move);
    }
    // The window hands a drop to the item that took the enter before it, and the drop ends that
    // drag: a second drop needs dragFilesOver() again.
    void dropFiles(QMimeData &mime, QPoint at)
    {
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &drop);
    }
};

TEST_F(NavigatorWindowTasks, TheJotleafsButtonAddsAPageOrReusesTheEmptyLastOne)
{
    struct Case
    {
        const char *what;
        QVariant traits;
        QStringList calls;
        QStringList notes;
        QStringList opened;
    };
    // "contents" holds the indexes of the pages that are written on. With 3 pages, {0, 2} means
    // that the last page, index 2, is in use, while {0} leaves it empty.
    const auto traits
        = [](int type, bool exporting, bool downloading, int pages, QVariantList contents) {
              return QVariant(QVariantMap {{"type", type},
                                           {"exporting", exporting},
                                           {"downloading", downloading},
                                           {"pages", pages},
                                           {"contents", contents}});
          };
    // Traced for 3 pages: with page 2 written on, a page is added at index 3 and opened; with page
    // 2 empty there is no addPage call and index 2 is opened. A lone empty page gets the "Lined"
    // template before the "Blank" one, so the order of the calls is part of what is compared.
    const QList<Case> cases {
        {"no jotleaf notebook", QVariant(), {}, {}, {}},
        {"not a document", traits(2, false, false, 1, {}), {}, {}, {}},
        {"being exported",
         traits(1, true, false, 2, {1}),
         {},
         {"Unable to add page while file is being exported"},
         {}},
        {"being downloaded",
         traits(1, false, true, 2, {1}),
         {},
         {"Unable to add page while file is being downloaded"},
         {}},
        {"last page written on",
         traits(1, false, false, 3, {0, 2}),
         {"addPage [\"jotleaf-id\",3,\"Blank\",2]", "setLastOpenedPage [\"jotleaf-id\",3]",
          "setTemplateForPage [\"jotleaf-id\",3,\"Blank\"]"},
         {},
         {"[\"jotleaf-id\",3,true]"}},
        {"last page empty",
         traits(1, false, false, 3, {0}),
         {"setLastOpenedPage [\"jotleaf-id\",2]",
          "setTemplateForPage [\"jotleaf-id\",2,\"Blank\"]"},
         {},
         {"[\"jotleaf-id\",2,true]"}},
        {"one empty page",
         traits(1, false, false, 1, {}),
         {"setTemplateForPage [\"jotleaf-id\",0,\"Lined\",\"A5\"]",
          "setLastOpenedPage [\"jotleaf-id\",0]",
          "setTemplateForPage [\"jotleaf-id\",0,\"Blank\"]"},
         {},
         {"[\"jotleaf-id\",0,true]"}},
    };
    // The "A5" in the case of one empty page is this value; the two have to change together.
    root->setProperty("settingsValues", QVariantMap {{"paperSize", "A5"}});
    evaluate(QStringLiteral("actions.createJotleafAction.enabled = true"));
    QQuickItem *button = waitForShown(QStringLiteral("newJotleafButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Jotleafs"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All three records are emptied before the click, or the calls of the case before would be
        // counted in this one.
        root->setProperty("controllerCalls", QVariantList());
        root->setProperty("notifications", QVariantList());
        root->setProperty("openCalls", QVariantList());
        root->setProperty("jotleafTraits", c.traits);
        click(button);
        // Some cases expect no call, so there is nothing to wait for by condition; the records are
        // read once the window has come to rest.
        settle();
        EXPECT_EQ(controllerCalls(), c.calls) << joined(controllerCalls());
        EXPECT_EQ(notifications(), c.notes) << joined(notifications());
        EXPECT_EQ(strings("openCalls"), c.opened) << joined(strings("openCalls"));
    }
}

// The documents are asked about in the order they were selected: Zebra journal, then Alpha notes.
// One prompt is given up and the other answered, which shows that giving up one document does not
// drop those still waiting.
TEST_F(NavigatorWindowTasks, SharingALockedDocumentAsksForItsPasswordFirst)
{
    documentNamed(QStringLiteral("Zebra journal"))->setLockedByPassword(true);
    documentNamed(QStringLiteral("Alpha notes"))->setLockedByPassword(true);
    click(cell(QStringLiteral("Zebra journal")));
    click(cell(QStringLiteral("Alpha notes")), Qt::ControlModifier);
    click(cell(QStringLiteral("Budget")), Qt::ControlModifier);
    ASSERT_EQ(selectedNames(), (QStringList {"Zebra journal", "Alpha notes", "Budget"}));
    evaluate(QStringLiteral("actions.shareEntries()"));

    // The unlocked one goes at once; each locked one waits for its password.
    EXPECT_EQ(strings("shareCalls"), QStringList {"[\"Budget\",[],null]"});
    // The selection has ended before any password is typed, so the waiting documents have to be
    // remembered apart from it.
    EXPECT_TRUE(selectedIds().isEmpty());
    QQuickItem *text = waitForShown(QStringLiteral("passwordPromptText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(),
              QStringLiteral("Enter password to share\nZebra journal"));
    EXPECT_EQ(find("passwordPromptAccept")->property("text").toString(), QStringLiteral("Share"));
    settle();
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-share-password.png"));

    // Escape gives up the first; the second is asked for next.
    QTest::keyClick(window, Qt::Key_Escape);
    // Being visible is not enough here, as the prompt for the first document was visible too; the
    // name at the end of the text tells the second one apart.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *shown = findQuietly(QStringLiteral("passwordPromptText"));
        return shown && shown->isVisible()
            && shown->property("text").toString().endsWith(QStringLiteral("Alpha notes"));
    }));
    settle();
    typeText("secret");
    click(find("passwordPromptAccept"));
    ASSERT_TRUE(waitUntil([&] { return strings("shareCalls").size() == 2; }));
    // Zebra journal, given up with Escape, has no record. The third value is the password: null
    // for the unlocked document, the typed text for the locked one.
    EXPECT_EQ(strings("shareCalls"),
              (QStringList {"[\"Budget\",[],null]", "[\"Alpha notes\",[],\"secret\"]"}));
    settle();
    EXPECT_FALSE(find("passwordPromptText")->isVisible());
}

TEST_F(NavigatorWindowTasks, FilesDroppedOnEmptySpaceAreImportedIntoTheCurrentFolder)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/import/Manual.pdf"));
    entryModel->navigateTo(projects->id());
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Plan"}; }));
    // One object serves both drags, so it lives until the end of the test.
    QMimeData mime;
    mime.setUrls({file});
    dragFilesOver(mime, emptySpace());
    QQuickItem *overlay = waitForShown(QStringLiteral("fileDropOverlay"));
    ASSERT_TRUE(overlay);
    settle();
    EXPECT_TRUE(qztest::matchesReference(window->grabWindow(),
                                         QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-file-drop.png"));
    dropFiles(mime, emptySpace());
    ASSERT_TRUE(waitUntil([&] { return !strings("importCalls").isEmpty(); }));
    EXPECT_EQ(
        strings("importCalls"),
        QStringList {"[[\"" + file.toString() + "\"],\"" + projects->id().toString() + "\"]"});
    EXPECT_FALSE(overlay->isVisible());

    // A filtered view lists the whole tree: its files go to the top.
    click(find("sidebar:PDFs"));
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Budget"}; }));
    dragFilesOver(mime, emptySpace());
    dropFiles(mime, emptySpace());
    ASSERT_TRUE(waitUntil([&] { return strings("importCalls").size() == 2; }));
    EXPECT_EQ(strings("importCalls").last(), "[[\"" + file.toString() + "\"],\"\"]");
}

} // namespace
