// Blob uploads are stored by workers beside the service's thread: an upload whose write waits
// on the disk holds up only the uploads of its own name, each is answered only once its bytes
// are under their name, and a flush before a root waits for the writes under way and makes
// their contents durable before their index rows are written.

#include "blob-files.h"
#include "body-spool.h"
#include "checksums.h"
#include "cloud.h"
#include "notification-hub.h"
#include "request-head.h"
#include "store.h"
#include "sync-service.h"
#include "sync-store.h"

#include "file-mode.h"

#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace uploadorder {
namespace {

using namespace localcloud;

const QString Alice = QStringLiteral("local|alice");
constexpr int WaitMs = 30000;

// Records what reached the disk, in order; while held, every flush of a file's contents and
// (unless only those are held) every move into place but those of one blob waits until
// released (or until a bound, so that a service that waits for it on its own thread ends the
// test instead of hanging it).
class HeldFlushes : public FileSystem
{
public:
    void holdAllBut(const QByteArray &name, bool onlyContents = false)
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_free = QString::fromLatin1(name);
        m_holding = true;
        m_onlyContents = onlyContents;
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> locked(m_lock);
            m_holding = false;
        }
        m_changed.notify_all();
    }
    bool sync(const QString &path, SyncScope scope) override
    {
        const QString file = QFileInfo(path).fileName();
        if (scope == SyncScope::Contents)
            waitUnlessFree(file, true);
        if (scope == SyncScope::Contents && failingContents) {
            note("failed contents " + file.left(64));
            return false;
        }
        const bool synced = FileSystem::sync(path, scope);
        note(scope == SyncScope::FolderEntry ? "folder " + QFileInfo(path).path()
                                             : "contents " + file.left(64));
        return synced;
    }
    bool replace(const QString &from, const QString &to) override
    {
        waitUnlessFree(QFileInfo(to).fileName(), false);
        const bool replaced = FileSystem::replace(from, to);
        note("placed " + to);
        return replaced;
    }
    std::atomic<bool> failingContents = false;

    QStringList log()
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        return m_log;
    }

private:
    void waitUnlessFree(const QString &file, bool contents)
    {
        std::unique_lock<std::mutex> locked(m_lock);
        if (m_holding && (contents || !m_onlyContents) && !file.startsWith(m_free))
            m_changed.wait_for(locked, std::chrono::milliseconds(WaitMs),
                               [&] { return !m_holding; });
    }

    void note(const QString &line)
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_log.append(line);
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_onlyContents = false;
    QString m_free;
    QStringList m_log;
};

QDateTime fixedNow()
{
    return QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
}

// The service's sync side on a data folder of its own, without HTTP.
struct Service
{
    explicit Service(FileSystem &fileSystem)
        : store(fileSystem, dir.filePath("state.json")),
          cloud(store, TokenSigner(QByteArray(32, 'k')), {}, &fixedNow),
          hub(cloud),
          blobs(fileSystem, dir.filePath("blobs"))
    {
        EXPECT_TRUE(QDir().mkpath(dir.filePath("incoming")));
        restart();
    }

    // The service's sync side starts anew on the same data folder, as after a power loss:
    // what it held in memory is gone.
    void restart()
    {
        sync.reset();
        syncStore = std::make_unique<SyncStore>();
        EXPECT_TRUE(syncStore->open(dir.filePath("sync.sqlite")).has_value());
        sync = std::make_unique<SyncService>(*syncStore, blobs, hub, SyncSettings {});
    }

    // Hands the upload to the service; its answer's status, and the blob's bytes under its
    // name when the answer came, are kept under the label, in the order of the answers.
    void upload(const QString &label, const QByteArray &name, const QByteArray &body, bool schema)
    {
        RequestHead head;
        head.method = "PUT";
        head.path = "/sync/v3/files/" + name;
        head.version = "HTTP/1.1";
        head.fields = {{"x-goog-hash", googHashOf(body)},
                       {"qz-filename",
                        schema ? "3f6c2a1e-0000-4000-8000-000000000001.docSchema"
                               : "3f6c2a1e-0000-4000-8000-000000000001.rm"}};
        std::shared_ptr<BodySpool> spool = BodySpool::open(dir.filePath("incoming"), body.size());
        ASSERT_TRUE(spool && spool->append(body) && spool->finish());
        const UserIdentity identity {Alice, "record", "desktop-1", fixedNow().addDays(1)};
        ASSERT_TRUE(sync->handleUpload(head, spool, identity, [this, label, name](Reply reply) {
            order.append(label);
            statuses[label] = reply.status;
            onDisk[label] = blobs.read(Alice, name, 1 << 20).value_or(QByteArray("(none)"));
        }));
    }

    // Where the account's blob of that name lies.
    QString blobPath(const QByteArray &name) const
    {
        return dir.filePath("blobs") + u'/'
            + QString::fromLatin1(sha256Hex(Alice.toUtf8()).left(32)) + u'/'
            + QString::fromLatin1(name.left(2)) + u'/' + QString::fromLatin1(name);
    }

    qztest::TempDir dir;
    Store store;
    Cloud cloud;
    NotificationHub hub;
    BlobFiles blobs;
    std::unique_ptr<SyncStore> syncStore;
    std::unique_ptr<SyncService> sync;
    QStringList order;
    std::map<QString, int> statuses;
    std::map<QString, QByteArray> onDisk;
};

TEST(LocalCloudUploadOrder, aWriteWaitingOnTheDiskHoldsUpOnlyTheUploadsOfItsName)
{
    const QByteArray schemaName = sha256Hex("the schema's name");
    const struct
    {
        const char *name;
        bool schema;
        QByteArray first;
        QByteArray second;
        // Files moved under the name: bytes that are there already are not written again.
        int writes;
    } rows[] = {
        {"the same small blob twice", false, QByteArray(1000, 'a'), QByteArray(1000, 'a'), 1},
        {"the same blob held in a file twice", false, QByteArray(BodySpool::InMemoryBytes + 1, 'b'),
         QByteArray(BodySpool::InMemoryBytes + 1, 'b'), 1},
        {"a schema and then its other text", true, "first text", "the second text", 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HeldFlushes fileSystem;
        Service service(fileSystem);
        const QByteArray name = row.schema ? schemaName : sha256Hex(row.first);
        const QByteArray other(500, 'o');
        fileSystem.holdAllBut(sha256Hex(other));
        service.upload("first", name, row.first, row.schema);
        service.upload("second", name, row.second, row.schema);
        service.upload("other", sha256Hex(other), other, false);

        ASSERT_TRUE(QTest::qWaitFor([&] { return service.order.contains("other"); }, WaitMs))
            << "a blob of another name waited for the held one";
        EXPECT_EQ(service.order.join(u',').toStdString(), "other");
        EXPECT_EQ(service.onDisk["other"], other);
        EXPECT_FALSE(service.blobs.exists(Alice, name));

        fileSystem.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.order.size() == 3; }, WaitMs));
        EXPECT_EQ(service.order.join(u',').toStdString(), "other,first,second");
        for (const char *label : {"first", "second", "other"})
            EXPECT_EQ(service.statuses[label], 200) << label;
        // Each answered once its own bytes were under the name.
        EXPECT_EQ(service.onDisk["first"], row.first);
        EXPECT_EQ(service.onDisk["second"], row.second);
        EXPECT_EQ(service.blobs.read(Alice, name, 1 << 20).value_or(QByteArray()), row.second);
        EXPECT_EQ(lctest::fileMode(service.blobPath(name)), 0600u) << "not private";
        ASSERT_TRUE(service.sync->flushUploads(Alice));
        EXPECT_EQ(service.syncStore->blobChecksum(Alice, name, row.second.size()),
                  crc32c::value(row.second))
            << "the index tells of another file than the one under the name";
        const QStringList log = fileSystem.log();
        EXPECT_EQ(log.count("placed " + service.blobPath(name)), row.writes)
            << log.join(u'\n').toStdString();
        // Each file under the name reached the disk whole by the flush before a root (some
        // perhaps twice: once ahead of it, once by it).
        EXPECT_GE(std::count_if(log.begin(), log.end(),
                                [&](const QString &line) {
                                    return line.startsWith("contents ")
                                        && !line.endsWith(QString::fromLatin1(sha256Hex(other)));
                                }),
                  row.writes)
            << log.join(u'\n').toStdString();
    }
}

// A root sent before the answer to an upload that it names (another connection of the
// account's) is stored only once that blob's name is on disk.
TEST(LocalCloudUploadOrder, aFlushBeforeARootWaitsForTheWritesUnderWay)
{
    HeldFlushes fileSystem;
    Service service(fileSystem);
    const QByteArray body = "a page";
    const QByteArray name = sha256Hex(body);
    service.upload("blob", name, body, false);

    ASSERT_TRUE(service.sync->flushUploads(Alice));
    EXPECT_TRUE(service.syncStore->hasBlob(Alice, name));
    const QStringList log = fileSystem.log();
    const QString path = service.blobPath(name);
    const qsizetype placed = log.indexOf("placed " + path);
    ASSERT_GE(placed, 0) << log.join(u'\n').toStdString();
    EXPECT_GT(log.lastIndexOf("folder " + QFileInfo(path).path()), placed)
        << log.join(u'\n').toStdString();

    // Answered all the same, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.order.isEmpty(); }, WaitMs));
    QTest::qWait(0);
    EXPECT_EQ(service.order.join(u',').toStdString(), "blob");
    EXPECT_EQ(service.statuses["blob"], 200);
}

// An upload is answered once its blob is under its name, before its contents are flushed:
// those reach the disk with the flush before a root, and only then does the index say that the
// blob is whole. A power loss before that flush may leave the name over torn contents, which no
// stored root names; the service that starts again takes the blob's next upload for it, not
// the torn file.
TEST(LocalCloudUploadOrder, aBlobIsIndexedOnlyOnceItsContentsAreOnDisk)
{
    const QByteArray body(2000, 'p');
    const QByteArray name = sha256Hex(body);
    const struct
    {
        const char *name;
        // The flush before the root fails, or the service starts again before it.
        bool flushFails;
        bool powerLoss;
    } rows[] = {
        {"flushed", false, false},
        {"a flush that failed, then one that passed", true, false},
        {"a power loss before the flush", false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HeldFlushes fileSystem;
        Service service(fileSystem);
        // Every flush of contents waits: the answer does not.
        fileSystem.holdAllBut("none", true);
        service.upload("blob", name, body, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.order.isEmpty(); }, WaitMs));
        EXPECT_EQ(service.statuses["blob"], 200);
        EXPECT_EQ(service.onDisk["blob"], body);
        EXPECT_FALSE(service.syncStore->hasBlob(Alice, name))
            << "indexed before its contents were flushed";
        EXPECT_FALSE(fileSystem.log().contains("contents " + QString::fromLatin1(name)))
            << "flushed before the answer";

        if (row.flushFails) {
            fileSystem.failingContents = true;
            fileSystem.release();
            EXPECT_FALSE(service.sync->flushUploads(Alice)) << "a root would name it";
            EXPECT_FALSE(service.syncStore->hasBlob(Alice, name));
            fileSystem.failingContents = false;
        }
        fileSystem.release();
        if (row.powerLoss) {
            // An orderly end flushes what it placed; a power loss takes the row and the
            // contents that were not flushed yet.
            service.restart();
            QSqlQuery forget(service.syncStore->database());
            ASSERT_TRUE(forget.exec(QStringLiteral("DELETE FROM blobs")));
            QFile torn(service.blobPath(name));
            ASSERT_TRUE(torn.resize(body.size() / 2));
            service.order.clear();
            service.upload("again", name, body, false);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !service.order.isEmpty(); }, WaitMs));
            EXPECT_EQ(service.statuses["again"], 200);
            EXPECT_EQ(service.onDisk["again"], body) << "the torn file was kept";
        }
        ASSERT_TRUE(service.sync->flushUploads(Alice));
        const QStringList log = fileSystem.log();
        EXPECT_TRUE(log.contains("contents " + QString::fromLatin1(name)))
            << log.join(u'\n').toStdString();
        EXPECT_EQ(service.syncStore->blobChecksum(Alice, name, body.size()), crc32c::value(body));
        EXPECT_EQ(service.blobs.read(Alice, name, 1 << 20).value_or(QByteArray()), body);
    }
}

} // namespace
} // namespace uploadorder
