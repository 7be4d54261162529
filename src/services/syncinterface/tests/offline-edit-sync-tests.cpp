// Two devices of one account against the local cloud: one changes a document while it cannot
// reach the cloud, the other changes the same document online, and both then sync; or the
// one's change waits through a failed sync or a kill of its program.

#include "offline-edit-fixture.h"

#include "syncinterface/document-sync-interface-helper.h"
#include "syncinterface/metadata-resolver.h"
#include "syncinterface/synchronizer-in-process.h"

#include "library/library.h"
#include "library/librarycontroller.h"
#include "user/userinfo.h"

#include "fakes/fake-auth-provider.h"
#include "testsupport/qstring-print.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Named: a using-directive in an unnamed namespace would reach every later file of a unity
// build.
namespace offlineedittest {

TEST_F(OfflineEditTest, aRenameMadeOfflineAndAMoveMadeOnlineAreBothKept)
{
    ASSERT_NO_FATAL_FAILURE(shareNotes(R"({"fileType":"notebook"})"));
    ASSERT_EQ(readJson(*second, ".metadata").value("visibleName"), "Notes");

    // The first device is offline: only the second one reaches the cloud with its move.
    changeJson(
        *second, ".metadata",
        {{"parent", "4d2f1c3b-0a9e-4b8d-9c7f-6e5d4c3b2a19"}, {"lastModified", "1798424840698"}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    changeJson(*first, ".metadata",
               {{"visibleName", "Renamed"}, {"lastModified", "1798424845229"}});

    // Back online, the first device meets the cloud's copy of the moved document.
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    resolveConflict(*first, ".metadata", pefm::libs::syncinterface::metadata::resolve);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);

    for (const Device *device : {first.get(), second.get()}) {
        const QJsonObject metadata = readJson(*device, ".metadata");
        EXPECT_EQ(metadata.value("visibleName"), "Renamed");
        EXPECT_EQ(metadata.value("parent"), "4d2f1c3b-0a9e-4b8d-9c7f-6e5d4c3b2a19");
    }
    EXPECT_EQ(readJson(*first, ".metadata"), readJson(*second, ".metadata"));
}

// The same without the copy both devices last shared (a library synced by an earlier version,
// or its copies lost): the second device renamed the document before the first's offline
// rename and tagged it after. The first device's rename is the later one of the name, and
// both devices keep it; the cloud's copy taken whole had undone it.
TEST_F(OfflineEditTest, aRenameMadeOfflineOutlivesAnEarlierRenameWithoutTheSharedCopy)
{
    ASSERT_NO_FATAL_FAILURE(shareNotes(R"({"fileType":"notebook"})"));
    ASSERT_TRUE(QDir(first->library.filePath(QStringLiteral(".synced"))).removeRecursively());

    changeJson(*second, ".metadata",
               {{"visibleName", "Yours"},
                {"fieldsModified", QJsonObject {{"visibleName", "1798424840698"}}},
                {"lastModified", "1798424850000"}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    changeJson(*first, ".metadata",
               {{"visibleName", "Mine"},
                {"fieldsModified", QJsonObject {{"visibleName", "1798424845229"}}},
                {"lastModified", "1798424845229"}});

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    resolveConflict(*first, ".metadata", pefm::libs::syncinterface::metadata::resolve);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);

    for (const Device *device : {first.get(), second.get()})
        EXPECT_EQ(readJson(*device, ".metadata").value("visibleName"), "Mine");
    EXPECT_EQ(readJson(*first, ".metadata"), readJson(*second, ".metadata"));
}

// The first device renames the document; the second tags it and publishes just as the first
// is about to publish its batch, whose root the cloud then refuses. The metadata the refused
// batch uploaded never reached the second device: merged against it as the copy both shared,
// the rename would look like the second device's old name coming back.
TEST_F(OfflineEditTest, aRenameUploadedInARefusedBatchSurvivesTheConflictThatFollows)
{
    ASSERT_NO_FATAL_FAILURE(shareNotes(R"({"fileType":"notebook","tags":[]})"));

    changeJson(
        *second, ".content",
        {{"tags",
          QJsonArray {QJsonObject {{"name", "work"}, {"timestamp", qint64(1798424840698)}}}}});
    changeJson(*second, ".metadata", {{"lastModified", "1798424840698"}});
    changeJson(*first, ".metadata",
               {{"visibleName", "Renamed"}, {"lastModified", "1798424845229"}});
    // Run before the first device's publish starts: nothing of its batch is in flight then.
    bool published = false;
    QObject::connect(first->engine.get(), &Synchronizer::stateTransition, [&](State, State to) {
        if (published || to != State(sync1_5::State::UpdateServerRootHash))
            return;
        published = true;
        EXPECT_EQ(second->sync(), Status::Success) << describe(*second);
    });
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_TRUE(published);
    resolveConflict(*first, ".metadata", pefm::libs::syncinterface::metadata::resolve);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);

    for (const Device *device : {first.get(), second.get()}) {
        EXPECT_EQ(readJson(*device, ".metadata").value("visibleName").toString().toStdString(),
                  "Renamed");
        EXPECT_EQ(readJson(*device, ".content").value("tags").toArray().size(), 1);
    }
    EXPECT_EQ(readJson(*first, ".metadata"), readJson(*second, ".metadata"));
}

// One start of a device's program as far as sync goes: its library loaded from the device's
// folder, and the sync interface's helper driving the engine on the Sync Thread. Its end is
// what a kill leaves behind: nothing of it in memory, the files as they were.
class ProgramSync
{
public:
    using Helper = pefm::libs::syncinterface::DocumentSyncInterfaceHelper;

    ProgramSync(const QString &root, const QByteArray &token)
    {
        auto provider = std::make_unique<httptest::FakeAuthProvider>();
        provider->setToken(token);
        manager->setAuthProvider(std::move(provider));
        pefm::libs::user::UserInfo::Data data;
        data.id = QStringLiteral("auth0|owner");
        data.scopes = {QStringLiteral("sync:tortoise")};
        userInfo.updateFromData(data);
        library = std::make_unique<pefm::libs::library::Library>(
            pefm::libs::library::LibraryConfig {root + QLatin1Char('/'), 2000});
        EXPECT_TRUE(library->init());
        EXPECT_TRUE(QTest::qWaitFor([&] { return library->isReady(); }, 30000));
        helper = std::make_unique<Helper>(
            *library, *manager,
            std::make_unique<SynchronizerInProcess>(*manager, userInfo,
                                                    SynchronizerInProcess::BackendFactory()));
        helper->init();
    }

    // What `ask` sets off, until a run has ended: that run's status.
    Status sync(const std::function<void()> &ask)
    {
        QSignalSpy statuses(helper.get(), &Helper::syncStatusChanged);
        ask();
        std::optional<Status> ended;
        const bool within = QTest::qWaitFor(
            [&] {
                for (const QList<QVariant> &arguments : statuses) {
                    if (const auto status = arguments.at(0).value<Status>();
                        status != Status::Syncing) {
                        ended = status;
                        return true;
                    }
                }
                return false;
            },
            60000);
        return within ? *ended : Status::Syncing;
    }

    // The helper goes first, with the engine's thread, which uses the others.
    std::unique_ptr<http::Manager> manager
        = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
    pefm::libs::user::UserInfo userInfo;
    std::unique_ptr<pefm::libs::library::Library> library;
    std::unique_ptr<Helper> helper;
};

// A notebook trashed on the first device while its edit could not reach the cloud, or just
// before the program was killed, reaches the second device with the first sync after it,
// whatever that sync was asked for: here an edit of another notebook.
TEST_F(OfflineEditTest, aTrashThatDidNotReachTheCloudGoesUpWithTheNextSync)
{
    struct Row
    {
        std::string name;
        // The cloud is stopped while the notebook is trashed; the trash's own sync fails.
        bool cloudStopped;
        // The program is killed after the trash and started again.
        bool restarted;
    };
    const std::vector<Row> rows {
        {"its sync failed, then the program was killed", true, true},
        {"the program was killed before its sync", false, true},
        {"its sync failed", true, false},
    };
    registerSyncTypes();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString trashed = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Named apart: two notebooks of the same files would have the same hash.
        for (const QString &notebook : {trashed, other}) {
            first->library.writeFile(
                notebook + QStringLiteral(".metadata"),
                QStringLiteral(R"({"lastModified":"1798424735643","parent":"",)"
                               R"("type":"DocumentType","visibleName":"%1"})")
                    .arg(notebook)
                    .toUtf8());
            first->library.writeFile(notebook + QStringLiteral(".content"),
                                     R"({"fileType":"notebook"})");
        }
        auto program = std::make_unique<ProgramSync>(first->root, device.userToken);
        ASSERT_EQ(program->sync([&] { program->helper->requestSync(); }), Status::Success);
        ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
        const auto parentIn = [&](const Device &at) {
            QFile file(at.library.filePath(trashed + QStringLiteral(".metadata")));
            return file.open(QIODevice::ReadOnly)
                ? QJsonDocument::fromJson(file.readAll()).object().value("parent").toString()
                : QStringLiteral("(none)");
        };
        ASSERT_EQ(parentIn(*second), QString());

        if (row.cloudStopped)
            cloud.kill();
        {
            pefm::libs::library::LibraryController controller(program->library.get());
            const auto trash
                = [&] { ASSERT_TRUE(controller.moveEntriesToTrash({entry::Id(trashed)})); };
            // Without the cloud the trash's own sync fails; else the program ends before
            // the trash's sync is asked for.
            if (row.cloudStopped) {
                EXPECT_EQ(program->sync(trash), Status::NetworkError);
            } else {
                trash();
            }
        }
        ASSERT_EQ(parentIn(*first), QStringLiteral("trash"));
        if (row.restarted)
            program.reset();
        if (row.cloudStopped) {
            ASSERT_TRUE(cloud.restart()) << cloud.errorString().toStdString();
        }
        if (row.restarted)
            program = std::make_unique<ProgramSync>(first->root, device.userToken);

        EXPECT_EQ(program->sync([&] { program->helper->requestEntrySync(entry::Id(other)); }),
                  Status::Success);
        ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
        EXPECT_EQ(parentIn(*second), QStringLiteral("trash"));
    }
}

// The first device renames a notebook while offline, the second renames it later and syncs,
// then the first tags it and syncs: the second's name is the later edit of the name and
// stays on both, with the first's tag, although the first's copy was changed last.
TEST_F(OfflineEditTest, aLaterRenameOnTheOtherDeviceOutlivesAnEarlierRenameTaggedAfterIt)
{
    registerSyncTypes();
    first->library.writeFile(id + QStringLiteral(".metadata"),
                             R"({"lastModified":"1798424735643","parent":"",)"
                             R"("type":"DocumentType","visibleName":"Notes"})");
    first->library.writeFile(id + QStringLiteral(".content"),
                             R"({"fileType":"notebook","tags":[]})");
    auto program = std::make_unique<ProgramSync>(first->root, device.userToken);
    program->helper->setConflictResolvers(
        {{SyncConflict::Metadata, pefm::libs::syncinterface::metadata::resolve}});
    ASSERT_EQ(program->sync([&] { program->helper->requestSync(); }), Status::Success);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    ASSERT_EQ(readJson(*second, ".metadata").value("visibleName"), "Notes");

    program->manager->setAvailability(LinkProvider::Offline);
    pefm::libs::library::LibraryController controller(program->library.get());
    ASSERT_TRUE(controller.setVisibleName(entry::Id(id), QStringLiteral("First's name")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readJson(*first, ".metadata").value("visibleName") == "First's name"; },
        10000));
    QTest::qWait(5);
    // The second device's program stamps its rename as the first's did.
    const QString later = QString::number(QDateTime::currentMSecsSinceEpoch());
    changeJson(*second, ".metadata",
               {{"visibleName", "Second's name"},
                {"lastModified", later},
                {"fieldsModified", QJsonObject {{"visibleName", later}}}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    QTest::qWait(5);
    ASSERT_TRUE(controller.setEntryTags(entry::Id(id), {QStringLiteral("work")}, {}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return readJson(*first, ".metadata").value("lastModified").toString().toLongLong()
                > later.toLongLong();
        },
        10000));

    // Back online: the first device meets the cloud's copy, settles it, and sends the merge.
    program->manager->setAvailability(LinkProvider::Online);
    ASSERT_EQ(program->sync([&] { program->helper->requestSync(); }), Status::Success);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !QFile::exists(filePath(*first, ".metadata.remote"))
                && readJson(*first, ".metadata").value("visibleName") == "Second's name";
        },
        30000))
        << readJson(*first, ".metadata").value("visibleName").toString().toStdString();
    // The merge goes up in a run of its own.
    ASSERT_EQ(program->sync([&] { program->helper->requestSync(); }), Status::Success);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    for (const Device *device : {first.get(), second.get()}) {
        EXPECT_EQ(readJson(*device, ".metadata").value("visibleName"), "Second's name");
        EXPECT_TRUE(readJson(*device, ".content").value("tags").toArray().contains("work")
                    || QJsonDocument(readJson(*device, ".content")).toJson().contains("\"work\""))
            << QJsonDocument(readJson(*device, ".content")).toJson().toStdString();
    }
}

} // namespace offlineedittest
