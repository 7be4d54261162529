// What the synchroniser's reports do to the library: statuses to the failure state and its
// messages, finished documents to reloaded, loaded and purged entries, and an entry whose
// lock another holder keeps to an update that waits for the next run.

#include "helper-fixture.h"

#include "entry/entry.h"
#include "entryfile/entry-files.h"
#include "filesystem/file-locker.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace syncinterfacetest;
using pefm::libs::syncinterface::DocumentSyncInterfaceHelper;
using pefm::libs::syncinterface::groupPathsByEntry;
using pefm::libs::syncinterface::pageIdFromPath;
using qzsync::Status;

const QString kDoc = QStringLiteral("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d");
const QString kPage = QStringLiteral("5d1e0c3b-2a49-4f87-9e6d-1c2b3a4d5e6f");

entry::file::Path relPath(const QString &text)
{
    return entry::file::Path(QByteArrayView(text.toUtf8()));
}

TEST(SyncInterfacePaths, pathsGoToTheirEntryAndPagePathsNameTheirPage)
{
    struct Row
    {
        QString path;
        bool grouped;
        std::optional<QString> page;
    };
    const std::vector<Row> rows {
        {kDoc + ".metadata", true, std::nullopt},
        {kDoc + "/" + kPage + ".qz", true, kPage},
        {kDoc + "/" + kPage + "-metadata.json", true, kPage},
        {kDoc + "/" + kPage + ".qz.remote", true, std::nullopt},
        {kDoc + ".pdf", true, std::nullopt},
        {kDoc + "/" + kPage + ".png", true, std::nullopt},
        // Neither "/" nor ".", and a first part that is no UUID.
        {kDoc, false, std::nullopt},
        {"trash.metadata", false, std::nullopt},
        {"not-a-uuid/" + kPage + ".qz", false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const auto grouped = groupPathsByEntry({relPath(row.path)});
        EXPECT_EQ(grouped.size(), row.grouped ? 1u : 0u);
        if (row.grouped) {
            EXPECT_EQ(grouped.begin()->first, entry::Id(kDoc));
        }
        EXPECT_EQ(pageIdFromPath(relPath(row.path)), row.page);
    }
}

// Aborted shows nothing and marks no failure; every other final status but Success marks
// one, with its reason in a person's words, and shows the reason when the run told a detail.
// The detail itself is the engine's text and never reaches a person.
TEST_F(HelperTest, aFinalStatusSetsTheFailureStateAndShowsItsReason)
{
    const QString noInternet = QStringLiteral(
        "Unable to connect to the Internet. \nCheck your network settings and try again.");
    const QString unableToSync
        = QStringLiteral("Unable to sync. \nTry restarting if the problem persists");
    const QString notPaired = QStringLiteral(
        "You're not connected to the cloud. Check if your app is paired to a Corvantine account.");
    const QString notReady
        = QStringLiteral("Your content is not ready. \nTry restarting if the problem persists.");
    const QString noCloud = QStringLiteral("No cloud connection");
    // What the program does next, in place of advice to restart: the first try comes after
    // seconds.
    const QString retried = QStringLiteral("\nSync tries again by itself within a minute.");
    const QString cloudFull = QStringLiteral("The cloud has no room to store your documents.");
    const QString diskFull = QStringLiteral(
        "The disk of this computer is full: documents from the cloud wait for room on it.");
    struct Row
    {
        Status status;
        QString detail;
        bool failure;
        bool shown;
        QString reason;
        // The machine's network when the run ends.
        bool online = true;
    };
    const std::vector<Row> rows {
        {Status::Success, {}, false, false, {}},
        {Status::Aborted, "stopped", false, false, {}},
        // No reply at all: with a network it is the cloud that could not be reached (stopped
        // or refusing), not the Internet.
        {Status::NetworkError, {}, true, false, noCloud + retried},
        {Status::NetworkError, {}, true, false, noInternet + retried, false},
        {Status::CommunicationError, "Network failure: 500", true, true,
         QStringLiteral("Unable to sync.") + retried},
        {Status::CommunicationError, "Root schema download error: 0", true, true,
         QStringLiteral("Unable to sync.") + retried},
        {Status::CloudFull, "The cloud has no room: 507", true, true, cloudFull + retried},
        // Another user's program holds the synchroniser's name on the bus: it gets nothing,
        // and the person learns what stops sync and who can end it.
        {Status::ForeignSynchronizer, "The synchronizer on the bus runs as another user", true,
         true,
         QStringLiteral("Sync is stopped: the synchronizer on this computer runs as another "
                        "user. Ask your administrator to end it.")
             + retried},
        // Only a newer program helps: nothing is tried again.
        {Status::UpdateRequired, "update", true, true, unableToSync},
        {Status::AuthenticationError, {}, true, false, notPaired},
        {Status::DiskError, "Unable to open file: 0", true, true, notReady + retried},
        // Room on the disk comes back without a word to the program, which tries again.
        {Status::DiskFull, {}, true, false, diskFull + retried},
        {Status::DiskFull, "Could not write entire file (9/18)", true, true, diskFull + retried},
    };
    makeHelper();
    for (const Row &row : rows) {
        SCOPED_TRACE(fmt::format("{} {}", row.status, row.detail.toStdString()));
        QSignalSpy errors(helper.get(), &DocumentSyncInterfaceHelper::error);
        QSignalSpy finished(helper.get(), &DocumentSyncInterfaceHelper::finished);
        QSignalSpy updates(helper.get(), &DocumentSyncInterfaceHelper::updateRequired);
        helper->onSyncStatusChanged(Status::Syncing, {});
        EXPECT_TRUE(helper->isSyncing());
        setOnline(row.online);
        helper->onSyncStatusChanged(row.status, row.detail);
        setOnline(true);
        EXPECT_FALSE(helper->isSyncing());
        EXPECT_EQ(helper->hasFailure(), row.failure);
        ASSERT_EQ(errors.count(), row.shown ? 1 : 0);
        if (row.shown) {
            EXPECT_EQ(errors.at(0).at(0).toString(), row.reason);
        }
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toBool(), row.status == Status::Success);
        EXPECT_EQ(updates.count(), row.status == Status::UpdateRequired ? 1 : 0);
        EXPECT_EQ(helper->lastFailure(), row.reason);
        // A new request starts without the old failure.
        helper->requestEntrySync(entry::Id());
        EXPECT_FALSE(helper->hasFailure());
        EXPECT_TRUE(helper->lastFailure().isEmpty());
        letTimerFire();
    }
}

// A failure after another while the flag stays set (a request came during the run) still
// announces its own reason.
TEST_F(HelperTest, aSecondFailureWithAnotherReasonIsAnnounced)
{
    makeHelper();
    helper->onSyncStatusChanged(Status::Syncing, {});
    helper->onSyncStatusChanged(Status::CommunicationError, QStringLiteral("Network failure: 503"));
    ASSERT_TRUE(helper->hasFailure());
    QSignalSpy changes(helper.get(), &DocumentSyncInterfaceHelper::hasFailureChanged);
    helper->onSyncStatusChanged(Status::Syncing, {});
    helper->requestEntrySync(entry::Id());
    helper->onSyncStatusChanged(Status::NetworkError, {});
    EXPECT_TRUE(helper->hasFailure());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(helper->lastFailure(),
              QStringLiteral("No cloud connection\nSync tries again by itself within a minute."));
}

// A catalogue that words the texts of one context its own way.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QByteArrayView(context) != "main")
            return {};
        return QStringLiteral("[") + QString::fromUtf8(source) + QStringLiteral("]");
    }
    bool isEmpty() const override { return false; }
};

// A failure's reason follows a change of language made after it, and says so to whoever
// shows it; with no failure there is nothing to word again.
TEST_F(HelperTest, aFailuresReasonFollowsAChangeOfLanguage)
{
    makeHelper();
    QSignalSpy changes(helper.get(), &DocumentSyncInterfaceHelper::hasFailureChanged);
    helper->retranslate();
    EXPECT_EQ(changes.count(), 0);
    helper->onSyncStatusChanged(Status::Syncing, {});
    helper->onSyncStatusChanged(Status::NetworkError, {});
    ASSERT_TRUE(helper->lastFailure().startsWith(QStringLiteral("No cloud connection")));
    changes.clear();
    MarkingTranslator marking;
    ASSERT_TRUE(QCoreApplication::installTranslator(&marking));
    helper->retranslate();
    QCoreApplication::removeTranslator(&marking);
    EXPECT_TRUE(helper->lastFailure().startsWith(QStringLiteral("[No cloud connection]")))
        << helper->lastFailure().toStdString();
    EXPECT_EQ(changes.count(), 1);
    helper->retranslate();
    EXPECT_TRUE(helper->lastFailure().startsWith(QStringLiteral("No cloud connection")));
}

// A run that fails, or is stopped, leaves no document showing an upload or a download that
// no longer moves.
TEST_F(HelperTest, aRunThatFailsClearsTheTransfersItLeftPartWay)
{
    const struct
    {
        const char *name;
        qzsync::ProgressType direction;
        Status end;
    } rows[] = {
        {"an upload when the cloud goes", qzsync::ProgressType::Upload, Status::NetworkError},
        {"a download when a reply is broken", qzsync::ProgressType::Download,
         Status::CommunicationError},
        {"an upload when the run is stopped", qzsync::ProgressType::Upload, Status::Aborted},
    };
    const entry::Id id = writeDocument(QStringLiteral("Moving"));
    makeHelper();
    const std::shared_ptr<Entry> entry = library->entry(id);
    ASSERT_TRUE(entry);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Q_EMIT record.proxy->syncStatusChanged(Status::Syncing, {});
        Q_EMIT record.proxy->documentProgress(id, 0.5, row.direction);
        ASSERT_TRUE(entry->isUploading() || entry->isDownloading());
        Q_EMIT record.proxy->syncStatusChanged(row.end, {});
        EXPECT_FALSE(entry->isUploading());
        EXPECT_FALSE(entry->isDownloading());
        EXPECT_EQ(entry->syncProgress(), 0.0);
    }
}

TEST_F(HelperTest, aFinishedDocumentIsReloadedAndLosesItsDirtyMarker)
{
    const entry::Id id = writeDocument(QStringLiteral("Before"));
    makeHelper();
    const std::shared_ptr<Entry> entry = library->entry(id);
    ASSERT_TRUE(entry);
    writeEntry(QStringLiteral("DocumentType"), QStringLiteral("After"), {}, id);
    const QString dirty = entry::Files(library->basePath(), id).dirtyPath();
    writeFile(id.toString() + QStringLiteral(".dirty"));
    ASSERT_TRUE(QFileInfo::exists(dirty));
    entry->setUploading(true);

    Q_EMIT record.proxy->documentFinished(id, {relPath(id.toString() + ".metadata")}, {});
    EXPECT_EQ(entry->visibleName(), QStringLiteral("After"));
    EXPECT_FALSE(QFileInfo::exists(dirty));
    EXPECT_FALSE(entry->isUploading());
}

TEST_F(HelperTest, anUnknownEntryIsLoadedAndADeletedOneIsPurged)
{
    const entry::Id gone = writeDocument(QStringLiteral("Gone"));
    makeHelper();
    const entry::Id arrived(QStringLiteral("2c9e3fa0-9074-4f5c-9c90-914eac2d3e4f"));
    QSignalSpy loads(library.get(), &pefm::libs::library::Library::requestLoadEntry);
    Q_EMIT record.proxy->documentFinished(arrived, {relPath(arrived.toString() + ".metadata")}, {});
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.at(0).at(0).value<entry::Id>(), arrived);

    ASSERT_TRUE(library->entry(gone));
    Q_EMIT record.proxy->pathsDeleted(
        {relPath(gone.toString() + "/" + kPage + ".qz"), relPath(gone.toString() + ".metadata")});
    EXPECT_FALSE(library->entry(gone));
}

// An entry deleted for good on this computer that sync brings back, because another device
// changed it before the deletion reached that device, is kept and told of once, by the name it
// came back with, also after a restart; an entry deleted by another device, or a new one,
// comes without a word.
TEST_F(HelperTest, anEntryDeletedForGoodHereThatComesBackIsToldOfOnce)
{
    struct Row
    {
        const char *name;
        // Deleted for good here, by another device (the cloud's deletion), or never here.
        enum { Here, Elsewhere, New } deletion;
        // The helper and the library start anew between the deletion and the return.
        bool restarted;
        bool told;
    };
    const Row rows[] = {
        {"deleted here", Row::Here, false, true},
        {"deleted here before a restart", Row::Here, true, true},
        {"deleted by another device", Row::Elsewhere, false, false},
        {"new from the cloud", Row::New, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const entry::Id id = writeDocument(QStringLiteral("Before"));
        makeHelper();
        if (row.deletion == Row::Here) {
            ASSERT_TRUE(library->deleteEntry(library->entry(id)));
        } else if (row.deletion == Row::Elsewhere) {
            Q_EMIT record.proxy->pathsDeleted({relPath(id.toString() + ".metadata")});
        } else {
            ASSERT_TRUE(library->purgeEntry(id));
        }
        ASSERT_FALSE(library->entry(id));
        if (row.restarted) {
            helper.reset();
            library.reset();
            makeHelper();
        }
        QSignalSpy notices(helper.get(), &DocumentSyncInterfaceHelper::notice);
        // Downloaded as the other device left it, renamed there.
        writeEntry(QStringLiteral("DocumentType"), QStringLiteral("Changed elsewhere"), {}, id);
        for (int report = 0; report < 2; ++report)
            Q_EMIT record.proxy->documentFinished(id, {relPath(id.toString() + ".metadata")}, {});
        ASSERT_EQ(notices.count(), row.told ? 1 : 0);
        if (row.told) {
            EXPECT_EQ(notices.at(0).at(0).toString(),
                      QStringLiteral("\"Changed elsewhere\" was deleted on this computer, but "
                                     "another device changed it meanwhile: it is back, with "
                                     "those changes."));
        }
        helper.reset();
        library.reset();
    }
}

// Another holder of the entry's lock keeps its files: the update is not applied under it,
// the entry shows a sync error, and the update is applied once the next run has ended.
TEST_F(HelperTest, anEntryWhoseLockIsHeldElsewhereIsUpdatedAfterTheNextRun)
{
    Entry::setLockTimeouts(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
    const entry::Id id = writeDocument(QStringLiteral("Before"));
    makeHelper();
    const std::shared_ptr<Entry> entry = library->entry(id);
    ASSERT_TRUE(entry);
    writeEntry(QStringLiteral("DocumentType"), QStringLiteral("After"), {}, id);
    {
        FileLocker other(entry::Files::lockFilePath(id));
        std::unique_lock held(other);
        Q_EMIT record.proxy->documentFinished(id, {relPath(id.toString() + ".metadata")}, {});
        EXPECT_EQ(entry->visibleName(), QStringLiteral("Before"));
        EXPECT_TRUE(entry->hasSyncError());
        EXPECT_EQ(entry->lockLevel(), 0);
    }
    helper->onSyncStatusChanged(Status::Syncing, {});
    helper->onSyncStatusChanged(Status::Success, {});
    EXPECT_EQ(entry->visibleName(), QStringLiteral("After"));
    EXPECT_FALSE(entry->hasSyncError());
    Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
}

TEST_F(HelperTest, documentProgressMarksTheDirectionOnlyBetweenTheEnds)
{
    const entry::Id id = writeDocument();
    makeHelper();
    const std::shared_ptr<Entry> entry = library->entry(id);
    ASSERT_TRUE(entry);
    Q_EMIT record.proxy->documentProgress(id, 0.5, qzsync::ProgressType::Upload);
    EXPECT_TRUE(entry->isUploading());
    Q_EMIT record.proxy->documentProgress(id, 0.5, qzsync::ProgressType::Download);
    EXPECT_TRUE(entry->isDownloading());
    EXPECT_TRUE(entry->isUploading());
    Q_EMIT record.proxy->documentProgress(id, 1.0, qzsync::ProgressType::Download);
    EXPECT_FALSE(entry->isDownloading());
    EXPECT_FALSE(entry->isUploading());
    Q_EMIT record.proxy->entryFailed(id);
    EXPECT_TRUE(entry->hasSyncError());
}

} // namespace
