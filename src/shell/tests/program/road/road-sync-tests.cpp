// Two devices of one account on one machine, as a person sets them up: one local cloud
// started by itself, and the program started through tools/run in two homes that share it,
// each paired with a code of its own. What one program does reaches the other through the
// cloud and the push that follows every sync; only the windows' mouse and keyboard are
// used. The window at the road's end is a committed picture (checked by eye;
// QZ_UPDATE_REFERENCES=1 rewrites it).

#include "road-sync.h"

#include "testsupport/helper-process.h"
#include "testsupport/private-system-bus.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace windowtest;

// A notebook made and drawn in a first program, started after the second one: the second
// one learns of it only from the push that the first one's sync makes the cloud send, and
// shows it with its stroke.
void expectTheNotebookToArrive(XInput &x, const QString &firstHome, const SharedCloud &shared,
                               RoadSession &second)
{
    const QString name = QStringLiteral("Shared notes");
    QString id;
    {
        RoadSession first(x, firstHome, shared);
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.pair());
        id = first.createNotebook(name);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(first.open(kFirstCell, name));
        ASSERT_TRUE(first.drawStroke()) << first.output();
        ASSERT_TRUE(first.closeDocument()) << first.output();
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return documentStrokesOnDisk(second.root(), id) == 1; }, 60000))
            << "strokes in the second library: " << documentStrokesOnDisk(second.root(), id)
            << "\n--- first:\n"
            << first.output() << "\n--- second:\n"
            << second.output();
        EXPECT_EQ(first.quit(), 0) << first.output();
    }
    EXPECT_EQ(metadataOnDisk(second.root(), id).value("visibleName").toString(), name);
    // The minimal sync that the push asks for.
    EXPECT_TRUE(second.output().find("entry sync requested, id=; fullSync=false")
                != std::string::npos);
    const auto library = second.compareWhenSettled(QStringLiteral("road-sync-arrived.png"), 20000);
    EXPECT_LT(library.share, 0.01) << library.describe();
    ASSERT_TRUE(second.open(kFirstCell, name)) << second.output();
    EXPECT_TRUE(second.showsStroke());
    ASSERT_TRUE(second.closeDocument());
    EXPECT_EQ(second.quit(), 0) << second.output();
}

TEST_F(RoadSync, ANotebookDrawnInOneProgramAppearsWithItsStrokeInTheOther)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession second(x, secondHome.path(), shared);
    // Its log tells the minimal sync that the push asks for from any other.
    ASSERT_TRUE(startTellingRuns(second));
    expectTheNotebookToArrive(x, firstHome.path(), *shared, second);
}

// The same road with the second program syncing through the synchroniser program on a
// system bus of the test's own, which comes up after the program and is told everything by
// it.
TEST_F(RoadSync, ANotebookArrivesAsWellThroughTheSynchroniserProgram)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    qztest::PrivateSystemBus bus;
    ASSERT_TRUE(bus.isRunning());
    RoadSession second(x, secondHome.path(), shared);
    second.setEnvironment(QStringLiteral("SYNC_OUT_OF_PROCESS"), QStringLiteral("1"));
    second.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    ASSERT_TRUE(startTellingRuns(second));

    // With the settings that tools/run wrote for the second home: where the cloud is.
    QProcess synchroniser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       secondHome.path() + QStringLiteral("/xdg_config_home"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    synchroniser.setProcessEnvironment(environment);
    synchroniser.setProcessChannelMode(QProcess::MergedChannels);
    qztest::tieToTest(synchroniser);
    synchroniser.start(QStringLiteral(QZ_SYNCHRONIZER_PROGRAM), {});
    ASSERT_TRUE(synchroniser.waitForStarted(10000));
    // It registers, and the program hands it its token and a full sync.
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return synchroniser.readAll().contains("token result received (token)")
                || second.output().find("running execute, full-sync") != std::string::npos;
        },
        20000));
    expectTheNotebookToArrive(x, firstHome.path(), *shared, second);
    synchroniser.terminate();
    synchroniser.waitForFinished(15000);
}

// The two devices on one machine exactly as the README starts them: each home's folders
// under its HOME, named by XDG_CONFIG_HOME and XDG_DATA_HOME alone, with neither session bus
// nor runtime folder, so that both homes' programs see the same fallback runtime folder.
// Each program shows its window and pairs with the code its script printed.
TEST_F(RoadSync, TwoHomesStartedAsTheReadmePrintsThemEachShowAWindowAndPair)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    const auto asPrinted = [&](const QString &home) {
        auto road = std::make_unique<RoadSession>(x, home, shared);
        road->setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        road->setEnvironment(QStringLiteral("XDG_DATA_HOME"),
                             home + QStringLiteral("/.local/share"));
        for (const char *name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            road->unsetEnvironment(QString::fromLatin1(name));
        return road;
    };
    auto first = asPrinted(firstHome.path());
    ASSERT_TRUE(first->start());
    ASSERT_TRUE(first->pair());
    auto second = asPrinted(secondHome.path());
    ASSERT_TRUE(second->start());
    ASSERT_TRUE(second->pair());
    EXPECT_EQ(second->quit(), 0) << second->output();
    EXPECT_EQ(first->quit(), 0) << first->output();
}

// A program of the home whose sync logs its steps; offline, it is held so as GUI tests hold
// it.
std::unique_ptr<RoadSession> syncSession(XInput &x, const QString &home,
                                         const std::optional<SharedCloud> &shared, bool online)
{
    auto road = std::make_unique<RoadSession>(x, home, shared);
    road->setEnvironment(QStringLiteral("QT_LOGGING_RULES"),
                         QStringLiteral("qz.network.document.sync.debug=true"));
    if (!online)
        road->setEnvironment(QStringLiteral("SQUISH_NETWORK_ONLINE"), QStringLiteral("0"));
    return road;
}

// Both homes paired, a notebook of that name made in the first and arrived in the second,
// both programs ended: the notebook's id, empty when a step failed.
QString pairBothWithANotebook(XInput &x, const QString &firstHome, const QString &secondHome,
                              const std::optional<SharedCloud> &shared, const QString &name)
{
    auto second = syncSession(x, secondHome, shared, true);
    if (!second->start() || !second->pair()) {
        ADD_FAILURE() << "the second program did not pair\n" << second->output();
        return {};
    }
    auto first = syncSession(x, firstHome, shared, true);
    if (!first->start() || !first->pair()) {
        ADD_FAILURE() << "the first program did not pair\n" << first->output();
        return {};
    }
    const QString id = first->createNotebook(name);
    const bool arrived = !id.isEmpty()
        && windowtest::waitFor([&] { return !metadataOnDisk(second->root(), id).isEmpty(); },
                               60000);
    EXPECT_TRUE(arrived) << second->output();
    EXPECT_EQ(first->quit(), 0);
    EXPECT_EQ(second->quit(), 0);
    return arrived ? id : QString();
}

// In a program held offline, as GUI tests hold it: a stroke from `from` to `to` on the first
// page of the notebook of the first card, stored before the program quits.
void drawOffline(XInput &x, RoadSession &road, const QString &name, const QString &id, QPoint from,
                 QPoint to)
{
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.open(kFirstCell, name));
    x.drag(road.onScreen(from), road.onScreen(to));
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return inkNear(grabWindow(road.window), (from + to) / 2); }, 10000))
        << "no stroke shown";
    ASSERT_TRUE(road.closeDocument());
    EXPECT_TRUE(
        windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 1; }, 20000));
    EXPECT_EQ(road.quit(), 0);
}

// Trashed with the Delete key in one program, the notebook moves to the trash of the other
// once the push has told it of the change.
TEST_F(RoadSync, ANotebookTrashedInOneProgramGoesToTheTrashOfTheOther)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession second(x, secondHome.path(), shared);
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.pair());
    const QString name = QStringLiteral("Old notes");
    QString id;
    {
        RoadSession first(x, firstHome.path(), shared);
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.pair());
        id = first.createNotebook(name);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(windowtest::waitFor(
            [&] { return !metadataOnDisk(second.root(), id).isEmpty(); }, 60000))
            << second.output();
        // Two windows share the display: the key goes to the one that has the focus.
        x.focus(first.window.id);
        ASSERT_FALSE(clickAndSettle(x, first.window, kFirstCell).isNull()) << "not selected";
        x.pressKey(XK_Delete);
        ASSERT_TRUE(windowtest::waitFor(
            [&] { return parentOnDisk(first.root(), id) == QStringLiteral("trash"); }, 10000));
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return parentOnDisk(second.root(), id) == QStringLiteral("trash"); }, 60000))
            << "parent in the second library: " << parentOnDisk(second.root(), id).toStdString()
            << "\n"
            << second.output();
        EXPECT_EQ(first.quit(), 0) << first.output();
    }
    x.click(second.onScreen(kTrashFilter));
    const auto trash = second.compareWhenSettled(QStringLiteral("road-sync-trashed.png"), 20000);
    EXPECT_LT(trash.share, 0.01) << trash.describe();
    EXPECT_EQ(second.quit(), 0) << second.output();
}

// One page edited in both programs while each is offline (the program held offline as GUI
// tests hold it): once both have synced again, the page holds both strokes in both
// libraries. The second one to sync finds the cloud's copy beside its own and merges them.
TEST_F(RoadSync, APageEditedOfflineInBothHoldsBothEditsInBothAfterTheySync)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    const QString name = QStringLiteral("Both sides");
    QString id;
    const auto session
        = [&](const QString &home, bool online) { return syncSession(x, home, shared, online); };
    // Both paired, the notebook made in the first and arrived in the second.
    id = pairBothWithANotebook(x, firstHome.path(), secondHome.path(), shared, name);
    ASSERT_FALSE(id.isEmpty());
    drawOffline(x, *session(firstHome.path(), false), name, id, kRoadStrokeFrom, kRoadStrokeTo);
    drawOffline(x, *session(secondHome.path(), false), name, id, QPoint(300, 500),
                QPoint(700, 560));
    ASSERT_FALSE(HasFatalFailure());

    // Each program syncs once it starts online; a run that ended well is in its log.
    const auto syncedAfterStart = [&](RoadSession &road) {
        return windowtest::waitFor(
            [&] { return road.output().find("Got sync status: Success") != std::string::npos; },
            60000);
    };
    {
        auto first = session(firstHome.path(), true);
        ASSERT_TRUE(first->start());
        ASSERT_TRUE(syncedAfterStart(*first)) << first->output();
        EXPECT_EQ(first->quit(), 0);
    }
    {
        auto second = session(secondHome.path(), true);
        ASSERT_TRUE(second->start());
        const QString remote = second->root() + QLatin1Char('/') + id;
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                return documentStrokesOnDisk(second->root(), id) == 2
                    && QDir(remote).entryList({QStringLiteral("*.remote")}).isEmpty();
            },
            60000))
            << "strokes in the second library: " << documentStrokesOnDisk(second->root(), id)
            << "\n"
            << second->output();
        // The merged page goes up again.
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                const std::string out = second->output();
                const auto first = out.find("Got sync status: Success");
                return first != std::string::npos
                    && out.find("Got sync status: Success", first + 1) != std::string::npos;
            },
            60000));
        ASSERT_TRUE(second->open(kFirstCell, name));
        const auto page = second->compareWhenSettled(QStringLiteral("road-sync-merged.png"));
        EXPECT_LT(page.share, 0.01) << page.describe();
        ASSERT_TRUE(second->closeDocument());
        EXPECT_EQ(second->quit(), 0);
    }
    {
        auto first = session(firstHome.path(), true);
        ASSERT_TRUE(first->start());
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return documentStrokesOnDisk(first->root(), id) == 2; }, 60000))
            << "strokes in the first library: " << documentStrokesOnDisk(first->root(), id) << "\n"
            << first->output();
        EXPECT_EQ(first->quit(), 0);
    }
}

// A rename made offline in one program, a later rename offline in the other, then a tag
// given in the first: once all have synced, both libraries hold the later name and the tag.
// Each field of the metadata keeps its own latest edit; the first program's metadata as a
// whole is the newest (its tag), which once took its older name along.
TEST_F(RoadSync, ALaterRenameOnTheOtherDeviceOutlivesAnEarlierRenameTaggedAfterIt)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    const QString id = [&] {
        RoadSession second(x, secondHome.path(), shared);
        EXPECT_TRUE(second.start() && second.pair());
        RoadSession first(x, firstHome.path(), shared);
        EXPECT_TRUE(first.start() && first.pair());
        const QString made = first.createNotebook(QStringLiteral("Draft"));
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return !metadataOnDisk(second.root(), made).isEmpty(); }, 60000))
            << second.output();
        EXPECT_EQ(first.quit(), 0);
        EXPECT_EQ(second.quit(), 0);
        return made;
    }();
    ASSERT_FALSE(id.isEmpty());
    ASSERT_FALSE(HasFatalFailure());

    // The first card selected: the bar shows the selection's buttons.
    const auto selectFirstCard = [&](RoadSession &road) {
        const QImage before = waitForSteady(road.window);
        x.click(road.onScreen(kFirstCell));
        return !waitForChange(road.window, before, 0.002, 10000).isNull();
    };
    const auto offline = [&](const QString &home, const std::function<void(RoadSession &)> &edit) {
        RoadSession road(x, home, shared);
        road.setEnvironment(QStringLiteral("SQUISH_NETWORK_ONLINE"), QStringLiteral("0"));
        ASSERT_TRUE(road.start());
        ASSERT_TRUE(selectFirstCard(road)) << "no selection";
        edit(road);
        EXPECT_EQ(road.quit(), 0) << road.output();
    };
    const auto rename = [&](const QString &name) {
        return [&, name](RoadSession &road) {
            x.click(road.onScreen(kRenameBarButton));
            ASSERT_FALSE(waitForSteady(road.window).isNull());
            // The offered name is selected: what is typed replaces it.
            x.type(name);
            x.pressReturn();
            EXPECT_TRUE(windowtest::waitFor(
                [&] { return metadataOnDisk(road.root(), id).value("visibleName") == name; },
                10000))
                << "not renamed: " << road.output();
        };
    };
    offline(firstHome.path(), rename(QStringLiteral("Early name")));
    offline(secondHome.path(), rename(QStringLiteral("Later name")));
    offline(firstHome.path(), [&](RoadSession &road) {
        EXPECT_TRUE(road.tagSelected(id, QStringLiteral("travel")));
    });
    ASSERT_FALSE(HasFatalFailure());

    // Online again, the first, then the second, which meets the conflict and sends the
    // merge up, then the first, which takes it.
    const auto syncsAndHolds = [&](const QString &home, bool merged) {
        RoadSession road(x, home, shared);
        road.setEnvironment(QStringLiteral("QT_LOGGING_RULES"),
                            QStringLiteral("qz.network.document.sync.debug=true"));
        ASSERT_TRUE(road.start());
        const QString files = road.root() + QLatin1Char('/') + id;
        const auto holds = [&] {
            return metadataOnDisk(road.root(), id).value("visibleName")
                == QStringLiteral("Later name")
                && tagsOnDisk(road.root(), id) == QStringList {"travel"}
            && cloudHoldsFiles(
                       shared->dataFolder,
                       {files + QStringLiteral(".metadata"), files + QStringLiteral(".content")});
        };
        // Idle after a success: the program that merged syncs once more to send the merge up,
        // and a program quit while that run is under way leaves the cloud's copy as it was.
        const auto settled = [&] {
            const std::string output = road.output();
            const std::size_t last = output.rfind("Got sync status: ");
            return last != std::string::npos
                && output.compare(last, 24, "Got sync status: Success") == 0;
        };
        EXPECT_TRUE(windowtest::waitFor([&] { return settled() && (!merged || holds()); }, 60000))
            << "name "
            << metadataOnDisk(road.root(), id).value("visibleName").toString().toStdString()
            << ", tags " << tagsOnDisk(road.root(), id).join(u',').toStdString() << "\n"
            << road.output();
        EXPECT_EQ(road.quit(), 0) << road.output();
    };
    syncsAndHolds(firstHome.path(), false);
    syncsAndHolds(secondHome.path(), true);
    syncsAndHolds(firstHome.path(), true);
}

// A notebook emptied from the trash in one program while the other, offline, drew on it: the
// drawing comes back to the first program with the notebook, which its window says, by name.
TEST_F(RoadSync, ANotebookDeletedForGoodThatTheOtherDrewOnOfflineComesBackAndIsToldOf)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    const QString name = QStringLiteral("Kept notes");
    const auto session
        = [&](const QString &home, bool online) { return syncSession(x, home, shared, online); };
    QString id;
    id = pairBothWithANotebook(x, firstHome.path(), secondHome.path(), shared, name);
    ASSERT_FALSE(id.isEmpty());
    drawOffline(x, *session(secondHome.path(), false), name, id, kRoadStrokeFrom, kRoadStrokeTo);
    ASSERT_FALSE(HasFatalFailure());

    auto first = session(firstHome.path(), true);
    ASSERT_TRUE(first->start());
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return linesLogged(*first, "Got sync status: Success") > 0; }, 60000))
        << first->output();
    ASSERT_FALSE(clickAndSettle(x, first->window, kFirstCell).isNull()) << "not selected";
    x.pressKey(XK_Delete);
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return parentOnDisk(first->root(), id) == QStringLiteral("trash"); }, 10000));
    EXPECT_FALSE(clickAndSettle(x, first->window, kTrashFilter, 0.01).isNull()) << "no trash";
    // "Empty trash", then the confirmation's "Delete"; the removal reaches the cloud.
    const size_t before = linesLogged(*first, "Got sync status: Success");
    EXPECT_FALSE(clickAndSettle(x, first->window, kFirstBarButton).isNull()) << "not asked";
    x.click(first->onScreen(kConfirmDeleteButton));
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            return metadataOnDisk(first->root(), id).isEmpty()
                && linesLogged(*first, "Got sync status: Success") > before;
        },
        60000))
        << first->output();

    // The other program online sends its drawing up; the cloud's push brings the notebook
    // back to the first one, which says why.
    {
        auto second = session(secondHome.path(), true);
        ASSERT_TRUE(second->start());
        EXPECT_EQ(documentStrokesOnDisk(second->root(), id), 1);
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return documentStrokesOnDisk(first->root(), id) == 1; }, 90000))
            << "strokes in the first library: " << documentStrokesOnDisk(first->root(), id)
            << "\n--- first:\n"
            << first->output() << "\n--- second:\n"
            << second->output();
        // The other window came over it.
        x.raise(first->window.id);
        const auto told = bandWhenSettled(*first, kRoadNotificationBand,
                                          QStringLiteral("road-sync-deleted-came-back.png"));
        EXPECT_LT(told.share, 0.01) << told.describe();
        EXPECT_EQ(second->quit(), 0);
    }
    EXPECT_EQ(first->quit(), 0);
}

} // namespace
