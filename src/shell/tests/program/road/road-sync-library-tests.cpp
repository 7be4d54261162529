// The library between devices and logins, through the program that tools/run started: a PDF
// imported in one program reaches the other and opens there with its page drawn, and a
// logout while a sync runs leaves the library in place until that sync has stopped, after
// which the next login brings the library back from the cloud. The windows are committed
// pictures (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "road-pdf.h"
#include "road-sync.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace windowtest;

// Inside the black box of the PDF's page, opened to the window's width.
constexpr QPoint kOnPdfBox {635, 330};

QByteArray syncedFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(RoadSync, APdfImportedInOneProgramAppearsInTheOtherAndOpensThere)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession second(x, secondHome.path(), shared);
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.pair());
    const QString name = QStringLiteral("Tide table");
    const QByteArray pdf = boxedPdf();
    QString id;
    {
        RoadSession first(x, firstHome.path(), shared);
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.pair());
        const QString path = firstHome.writeFile(name + QStringLiteral(".pdf"), pdf);
        first.importByPath(path);
        ASSERT_TRUE(windowtest::waitFor(
            [&] {
                id = storedEntryId(first.root(), name);
                return !id.isEmpty();
            },
            20000))
            << first.output();
        // The document's file as it was imported, in the other library.
        const QString arrived = second.root() + QLatin1Char('/') + id + QStringLiteral(".pdf");
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                return !metadataOnDisk(second.root(), id).isEmpty()
                    && syncedFileBytes(arrived) == pdf;
            },
            60000))
            << "--- first:\n"
            << first.output() << "\n--- second:\n"
            << second.output();
        EXPECT_EQ(first.quit(), 0) << first.output();
    }
    ASSERT_FALSE(HasFailure());
    // Imported in one, synced into the other: no other user of the machine reads them.
    for (const QString &home : {firstHome.path(), secondHome.path()})
        EXPECT_EQ(openToOtherUsers(home).join(u'\n').toStdString(), "");
    EXPECT_EQ(metadataOnDisk(second.root(), id).value("visibleName").toString(), name);
    const auto library = second.compareWhenSettled(QStringLiteral("road-sync-pdf-arrived.png"));
    EXPECT_LT(library.share, 0.01) << library.describe();
    ASSERT_TRUE(second.open(kFirstCell, name)) << second.output();
    EXPECT_TRUE(
        windowtest::waitFor([&] { return inkNear(grabWindow(second.window), kOnPdfBox); }, 20000));
    const auto page = second.compareWhenSettled(QStringLiteral("road-sync-pdf-opened.png"));
    EXPECT_LT(page.share, 0.01) << page.describe();
    ASSERT_TRUE(second.closeDocument());
    EXPECT_EQ(second.quit(), 0) << second.output();
}

TEST_F(RoadSync, ALogoutDuringASyncRemovesTheLibraryAfterItAndTheNextLoginSyncsItBack)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession session(x, firstHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(session));
    const QString root = session.root();
    const auto successes = [&] { return linesLogged(session, "Got sync status: Success"); };

    // A notebook with a stroke, in the cloud.
    const QString name = QStringLiteral("Kept notes");
    const QString id = session.createNotebook(name);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(session.open(kFirstCell, name));
    ASSERT_TRUE(session.drawStroke());
    const size_t before = successes();
    ASSERT_TRUE(session.closeDocument());
    ASSERT_TRUE(windowtest::waitFor([&] { return successes() > before; }, 60000))
        << session.output();
    ASSERT_EQ(documentStrokesOnDisk(root, id), 1);
    // The notebook made and drawn in is its user's alone.
    EXPECT_EQ(openToOtherUsers(firstHome.path()).join(u'\n').toStdString(), "");

    // A run held up at its first request when the person logs out.
    ASSERT_TRUE(setFault({{"kind", "delay"}, {"path", "/sync/v"}, {"milliseconds", 8000}}));
    const size_t runs = linesLogged(session, "Got sync status: Syncing");
    ASSERT_FALSE(session.createNotebook(QStringLiteral("Second thoughts")).isEmpty());
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return linesLogged(session, "Got sync status: Syncing") > runs; }, 20000));
    const size_t held = session.output().rfind("Got sync status: Syncing");
    ASSERT_FALSE(clickAndSettle(x, session.window, kRoadAccountMenu).isNull()) << "no menu";
    ASSERT_FALSE(clickAndSettle(x, session.window, kRoadLogOutItem).isNull()) << "no confirmation";
    x.click(session.onScreen(kRoadLogOutConfirmButton));

    // The run was still on when the logout began, and ended (here aborted) before the
    // folder went; the Sync Thread had ended by then, so nothing of it writes afterwards.
    const std::string removed = "Library folder removed";
    ASSERT_TRUE(windowtest::waitFor([&] { return !QFileInfo::exists(root); }, 30000));
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return session.output().find(removed) != std::string::npos; }, 5000))
        << session.output();
    const std::string output = session.output();
    const size_t logout = output.find("Logout requested", held);
    const size_t removal = output.find(removed, held);
    ASSERT_NE(logout, std::string::npos) << output;
    const size_t ended = finalStatusAfter(output, held);
    EXPECT_GT(ended, logout) << output.substr(held);
    EXPECT_LT(ended, removal) << output.substr(held);
    EXPECT_EQ(output.find("qz.synchronizer", removal), std::string::npos) << output.substr(removal);

    // The next login, with a new code in the wizard, syncs the library back: the notebook
    // with its stroke (the one made during the stopped run never reached the cloud).
    typeCode(x, session.window, cloud.newCode());
    EXPECT_TRUE(windowtest::waitFor([&] { return documentStrokesOnDisk(root, id) == 1; }, 60000))
        << "strokes after the login: " << documentStrokesOnDisk(root, id) << "\n"
        << session.output();
    const auto back = session.compareWhenSettled(QStringLiteral("road-sync-logged-in-again.png"));
    EXPECT_LT(back.share, 0.01) << back.describe();
    ASSERT_TRUE(session.open(kFirstCell, name)) << session.output();
    EXPECT_TRUE(session.showsStroke());
    ASSERT_TRUE(session.closeDocument());
    EXPECT_EQ(session.quit(), 0) << session.output();
}

// The sort button over the grid, and its menu's "Alphabetical (A-Z)".
const QPoint kSortButton(1190, 130);
const QPoint kAlphabeticallyChoice(1140, 323);
// The button's label.
const QRect kSortLabelBand(1040, 115, 230, 30);

// The sort order is the person's choice: it stays through a logout and the next login, and
// through a restart, as the sort button's label shows (the grid follows the same value).
TEST_F(RoadSync, TheSortOrderChosenStaysThroughALogoutTheNextLoginAndARestart)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    {
        RoadSession session(x, firstHome.path(), shared);
        ASSERT_TRUE(session.start());
        ASSERT_TRUE(session.pair());
        ASSERT_FALSE(session.createNotebook(QStringLiteral("Trip")).isEmpty());
        ASSERT_FALSE(clickAndSettle(x, session.window, kSortButton).isNull()) << "no menu";
        x.click(session.onScreen(kAlphabeticallyChoice));
        const auto chosen = bandWhenSettled(session, kSortLabelBand,
                                            QStringLiteral("road-sort-alphabetically.png"));
        EXPECT_LT(chosen.share, 0.01) << chosen.describe();

        ASSERT_FALSE(clickAndSettle(x, session.window, kRoadAccountMenu).isNull()) << "no menu";
        ASSERT_FALSE(clickAndSettle(x, session.window, kRoadLogOutItem).isNull())
            << "no confirmation";
        x.click(session.onScreen(kRoadLogOutConfirmButton));
        const QImage wizard = roadReference("login-window.png");
        ASSERT_LT(differingShare(waitForLook(session.window, wizard, 30000), wizard), 0.01)
            << "no login wizard\n"
            << session.output();
        typeCode(x, session.window, cloud.newCode());
        const auto again = bandWhenSettled(session, kSortLabelBand,
                                           QStringLiteral("road-sort-alphabetically.png"));
        EXPECT_LT(again.share, 0.01) << again.describe() << "\n" << session.output();
        EXPECT_EQ(session.quit(), 0) << session.output();
    }
    RoadSession restarted(x, firstHome.path(), shared);
    ASSERT_TRUE(restarted.start());
    const auto kept = bandWhenSettled(restarted, kSortLabelBand,
                                      QStringLiteral("road-sort-alphabetically.png"));
    EXPECT_LT(kept.share, 0.01) << kept.describe();
    EXPECT_EQ(restarted.quit(), 0) << restarted.output();
}

} // namespace
