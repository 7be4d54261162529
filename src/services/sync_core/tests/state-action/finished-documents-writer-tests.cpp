// The writer that stores finished documents off the sync thread: which of a document's steps
// reached the disk, what only a wholly stored document gets, and documents withdrawn while
// they wait or while their group is being stored.

#include "state-action/finished-documents-writer.h"

#include "sync_core/hash.h"

#include "failing-file-system.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qzsync::FinishedDocumentsWriter;
using Operation = fstest::FailingFileSystem::Operation;

const entry::Id kFirst("0b7c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e01");
const entry::Id kSecond("0b7c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e02");
const entry::Id kThird("0b7c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e03");

// Holds the flush of any path that contains the text until it is let go.
class HoldingFileSystem : public fstest::FailingFileSystem
{
public:
    explicit HoldingFileSystem(QString held) : m_held(std::move(held)) { }

    bool sync(const QString &path, SyncScope scope) override
    {
        if (path.contains(m_held)) {
            std::unique_lock lock(m_mutex);
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        }
        return FailingFileSystem::sync(path, scope);
    }
    bool waitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_holding; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    const QString m_held;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
};

class FinishedDocumentsWriterTest : public ::testing::Test
{
protected:
    QString text(const entry::Id &id) const { return id.toString(); }

    // A notebook of two downloaded files, its page in a folder of its own, and the hash its
    // metadata must have for a synced copy.
    FinishedDocumentsWriter::Document document(const entry::Id &id,
                                               const QByteArray &expectedMetadata = {})
    {
        const QByteArray metadata = "metadata of " + id.toByteArray();
        FinishedDocumentsWriter::Document made {id, {}, {}, {}, {}};
        made.downloads.push_back({cache.writeFile(text(id) + ".metadata-1", metadata),
                                  library->filePath(text(id) + ".metadata")});
        made.downloads.push_back({cache.writeFile(text(id) + "-page-1", "page of " + metadata),
                                  library->filePath(text(id) + "/page.qz")});
        made.metadataPath = library->filePath(text(id) + ".metadata");
        made.syncedPath = library->filePath(".synced/" + text(id) + ".metadata");
        made.metadataHash
            = qzsync::hashData(expectedMetadata.isEmpty() ? metadata : expectedMetadata)
                  .toByteArray();
        return made;
    }

    std::unique_ptr<FinishedDocumentsWriter> makeWriter()
    {
        return std::make_unique<FinishedDocumentsWriter>(
            library->path(), &context,
            [this](const FinishedDocumentsWriter::Result &result) { results.push_back(result); });
    }

    bool waitForResults(std::size_t count)
    {
        QElapsedTimer clock;
        clock.start();
        while (results.size() < count && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return results.size() >= count;
    }

    const FinishedDocumentsWriter::Result *resultOf(const entry::Id &id) const
    {
        for (const auto &result : results) {
            if (result.document.id == id)
                return &result;
        }
        return nullptr;
    }

    std::unique_ptr<qztest::TempDir> library = std::make_unique<qztest::TempDir>();
    qztest::TempDir cache;
    QObject context;
    std::vector<FinishedDocumentsWriter::Result> results;
};

struct StoreCase
{
    std::string name;
    std::function<void(fstest::FailingFileSystem &, const qztest::TempDir &library)> arrange;
    // The first document's metadata as the cloud has it; its own when empty.
    QByteArray expectedMetadata;
    bool firstLocked;
    bool firstMoved;
    int firstUnflushedFolders;
    bool firstStored;
    bool firstSyncedCopy;
    bool secondStored;
};

// What a document gets depends on its own steps only (and on the folders it shares), never on
// which other documents were stored in the same group.
TEST_F(FinishedDocumentsWriterTest, aDocumentIsStoredOnlyOnceEveryStepItNeedsReachedTheDisk)
{
    const std::vector<StoreCase> cases {
        {"nothing fails", [](auto &, const auto &) {}, {}, true, true, 0, true, true, true},
        {"the first document's page not flushed",
         [](auto &fs, const auto &) {
             fs.failContaining(Operation::Sync, kFirst.toString() + "-page");
         },
         {},
         true,
         false,
         0,
         false,
         false,
         true},
        {"the first document's own folder not flushed",
         [](auto &fs, const auto &) { fs.fail(Operation::Sync, "/" + kFirst.toString()); },
         {},
         true,
         true,
         1,
         false,
         false,
         true},
        {"the library folder not flushed",
         [](auto &fs, const qztest::TempDir &library) { fs.fail(Operation::Sync, library.path()); },
         {},
         true,
         true,
         1,
         false,
         false,
         false},
        {"the first document's metadata is not the cloud's", [](auto &, const auto &) {},
         "what the cloud has", true, true, 0, true, false, true},
        {"the enumeration lock not taken",
         [](auto &fs, const auto &) { fs.fail(Operation::CreateLockFile); },
         {},
         false,
         false,
         0,
         false,
         false,
         false},
    };
    for (const StoreCase &row : cases) {
        SCOPED_TRACE(row.name);
        library = std::make_unique<qztest::TempDir>();
        results.clear();
        fstest::FailingFileSystem fileSystem;
        row.arrange(fileSystem, *library);
        const auto writer = makeWriter();
        const FinishedDocumentsWriter::Document first = document(kFirst, row.expectedMetadata);
        writer->store(first);
        writer->store(document(kSecond));
        ASSERT_TRUE(waitForResults(2));
        ASSERT_EQ(results[0].document.id, kFirst);
        const FinishedDocumentsWriter::Result &one = results[0];
        EXPECT_EQ(one.unlocked, !row.firstLocked);
        ASSERT_EQ(one.moved.size(), row.firstLocked ? 2u : 0u);
        if (row.firstLocked) {
            EXPECT_EQ(one.moved[0] != 0 && one.moved[1] != 0, row.firstMoved);
        }
        EXPECT_EQ(static_cast<int>(one.unflushedFolders.size()), row.firstUnflushedFolders);
        EXPECT_EQ(QFile::exists(library->filePath(kFirst.toString() + ".dirty")), row.firstStored);
        EXPECT_EQ(QFile::exists(first.syncedPath), row.firstSyncedCopy);
        if (row.firstSyncedCopy) {
            EXPECT_EQ(qztest::readFile(first.syncedPath), qztest::readFile(first.metadataPath));
        }
        EXPECT_EQ(QFile::exists(library->filePath(kSecond.toString() + ".dirty")),
                  row.secondStored);
        // Nothing moves without the lock: the downloads wait in the cache.
        if (!row.firstLocked) {
            EXPECT_TRUE(QFile::exists(first.downloads[0].temporary));
        }
    }
}

// A document's first synced copy has none before it to compare with: that is no warning.
TEST_F(FinishedDocumentsWriterTest, theFirstSyncedCopyOfADocumentIsMadeWithoutAWarning)
{
    fstest::FailingFileSystem fileSystem;
    const qztest::CategoryLogCapture log("*");
    const auto writer = makeWriter();
    const FinishedDocumentsWriter::Document first = document(kFirst);
    writer->store(first);
    ASSERT_TRUE(waitForResults(1));
    EXPECT_TRUE(QFile::exists(first.syncedPath));
    EXPECT_EQ(log.messages(QtWarningMsg).join(u'\n').toStdString(), "");
}

TEST_F(FinishedDocumentsWriterTest, aWithdrawnDocumentThatWaitsIsNeverMoved)
{
    HoldingFileSystem fileSystem(kFirst.toString() + "-page");
    const auto writer = makeWriter();
    writer->store(document(kFirst));
    ASSERT_TRUE(fileSystem.waitUntilHolding());
    const FinishedDocumentsWriter::Document second = document(kSecond);
    writer->store(second);
    writer->withdraw(kSecond);
    fileSystem.release();
    // The third comes after the second would have: once it is in, the second is not coming.
    writer->store(document(kThird));
    ASSERT_TRUE(waitForResults(2));
    EXPECT_EQ(results[0].document.id, kFirst);
    EXPECT_EQ(results[1].document.id, kThird);
    EXPECT_EQ(resultOf(kSecond), nullptr);
    EXPECT_TRUE(QFile::exists(second.downloads[0].temporary));
    EXPECT_FALSE(QFile::exists(second.downloads[0].target));
}

TEST_F(FinishedDocumentsWriterTest, aWithdrawnDocumentBeingStoredIsInPlaceOnceWithdrawn)
{
    HoldingFileSystem fileSystem(kFirst.toString() + "-page");
    const auto writer = makeWriter();
    const FinishedDocumentsWriter::Document first = document(kFirst);
    writer->store(first);
    ASSERT_TRUE(fileSystem.waitUntilHolding());
    std::thread releaser([&fileSystem] { fileSystem.release(); });
    writer->withdraw(kFirst);
    // Its moves are done, whichever of the release and the withdrawal came first.
    EXPECT_TRUE(QFile::exists(first.downloads[1].target));
    EXPECT_FALSE(QFile::exists(first.downloads[1].temporary));
    releaser.join();
}

} // namespace
