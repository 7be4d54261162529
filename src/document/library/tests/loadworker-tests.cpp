#include "library-test-support.h"

#include "library/loadworker.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"

#include "filesystem/file-locker.h"

#include "testsupport/category-log.h"

#include "pestd/scope_guard.h"
#include "testsupport/qstring-print.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <semaphore>
#include <thread>

#include <ostream>
#include <string>

using namespace pefm::libs::library;
using entrytest::waitUntil;
using librarytest::LibraryTest;

namespace {

// Keeps what the loader hands over; called on the loader thread.
struct RecordingConsumer : LoadConsumer
{
    void setThreadedLoadResults(std::vector<std::shared_ptr<Entry>> &&results) override
    {
        if (blockLoads) {
            inLoad = true;
            loadGate.acquire();
        }
        std::lock_guard guard(mutex);
        loads.push_back(std::move(results));
    }
    void setThreadedAppendResults(const std::shared_ptr<Entry> &entry) override
    {
        std::lock_guard guard(mutex);
        appended.push_back(entry);
    }
    size_t loadCount()
    {
        std::lock_guard guard(mutex);
        return loads.size();
    }
    std::vector<entry::Id> lastLoadIds()
    {
        std::lock_guard guard(mutex);
        std::vector<entry::Id> ids;
        for (const auto &entry : loads.back())
            ids.push_back(entry->id());
        return ids;
    }

    std::mutex mutex;
    std::vector<std::vector<std::shared_ptr<Entry>>> loads;
    std::vector<std::shared_ptr<Entry>> appended;
    bool blockLoads = false;
    std::atomic<bool> inLoad = false;
    std::binary_semaphore loadGate {0};
};

class LoadWorkerTest : public LibraryTest
{
protected:
    std::unique_ptr<LibraryLoader> makeLoader(const QString &basePath = {},
                                              qint64 lockTimeoutMs = 300)
    {
        return std::make_unique<LibraryLoader>(
            LibraryConfig {basePath.isEmpty() ? root() : basePath, lockTimeoutMs}, &consumer);
    }
    // Runs one full load and waits for its hand-over.
    void loadOnce(LibraryLoader &loader)
    {
        const size_t before = consumer.loadCount();
        Q_EMIT loader.requestLoadLibrary();
        ASSERT_TRUE(waitUntil([&] { return consumer.loadCount() > before; }));
    }

    RecordingConsumer consumer;
};

TEST_F(LoadWorkerTest, ListsOnlyMetadataFilesNamedAfterAnEntry)
{
    const entry::Id kept = writeDocument();
    writeFile(kept.toString() + QStringLiteral(".copy.metadata"), "{}");
    writeFile(QStringLiteral(".hidden.metadata"), R"({"type":"DocumentType"})");
    const QString upper = entry::createUuidString();
    writeFile(upper + QStringLiteral(".METADATA"), R"({"type":"DocumentType"})");
    writeFile(entry::createUuidString() + QStringLiteral(".metadata.bak"), "{}");
    makeDir(entry::createUuidString() + QStringLiteral(".metadata"));
    writeFile(QStringLiteral("{") + entry::createUuidString() + QStringLiteral("}.metadata"),
              R"({"type":"DocumentType"})");

    qztest::CategoryLogCapture log("qz.library.loader");
    auto loader = makeLoader();
    QSignalSpy progress(loader.get(), &LibraryLoader::progress);
    loadOnce(*loader);

    EXPECT_EQ(consumer.lastLoadIds(), std::vector<entry::Id> {kept});
    // Three listed (the two names of one id and the braced one); one loaded.
    ASSERT_TRUE(waitUntil([&] { return progress.size() >= 3; }));
    EXPECT_EQ(progress.first(), (QVariantList {0, 3}));
    EXPECT_EQ(progress.last(), (QVariantList {1, 3}));
    EXPECT_EQ(log.messages(QtWarningMsg).filter(QStringLiteral("not an entry's metadata")).size(),
              1);
}

TEST_F(LoadWorkerTest, HandsOverTemplatesThenFoldersThenDocumentsTopLevelFirst)
{
    const entry::Id folder = writeFolder();
    const entry::Id nested = writeFolder(QStringLiteral("Nested"), folder);
    const entry::Id topDocument = writeDocument();
    const entry::Id nestedDocument = writeDocument(QStringLiteral("Deep"), folder);
    const entry::Id templ = writeEntry(QStringLiteral("TemplateType"), QStringLiteral("T"), folder);
    auto loader = makeLoader();
    loadOnce(*loader);
    EXPECT_EQ(consumer.lastLoadIds(),
              (std::vector<entry::Id> {templ, folder, nested, topDocument, nestedDocument}));
}

TEST_F(LoadWorkerTest, SortsByIdWithinAKind)
{
    const entry::Id b = writeEntry(QStringLiteral("DocumentType"), QStringLiteral("b"), {},
                                   entry::Id("bbbbbbbb-0000-4000-8000-000000000000"));
    const entry::Id a = writeEntry(QStringLiteral("DocumentType"), QStringLiteral("a"), {},
                                   entry::Id("aaaaaaaa-0000-4000-8000-000000000000"));
    auto loader = makeLoader();
    loadOnce(*loader);
    EXPECT_EQ(consumer.lastLoadIds(), (std::vector<entry::Id> {a, b}));
}

TEST_F(LoadWorkerTest, LeavesOutEntriesThatDoNotLoad)
{
    const entry::Id document = writeDocument();
    const entry::Id unknown = writeEntry(QStringLiteral("ShelfType"));
    const entry::Id broken(entry::createUuidString());
    writeFile(broken.toString() + QStringLiteral(".metadata"), "not json");
    auto loader = makeLoader();
    QSignalSpy failed(loader.get(), &LibraryLoader::loadFailed);
    QSignalSpy progress(loader.get(), &LibraryLoader::progress);
    loadOnce(*loader);
    EXPECT_EQ(consumer.lastLoadIds(), std::vector<entry::Id> {document});
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 2 && progress.size() >= 2; }));
    EXPECT_EQ(progress.last(), (QVariantList {1, 3}));
    QList<entry::Id> failedIds {failed[0][0].value<entry::Id>(), failed[1][0].value<entry::Id>()};
    EXPECT_TRUE(failedIds.contains(unknown));
    EXPECT_TRUE(failedIds.contains(broken));
}

TEST_F(LoadWorkerTest, MissingFolderHandsOverNothing)
{
    qztest::CategoryLogCapture log("qz.library.loader");
    auto loader = makeLoader(root() + QStringLiteral("missing/"));
    QSignalSpy progress(loader.get(), &LibraryLoader::progress);
    loadOnce(*loader);
    EXPECT_TRUE(consumer.loads.back().empty());
    ASSERT_TRUE(waitUntil([&] { return progress.size() == 1; }));
    EXPECT_EQ(progress.first(), (QVariantList {0, 0}));
    EXPECT_EQ(log.messages(QtCriticalMsg).filter(QStringLiteral("Failed loading library!")).size(),
              1);
}

TEST_F(LoadWorkerTest, ReportsStaleResourceMarkers)
{
    const entry::Id stale = writeDocument();
    const QString page = entry::createUuidString();
    writeFile(stale.toString() + u'/' + page + QStringLiteral(".staleresources"));
    auto loader = makeLoader();
    QSignalSpy reported(loader.get(), &LibraryLoader::staleResources);
    loadOnce(*loader);
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 1; }));
    EXPECT_EQ(reported[0][0].value<std::unordered_set<entry::Id>>(),
              std::unordered_set<entry::Id> {stale});
}

TEST_F(LoadWorkerTest, TwoRequestsGiveTwoFullLoads)
{
    writeDocument();
    auto loader = makeLoader();
    Q_EMIT loader->requestLoadLibrary();
    Q_EMIT loader->requestLoadLibrary();
    ASSERT_TRUE(waitUntil([&] { return consumer.loadCount() == 2; }));
    EXPECT_EQ(consumer.loads[0].size(), 1u);
    EXPECT_EQ(consumer.loads[1].size(), 1u);
}

TEST_F(LoadWorkerTest, HandsOverEntriesOnTheApplicationThread)
{
    writeDocument();
    auto loader = makeLoader();
    loadOnce(*loader);
    EXPECT_EQ(consumer.loads.back().front()->thread(), QCoreApplication::instance()->thread());
}

// Large enough that the entries are loaded on several threads: every id once, in the
// order of a one-thread load, each failure reported once, the progress never going back.
TEST_F(LoadWorkerTest, LoadsALargeLibraryOnSeveralThreadsAsOnOne)
{
    constexpr int kFolders = 20;
    constexpr int kDocuments = 200;
    constexpr int kUnknown = 15;
    std::vector<entry::Id> folders;
    for (int f = 0; f < kFolders; ++f)
        folders.push_back(writeFolder(QString::number(f)));
    std::vector<entry::Id> documents;
    for (int d = 0; d < kDocuments; ++d) {
        documents.push_back(writeDocument(QString::number(d), folders[d % kFolders]));
        // A second name of the same id: it loads the same files again, and only one of the
        // two entries is kept.
        if (d % 50 == 0)
            writeFile(documents.back().toString() + QStringLiteral(".copy.metadata"), "{}");
    }
    std::vector<entry::Id> unknown;
    for (int u = 0; u < kUnknown; ++u)
        unknown.push_back(writeEntry(QStringLiteral("ShelfType")));
    const int listed = kFolders + kDocuments + kDocuments / 50 + kUnknown;

    auto loader = makeLoader();
    QSignalSpy failed(loader.get(), &LibraryLoader::loadFailed);
    QSignalSpy progress(loader.get(), &LibraryLoader::progress);
    // The loader's threads run at the lowest nice value, which on a machine busy with other
    // work of the same session (every other test, under ctest) leaves them a sliver of a
    // core: the load is waited for as long as it advances, not for a guessed time.
    Q_EMIT loader->requestLoadLibrary();
    qsizetype stepsSeen = 0;
    QDeadlineTimer stalled(60000);
    ASSERT_TRUE(waitUntil(
        [&] {
            if (progress.size() != stepsSeen) {
                stepsSeen = progress.size();
                stalled.setRemainingTime(60000);
            }
            return consumer.loadCount() == 1 || stalled.hasExpired();
        },
        std::numeric_limits<int>::max()));
    ASSERT_EQ(consumer.loadCount(), 1u) << "the load made no progress for 60 s";

    std::sort(folders.begin(), folders.end());
    std::sort(documents.begin(), documents.end());
    std::vector<entry::Id> expected = folders;
    expected.insert(expected.end(), documents.begin(), documents.end());
    EXPECT_EQ(consumer.lastLoadIds(), expected);
    for (const std::shared_ptr<Entry> &entry : consumer.loads.back())
        EXPECT_EQ(entry->thread(), QCoreApplication::instance()->thread())
            << entry->id().toString().toStdString();

    const auto loaded = static_cast<int>(expected.size());
    ASSERT_TRUE(waitUntil([&] {
        return !progress.isEmpty() && progress.last() == (QVariantList {loaded, listed});
    }));
    int previous = -1;
    for (const QVariantList &step : progress) {
        EXPECT_GE(step[0].toInt(), previous) << "progress went back";
        EXPECT_EQ(step[1].toInt(), listed);
        previous = step[0].toInt();
    }
    ASSERT_TRUE(waitUntil([&] { return failed.size() >= kUnknown; }));
    std::vector<entry::Id> failedIds;
    for (const QVariantList &arguments : failed)
        failedIds.push_back(arguments[0].value<entry::Id>());
    std::sort(failedIds.begin(), failedIds.end());
    std::sort(unknown.begin(), unknown.end());
    EXPECT_EQ(failedIds, unknown);
}

struct SingleEntryCase
{
    const char *name;
    // Who holds the entry's lock while the load is asked for, and for how long.
    bool lockedElsewhere;
    int releaseAfterMs;
    bool metadataExists;
    bool appended;
    const char *type = "CollectionType";
    // How long the loader waits for the lock. A lock that goes while it waits is taken, and
    // the test's release must come within it however slow the machine: that row waits long.
    int lockTimeoutMs = 300;
};

void PrintTo(const SingleEntryCase &row, std::ostream *out)
{
    *out << row.name << " (locked elsewhere " << row.lockedElsewhere << ", released after "
         << row.releaseAfterMs << " ms, metadata " << row.metadataExists << ", " << row.type
         << ", lock time-out " << row.lockTimeoutMs << " ms)";
}

class SingleEntryLoadTest : public LoadWorkerTest,
                            public ::testing::WithParamInterface<SingleEntryCase>
{ };

TEST_P(SingleEntryLoadTest, LoadsUnderTheEntryLock)
{
    const SingleEntryCase &row = GetParam();
    const entry::Id id = row.metadataExists ? writeEntry(QString::fromLatin1(row.type))
                                            : entry::Id(entry::createUuidString());
    auto loader = makeLoader({}, row.lockTimeoutMs);
    QSignalSpy unlockRequests(loader.get(), &LibraryLoader::requestUnlock);
    QSignalSpy failed(loader.get(), &LibraryLoader::loadFailed);

    auto holder = std::make_unique<FileLocker>(entry::Files::lockFilePath(id));
    if (row.lockedElsewhere) {
        ASSERT_TRUE(holder->try_lock());
    }
    // The lock goes only after the loader has found it taken and asked for it, however slow
    // the machine, so that the loader always meets the lock first.
    std::atomic<bool> asked {false};
    QObject::connect(
        loader.get(), &LibraryLoader::requestUnlock, loader.get(), [&asked] { asked = true; },
        Qt::DirectConnection);
    std::thread releaser;
    if (row.lockedElsewhere && row.releaseAfterMs >= 0) {
        releaser = std::thread([&holder, &asked, delay = row.releaseAfterMs] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!asked && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            holder->unlock();
        });
    }
    Q_EMIT loader->requestLoadEntry(id);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard guard(consumer.mutex);
        return !consumer.appended.empty() || !failed.isEmpty();
    }));
    if (releaser.joinable())
        releaser.join();
    std::lock_guard guard(consumer.mutex);
    EXPECT_EQ(consumer.appended.size(), row.appended ? 1u : 0u);
    EXPECT_EQ(failed.size(), row.appended ? 0 : 1);
    EXPECT_EQ(unlockRequests.size(), row.lockedElsewhere ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, SingleEntryLoadTest,
    ::testing::Values(
        SingleEntryCase {"unlocked", false, -1, true, true},
        SingleEntryCase {"releasedInTime", true, 50, true, true, "CollectionType", 30000},
        SingleEntryCase {"neverReleased", true, -1, true, false},
        SingleEntryCase {"noMetadata", false, -1, false, false},
        // A document without its content file is repaired under its own lock
        // while it loads; that lock must be the entry's.
        SingleEntryCase {"repairedWhileLoading", false, -1, true, true, "DocumentType"}),
    [](const ::testing::TestParamInfo<SingleEntryCase> &info) { return info.param.name; });

// The sync may take a document's lock again between the worker's look at the lock and the
// lock of the entry it makes, as it does while forty documents arrive at once: the entry's
// own request to let go reaches the sync, instead of going unheard while the load waits out
// both of the entry's waits and fails.
TEST_F(LoadWorkerTest, AnEntryWhoseLockIsTakenAgainAsksForItThroughTheWorker)
{
    Entry::setLockTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(1));
    const pestd::scope_guard timeouts([] {
        Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
    });
    const entry::Id id = writeEntry(QStringLiteral("DocumentType"));
    const QString lockPath = entry::Files::lockFilePath(id);
    FileLocker sync(lockPath);
    std::atomic<bool> takenAgain = false;
    int made = 0;
    // The worker's own look makes the first lock object of the file, the entry the second.
    fileSystem.beforeLockFile = [&](const QString &path) {
        if (path == lockPath && ++made == 2)
            takenAgain = sync.try_lock();
    };
    auto loader = makeLoader();
    QSignalSpy failed(loader.get(), &LibraryLoader::loadFailed);
    std::atomic<int> asked = 0;
    QObject::connect(
        loader.get(), &LibraryLoader::requestUnlock, loader.get(),
        [&](const entry::Id &contested) {
            if (contested == id && sync.ownsLock())
                sync.unlock();
            ++asked;
        },
        Qt::DirectConnection);

    Q_EMIT loader->requestLoadEntry(id);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard guard(consumer.mutex);
        return !consumer.appended.empty() || !failed.isEmpty();
    }));
    fileSystem.beforeLockFile = nullptr;
    EXPECT_TRUE(takenAgain);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(failed.isEmpty());
    std::lock_guard guard(consumer.mutex);
    EXPECT_EQ(consumer.appended.size(), 1u);
}

// The worker's members are in use until a running load returns: the loader must not be
// destroyed before, however long the load takes past the shutdown delay.
TEST_F(LoadWorkerTest, DestructionWaitsForARunningLoad)
{
    writeDocument();
    LibraryLoader::setShutdownWarningDelay(std::chrono::milliseconds(20));
    consumer.blockLoads = true;
    auto loader = makeLoader();
    Q_EMIT loader->requestLoadLibrary();
    ASSERT_TRUE(waitUntil([&] { return consumer.inLoad.load(); }));
    std::atomic<bool> released = false;
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        consumer.loadGate.release();
    });
    qztest::CategoryLogCapture log("qz.library.loader");
    loader.reset();
    EXPECT_TRUE(released.load());
    releaser.join();
    LibraryLoader::setShutdownWarningDelay(std::chrono::milliseconds(5000));
    EXPECT_EQ(consumer.loadCount(), 1u);
    EXPECT_EQ(log.messages(QtWarningMsg).filter(QStringLiteral("still busy")).size(), 1);
}

} // namespace
