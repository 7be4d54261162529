// The navigator in a real window, from the keyboard and with drops: the breadcrumbs take
// dragged entries (and refuse them from a filtered view) and open when a drag rests on them,
// files dropped on a folder are imported into it, the keyboard walks the breadcrumbs and the
// sidebar, the tag popup is marked with the open document's selected pages and gives only
// the person's changes of the tags, and the context menu hands "Open in new window" and
// "Export" to the window.

#include "navigator-window-fixture.h"

#include "ui/thumbnailimageprovider.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QQmlExpression>
#include <QSignalSpy>

namespace {

using namespace navigatorwindowtest;
using libraryviewtest::waitUntil;

class NavigatorWindowActions : public NavigatorWindow
{
protected:
    QQuickItem *crumbLabel(const char *name) const
    {
        QQuickItem *crumb = find(QStringLiteral("pathItem:") + QString::fromUtf8(name));
        return crumb ? crumb->childItems().first() : nullptr;
    }

    QStringList notifications() const { return root->property("notifications").toStringList(); }

    // Runs a line of QML in the navigator's scope.
    QVariant evaluate(const QString &code)
    {
        QQmlExpression expression(engine.rootContext(), navigator, code);
        const QVariant result = expression.evaluate();
        EXPECT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
        return result;
    }

    // Files from outside dragged over the window and dropped at a point.
    void dropFiles(const QList<QUrl> &urls, QPoint at)
    {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &drop);
    }
};

TEST_F(NavigatorWindowActions, ABreadcrumbTakesDraggedEntriesExceptFromAFilteredView)
{
    entryModel->navigateTo(projects->id());
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Plan"}; }));
    dragFromTo(cell(QStringLiteral("Plan")), crumbLabel("My files"));
    ASSERT_TRUE(waitUntil([&] { return !controllerCalls().isEmpty(); }));
    // The first breadcrumb stands for the root.
    EXPECT_EQ(controllerCalls(),
              QStringList {"moveEntries [[\"" + plan->id().toString() + "\"],\"\"]"});
    EXPECT_TRUE(notifications().isEmpty());

    click(find("sidebar:PDFs"));
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Budget"}; }))
        << joined(gridNames());
    dragFromTo(cell(QStringLiteral("Budget")), crumbLabel("PDFs"));
    ASSERT_TRUE(waitUntil([&] { return !notifications().isEmpty(); }));
    EXPECT_EQ(notifications(), QStringList {"Unable to move document from a filtered view"});
    EXPECT_EQ(controllerCalls().size(), 1);
}

TEST_F(NavigatorWindowActions, ADragRestingOnABreadcrumbOpensIt)
{
    const std::shared_ptr<Collection> drafts = addFolder(QStringLiteral("Drafts"), projects->id());
    addDocument({.name = QStringLiteral("Sketch")}, drafts->id());
    entryModel->navigateTo(drafts->id());
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Sketch"}; }))
        << joined(gridNames());
    ASSERT_TRUE(find("pathItem:Drafts"));

    QQuickItem *sketch = cell(QStringLiteral("Sketch"));
    QQuickItem *target = crumbLabel("Projects");
    ASSERT_TRUE(sketch && target);
    const QPoint from = qztest::centreOf(sketch);
    const QPoint to = qztest::centreOf(target);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 20; ++step) {
        QTest::mouseMove(window, from + (to - from) * step / 20);
        QTest::qWait(15);
    }
    // Less than the delay opens nothing; resting a little longer opens the folder.
    QTest::qWait(1000);
    EXPECT_EQ(entryModel->currentDirectoryId(), drafts->id());
    ASSERT_TRUE(waitUntil([&] { return entryModel->currentDirectoryId() == projects->id(); }));
    // Let go over the sidebar, which takes no drops: nothing moves.
    const QPoint away = qztest::centreOf(find("sidebar:Tags"));
    QTest::mouseMove(window, away);
    QTest::mouseRelease(window, Qt::LeftButton, {}, away);
    ASSERT_TRUE(waitUntil([&] {
        return gridNames() == QStringList {"Drafts", "Plan"};
    })) << joined(gridNames());
    settle();
    EXPECT_TRUE(controllerCalls().filter(QStringLiteral("moveEntries")).isEmpty())
        << joined(controllerCalls());
}

TEST_F(NavigatorWindowActions, FilesDroppedOnAFolderAreImportedIntoIt)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/import/Manual.pdf"));
    const QString recipes = entryIdOf(QStringLiteral("Recipes"));
    dropFiles({file}, qztest::centreOf(cell(QStringLiteral("Recipes"))));
    ASSERT_TRUE(waitUntil([&] { return !root->property("importCalls").toStringList().isEmpty(); }));
    EXPECT_EQ(root->property("importCalls").toStringList(),
              QStringList {"[[\"" + file.toString() + "\"],\"" + recipes + "\"]"});
    EXPECT_TRUE(controllerCalls().filter(QStringLiteral("moveEntries")).isEmpty());

    // Files dropped on a breadcrumb go into that folder.
    entryModel->navigateTo(projects->id());
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Plan"}; }));
    dropFiles({file}, qztest::centreOf(crumbLabel("My files")));
    ASSERT_TRUE(
        waitUntil([&] { return root->property("importCalls").toStringList().size() == 2; }));
    EXPECT_EQ(root->property("importCalls").toStringList().last(),
              "[[\"" + file.toString() + "\"],\"\"]");
}

TEST_F(NavigatorWindowActions, TheKeyboardWalksTheBreadcrumbsAndTheSidebar)
{
    const std::shared_ptr<Collection> drafts = addFolder(QStringLiteral("Drafts"), projects->id());
    addDocument({.name = QStringLiteral("Sketch")}, drafts->id());
    entryModel->navigateTo(drafts->id());
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Sketch"}; }));
    QObject *ring = find<QObject>("breadcrumbFocus");
    ASSERT_TRUE(ring);

    // Up from the grid: the first breadcrumb; Right walks to the sort button and stops there;
    // the current folder's breadcrumb is not in the ring.
    click(cell(QStringLiteral("Sketch")));
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(ring->property("index").toInt(), 0);
    const struct
    {
        Qt::Key key;
        int index;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}};
    for (const auto &step : steps) {
        QTest::keyClick(window, step.key);
        EXPECT_EQ(ring->property("index").toInt(), step.index) << step.key;
    }
    EXPECT_EQ(ring->property("current").value<QQuickItem *>(), find("pathItem:Projects"));
    settle();
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-breadcrumb-focus.png"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return gridNames() == QStringList {"Drafts", "Plan"};
    })) << joined(gridNames());
    EXPECT_EQ(entryModel->currentDirectoryId(), projects->id());
    EXPECT_TRUE(grid->hasActiveFocus());
    EXPECT_EQ(ring->property("index").toInt(), -1);

    // Return on the sort button opens the sort choice. The new folder's cells settle first:
    // clicking one and pressing Up right after the folder opened left the focus ring empty
    // twice in a debug build.
    settle();
    click(cell(QStringLiteral("Drafts")));
    QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(ring->property("current").value<QQuickItem *>(), find("sortOrderButton"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitForShown(QStringLiteral("sortChoice:Alphabetical (A-Z)")));
    QTest::keyClick(window, Qt::Key_Escape);

    // Left from the first column: the sidebar, which Up and Down walk and Return chooses
    // from; Right goes back into the grid with its first item selected.
    click(cell(QStringLiteral("Drafts")));
    QTest::keyClick(window, Qt::Key_Left);
    QObject *sidebarRing = find<QObject>("sidebarFocus");
    ASSERT_TRUE(sidebarRing);
    EXPECT_TRUE(find("sidebar")->hasActiveFocus());
    EXPECT_EQ(sidebarRing->property("index").toInt(), 0);
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(sidebarRing->property("index").toInt(), 0);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(sidebarRing->property("current").value<QQuickItem *>(), find("sidebar:PDFs"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Budget"}; }))
        << joined(gridNames());
    EXPECT_EQ(entryModel->filter(), LibraryView::Filter::PDFs);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(selectedNames(), QStringList {"Budget"});
    EXPECT_TRUE(cell(QStringLiteral("Budget"))->hasActiveFocus());
}

TEST_F(NavigatorWindowActions, TheTagPopupIsMarkedWithTheOpenDocumentsSelectedPages)
{
    const QString budget = entryIdOf(QStringLiteral("Budget"));
    const QString alpha = tagged->id().toString();
    evaluate("currentDocument = library.entryForId(\"" + alpha + "\")");
    QObject *pages = root->property("pageSelection").value<QObject *>();
    pages->setProperty("documentId", alpha);
    pages->setProperty("pages", QVariantList {1});

    // Page 1 of the open document has "work", the selected Budget has not: half marked.
    click(cell(QStringLiteral("Budget")));
    click(find("tagButton"));
    QQuickItem *work = waitForShown(QStringLiteral("tagChoice:work"));
    ASSERT_TRUE(work);
    EXPECT_TRUE(work->property("partial").toBool());
    settle();
    click(work);
    click(find("tagPopupDone"));
    ASSERT_TRUE(waitUntil([&] { return controllerCalls().size() == 2; }))
        << joined(controllerCalls());
    EXPECT_EQ(controllerCalls(),
              (QStringList {"setEntryTags [\"" + budget + "\",[\"work\"],[]]",
                            "setPageTags [\"" + alpha + "\",[1],[\"work\"],[]]"}));
    EXPECT_TRUE(selectedIds().isEmpty());
}

// Tags that change on the selected document and on the open document's selected page while
// the popup is open, as a sync brings the other device's edits: what the person chose is
// applied to the tags they hold by the time of "Done", so that the other device's additions
// and removals stay. Each call is applied as the library controller applies it.
TEST_F(NavigatorWindowActions, TheTagPopupKeepsTagsChangedWhileItWasOpen)
{
    const QString alpha = tagged->id().toString();
    evaluate("currentDocument = library.entryForId(\"" + alpha + "\")");
    QObject *pages = root->property("pageSelection").value<QObject *>();
    pages->setProperty("documentId", alpha);
    pages->setProperty("pages", QVariantList {1});
    const std::shared_ptr<Entry> budget
        = library->entry(entry::Id(entryIdOf(QStringLiteral("Budget"))));
    ASSERT_TRUE(budget);
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    const auto names = [](const QJsonValue &array) {
        QStringList list;
        for (const QJsonValue name : array.toArray())
            list.append(name.toString());
        return list;
    };

    struct Row
    {
        const char *name;
        // On the document and on the page as the popup opens, then as the other device
        // leaves them while it is open.
        QStringList opened, meanwhile;
        // The person's choice: a tag typed, or one clicked off.
        const char *typed = nullptr;
        const char *unmarked = nullptr;
        QStringList after;
    };
    for (const Row &row : {
             Row {.name = "a tag typed while another came",
                 .opened = {"home"},
                 .meanwhile = {"remote", "home"},
                 .typed = "travel",
                 .after = {"home", "remote", "travel"}},
             Row {.name = "a tag unmarked while another came",
                 .opened = {"home"},
                 .meanwhile = {"remote", "home"},
                 .unmarked = "home",
                 .after = {"remote"}},
             Row {.name = "a tag typed while another went",
                 .opened = {"home", "old"},
                 .meanwhile = {"home"},
                 .typed = "travel",
                 .after = {"home", "travel"}},
         }) {
        SCOPED_TRACE(row.name);
        root->setProperty("controllerCalls", QStringList());
        budget->setEntryTags(row.opened, {});
        tagged->setPageTags(QList<int> {1}, row.opened, {});
        click(cell(QStringLiteral("Budget")));
        click(find("tagButton"));
        QQuickItem *field = waitForShown(QStringLiteral("tagPopupNewTag"));
        ASSERT_TRUE(field);
        settle();
        budget->setEntryTags(row.meanwhile, {});
        tagged->setPageTags(QList<int> {1}, row.meanwhile, {});
        if (row.typed) {
            click(field);
            typeText(row.typed);
            QTest::keyClick(window, Qt::Key_Return);
        } else {
            click(find(QStringLiteral("tagChoice:") + QString::fromLatin1(row.unmarked)));
        }
        click(find("tagPopupDone"));
        ASSERT_TRUE(waitUntil([&] { return controllerCalls().size() == 2; }))
            << joined(controllerCalls());
        for (const QString &call : controllerCalls()) {
            const qsizetype space = call.indexOf(u' ');
            const QJsonArray args = QJsonDocument::fromJson(call.mid(space + 1).toUtf8()).array();
            if (call.left(space) == QLatin1String("setEntryTags")) {
                ASSERT_EQ(args.at(0).toString(), budget->id().toString());
                budget->setEntryTags(names(args.at(1)), names(args.at(2)));
            } else {
                ASSERT_EQ(call.left(space), QLatin1String("setPageTags"));
                QList<int> numbers;
                for (const QJsonValue page : args.at(1).toArray())
                    numbers.append(page.toInt());
                tagged->setPageTags(numbers, names(args.at(2)), names(args.at(3)));
            }
        }
        EXPECT_EQ(sorted(budget->tagNames()), row.after) << joined(controllerCalls());
        EXPECT_EQ(sorted(tagged->tagsForPage(1)), row.after) << joined(controllerCalls());
        settle();
    }
}

TEST_F(NavigatorWindowActions, TheContextMenuOpensInANewWindowAndExports)
{
    QSignalSpy opened(navigator, SIGNAL(openWindowRequested(QVariant)));
    QSignalSpy exported(navigator, SIGNAL(exportRequested(QVariant)));
    const QString budget = entryIdOf(QStringLiteral("Budget"));

    QTest::mouseClick(window, Qt::RightButton, {},
                      qztest::centreOf(cell(QStringLiteral("Budget"))));
    QQuickItem *openWindow = waitForShown(QStringLiteral("contextMenu:openWindow"));
    ASSERT_TRUE(openWindow);
    settle();
    click(openWindow);
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    QObject *entry = opened.first().first().value<QObject *>();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->property("id").toString(), budget);

    QTest::mouseClick(window, Qt::RightButton, {},
                      qztest::centreOf(cell(QStringLiteral("Budget"))));
    QQuickItem *exportItem = waitForShown(QStringLiteral("contextMenu:export"));
    ASSERT_TRUE(exportItem);
    settle();
    click(exportItem);
    ASSERT_TRUE(waitUntil([&] { return exported.size() == 1; }));
    EXPECT_EQ(exported.first().first().toStringList(), QStringList {budget});

    // The action bar's "Export" hands over the whole selection.
    const QString zebra = entryIdOf(QStringLiteral("Zebra journal"));
    click(cell(QStringLiteral("Zebra journal")), Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return selectedIds().size() == 2; }));
    click(find("exportButton"));
    ASSERT_TRUE(waitUntil([&] { return exported.size() == 2; }));
    EXPECT_EQ(exported.last().first().toStringList(), (QStringList {budget, zebra}));
    // A folder in the selection takes the button away.
    click(cell(QStringLiteral("Recipes")), Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !find("exportButton")->isVisible(); }));
}

// The program's own provider: the grid names a page of a notebook, the library finds the
// page's thumbnail file and the cover shows it.
TEST_F(NavigatorWindowActions, TheCoverShowsThePagesThumbnailFileFromTheLibrary)
{
    const QString file = tagged->thumbnailPath(0);
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QImage page(1404, 1872, QImage::Format_RGB32);
    page.fill(QColor(48, 112, 192));
    ASSERT_TRUE(page.save(file, "PNG"));

    pefm::libs::library::Library *shown = library.get();
    engine.addImageProvider(
        QStringLiteral("Thumbnail"),
        new ThumbnailImageProvider(shown, [shown](const QString &documentId, int pageNumber) {
            return shown->thumbnailForPage(entry::Id(documentId), pageNumber);
        }));
    navigator->setProperty("thumbnailProvider", QStringLiteral("Thumbnail"));

    QQuickItem *alpha = cell(QStringLiteral("Alpha notes"));
    ASSERT_TRUE(alpha);
    QQuickItem *cover = nullptr;
    for (QQuickItem *item : findAll(QStringLiteral("coverThumbnail"))) {
        if (alpha->isAncestorOf(item))
            cover = item;
    }
    ASSERT_TRUE(cover);
    const QString source = cover->property("source").toUrl().toString();
    EXPECT_TRUE(source.startsWith("image://thumbnail/" + tagged->id().toString() + "/0/"))
        << source.toStdString();
    ASSERT_TRUE(waitUntil([&] { return cover->property("status").toInt() == 1; }))
        << cover->property("status").toInt();
    settle();
    const QImage shot = window->grabWindow();
    const QPoint middle = qztest::centreOf(cover);
    EXPECT_EQ(shot.pixelColor(middle), QColor(48, 112, 192));
    // The other documents have no thumbnail file: their covers stay empty, and the library
    // tries to make their thumbnails, which the fixture's documents cannot (no workers).
    QQuickItem *zebra = cell(QStringLiteral("Zebra journal"));
    for (QQuickItem *item : findAll(QStringLiteral("coverThumbnail"))) {
        if (zebra->isAncestorOf(item)) {
            EXPECT_NE(shot.pixelColor(qztest::centreOf(item)), QColor(48, 112, 192));
        }
    }
    for (const QString &warning : warnings.take()) {
        EXPECT_TRUE(warning.contains(QStringLiteral("worker"))) << warning.toStdString();
        EXPECT_FALSE(warning.contains(tagged->id().toString())) << warning.toStdString();
    }
}

} // namespace
