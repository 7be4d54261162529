// The sync store and the blob files on their own: accounts see only their own roots and
// blobs, and a blob whose write fails is not there afterwards.

#include "blob-files.h"
#include "body-spool.h"
#include "checksums.h"
#include "sql-query.h"
#include "sync-store.h"

#include "failing-replace.h"

#include "testsupport/fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QSqlQuery>
#include <QThreadPool>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using namespace localcloud;

using lctest::FailingReplace;

const QString Alice = QStringLiteral("local|alice");
const QString Bob = QStringLiteral("local|bob");

TEST(LocalCloudSyncStore, accountsSeeOnlyTheirOwnRootsBlobsAndReports)
{
    qztest::TempDir dir;
    SyncStore store;
    ASSERT_TRUE(store.open(dir.filePath("sync.sqlite")).has_value());
    FileSystem fileSystem;
    BlobFiles blobs(fileSystem, dir.filePath("blobs"));
    const QByteArray data = "alice's page";
    const QByteArray name = sha256Hex(data);

    ASSERT_TRUE(store.swapRoot(Alice, 0, name).has_value());
    ASSERT_TRUE(blobs.write(Alice, name, data));
    ASSERT_TRUE(store.addBlob(Alice, name, data.size(), crc32c::value(data)));
    ASSERT_TRUE(store.addReport(Alice, "desktop-1", "{}"));
    EXPECT_EQ(store.blobChecksum(Alice, name, data.size()), crc32c::value(data));
    EXPECT_FALSE(store.blobChecksum(Alice, name, data.size() + 1).has_value())
        << "a checksum of a blob of another size";
    EXPECT_FALSE(store.blobChecksum(Bob, name, data.size()).has_value());

    EXPECT_FALSE(store.root(Bob).has_value());
    EXPECT_FALSE(store.hasBlob(Bob, name));
    EXPECT_FALSE(blobs.exists(Bob, name));
    EXPECT_FALSE(blobs.read(Bob, name, 1000).has_value());
    EXPECT_TRUE(store.reports(Bob).empty());
    // Bob's first root starts at his own generation 0, whatever Alice's is.
    EXPECT_EQ(store.swapRoot(Bob, 0, name).unwrap_as(), 1);
    EXPECT_EQ(store.swapRoot(Alice, 1, name).unwrap_as(), 2);
    EXPECT_EQ(blobs.read(Alice, name, 1000).value_or(QByteArray()), data);
    // Larger than allowed is refused, not cut.
    EXPECT_FALSE(blobs.read(Alice, name, data.size() - 1).has_value());
}

// A data folder of an earlier version indexes its blobs without checksums: it opens, its
// blobs have none until they are stored again, and then they do.
TEST(LocalCloudSyncStore, aBlobIndexWithoutChecksumsGetsThem)
{
    qztest::TempDir dir;
    const QString path = dir.filePath("sync.sqlite");
    const QByteArray name = sha256Hex("old");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
        database.setDatabaseName(path);
        ASSERT_TRUE(database.open());
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec("CREATE TABLE blobs (account TEXT NOT NULL, name TEXT NOT NULL, "
                               "size INTEGER NOT NULL, PRIMARY KEY (account, name))"));
        ASSERT_TRUE(query.exec("INSERT INTO blobs VALUES ('local|alice', '"
                               + QString::fromLatin1(name) + "', 3)"));
    }
    QSqlDatabase::removeDatabase("old");
    SyncStore store;
    ASSERT_TRUE(store.open(path).has_value());
    EXPECT_TRUE(store.hasBlob(Alice, name));
    EXPECT_FALSE(store.blobChecksum(Alice, name, 3).has_value());
    ASSERT_TRUE(store.addBlob(Alice, name, 3, crc32c::value("old")));
    EXPECT_EQ(store.blobChecksum(Alice, name, 3), crc32c::value("old"));
}

// The store keeps its statements between calls. One that is in use further up the stack is
// not reset under its reader, and a read that was left after its first row holds no read
// transaction open afterwards: the write-ahead log can still be checkpointed in full.
TEST(LocalCloudSyncStore, keptStatementsLetGoOfTheirResults)
{
    qztest::TempDir dir;
    SyncStore store;
    ASSERT_TRUE(store.open(dir.filePath("sync.sqlite")).has_value());
    ASSERT_TRUE(store.addReport(Alice, "desktop-1", "first"));
    ASSERT_TRUE(store.addReport(Alice, "desktop-2", "second"));
    StatementCache statements(store.database());
    const char *reports = "SELECT body FROM reports WHERE account = ? ORDER BY id";
    {
        Statement outer = statements.prepared(reports, {Alice});
        ASSERT_TRUE(run(outer, "reports not read"));
        ASSERT_TRUE(outer->next());
        {
            Statement inner = statements.prepared(reports, {Alice});
            ASSERT_TRUE(run(inner, "reports not read"));
            ASSERT_TRUE(inner->next());
            EXPECT_EQ(inner->value(0).toByteArray(), "first");
        }
        ASSERT_TRUE(outer->next());
        EXPECT_EQ(outer->value(0).toByteArray(), "second");
    }
    for (int round = 0; round < 2; ++round) {
        Statement again = statements.prepared(reports, {Alice});
        ASSERT_TRUE(run(again, "reports not read"));
        ASSERT_TRUE(again->next());
        EXPECT_EQ(again->value(0).toByteArray(), "first");
    }
    ASSERT_TRUE(store.swapRoot(Alice, 0, sha256Hex("root")).has_value());
    ASSERT_TRUE(store.root(Alice).has_value());
    // A second connection checkpoints: a read still open on the first would keep it busy.
    SyncStore other;
    ASSERT_TRUE(other.open(dir.filePath("sync.sqlite")).has_value());
    QSqlQuery checkpoint(other.database());
    ASSERT_TRUE(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    ASSERT_TRUE(checkpoint.next());
    EXPECT_EQ(checkpoint.value(0).toInt(), 0) << "the checkpoint was blocked";
}

// A file system that counts the flushes of folder entries, and fails them on demand.
class CountingFolderFlushes : public FileSystem
{
public:
    bool sync(const QString &path, SyncScope scope) override
    {
        if (scope != SyncScope::FolderEntry)
            return FileSystem::sync(path, scope);
        if (failing)
            return false;
        ++flushes;
        return FileSystem::sync(path, scope);
    }
    std::atomic<int> flushes = 0;
    std::atomic<bool> failing = false;
};

// Blobs placed have their contents and their folders' entries on disk when they are flushed,
// each folder once, before a root names them; a folder that failed to flush is flushed on the
// next try.
TEST(LocalCloudSyncStore, movedInBlobsHaveTheirFoldersFlushedOnceBeforeTheRoot)
{
    qztest::TempDir dir;
    CountingFolderFlushes fileSystem;
    BlobFiles blobs(fileSystem, dir.filePath("blobs"));
    const auto place = [&](const QByteArray &data) {
        const std::unique_ptr<BodySpool> body = BodySpool::open(dir.path(), data.size());
        if (!body || !body->append(data) || !body->finish())
            return QByteArray();
        const QByteArray name = sha256Hex(data);
        bool madeFolder = false;
        bool pending = false;
        if (blobs.place(Alice, name, *body, madeFolder, pending) != BlobFiles::Placed::Yes)
            return QByteArray();
        if (madeFolder)
            blobs.noteMadeFolder(Alice, name);
        blobs.notePlaced(Alice, name, pending);
        return name;
    };
    // Two blobs whose names share their first two digits, and a third in another folder.
    QByteArray first, second, third;
    for (int n = 0; second.isEmpty() || third.isEmpty(); ++n) {
        const QByteArray data = "page " + QByteArray::number(n);
        const QByteArray name = sha256Hex(data);
        if (first.isEmpty())
            first = data;
        else if (second.isEmpty() && name.left(2) == sha256Hex(first).left(2))
            second = data;
        else if (third.isEmpty() && name.left(2) != sha256Hex(first).left(2))
            third = data;
    }
    ASSERT_FALSE(place(first).isEmpty());
    ASSERT_FALSE(place(second).isEmpty());
    EXPECT_EQ(blobs.read(Alice, sha256Hex(second), 100).value_or(QByteArray()), second);
    ASSERT_FALSE(place(third).isEmpty());
    // New folders too are flushed with the names, before the root.
    EXPECT_EQ(fileSystem.flushes, 0) << "an upload flushed a folder on its own path";
    const int beforeRoot = fileSystem.flushes;
    // Side by side on workers, as the service flushes them.
    QThreadPool workers;
    fileSystem.failing = true;
    EXPECT_FALSE(blobs.flush(&workers));
    fileSystem.failing = false;
    EXPECT_TRUE(blobs.flush(&workers));
    // The two blob folders, the account's folder that holds them and the one of all accounts.
    EXPECT_EQ(fileSystem.flushes - beforeRoot, 4) << "one flush for each of the four folders";
    EXPECT_TRUE(blobs.flush());
    EXPECT_EQ(fileSystem.flushes - beforeRoot, 4) << "a flushed folder was flushed again";
}

TEST(LocalCloudSyncStore, swapTakesOnlyTheCurrentGenerationAndSurvivesReopening)
{
    qztest::TempDir dir;
    const QByteArray first = sha256Hex("first"), second = sha256Hex("second");
    {
        SyncStore store;
        ASSERT_TRUE(store.open(dir.filePath("sync.sqlite")).has_value());
        const struct
        {
            const char *name;
            qint64 expected;
            QByteArray hash;
            std::optional<qint64> generation;
        } rows[] = {
            {"ahead of a new account", 1, first, std::nullopt},
            {"new account", 0, first, 1},
            {"again from 0", 0, second, std::nullopt},
            {"from the current", 1, second, 2},
            {"behind", 1, first, std::nullopt},
            {"ahead", 5, first, std::nullopt},
        };
        for (const auto &row : rows) {
            const auto swapped = store.swapRoot(Alice, row.expected, row.hash);
            EXPECT_EQ(swapped.has_value(), row.generation.has_value()) << row.name;
            if (swapped && row.generation) {
                EXPECT_EQ(swapped.unwrap_as(), *row.generation) << row.name;
            }
            if (!swapped) {
                EXPECT_EQ(swapped.unwrap_error_as(), SwapFailure::Stale) << row.name;
            }
        }
    }
    SyncStore reopened;
    ASSERT_TRUE(reopened.open(dir.filePath("sync.sqlite")).has_value());
    const std::optional<SyncRoot> root = reopened.root(Alice);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->hash, second);
    EXPECT_EQ(root->generation, 2);
}

TEST(LocalCloudSyncStore, blobWhoseWriteFailsIsNotThere)
{
    qztest::TempDir dir;
    FailingReplace fileSystem;
    BlobFiles blobs(fileSystem, dir.filePath("blobs"));
    const QByteArray data = "never whole";
    fileSystem.failing = true;
    EXPECT_FALSE(blobs.write(Alice, sha256Hex(data), data));
    EXPECT_FALSE(blobs.exists(Alice, sha256Hex(data)));
    fileSystem.failing = false;
    EXPECT_TRUE(blobs.write(Alice, sha256Hex(data), data));
    EXPECT_EQ(blobs.read(Alice, sha256Hex(data), 100).value_or(QByteArray()), data);
}

TEST(LocalCloudChecksums, crc32cAndItsFieldAreThoseThatClientsCompute)
{
    const struct
    {
        const char *name;
        QByteArray data;
        quint32 crc;
        QByteArray field;
    } rows[] = {
        {"nothing", "", 0, "crc32c=AAAAAA=="},
        // The check value of CRC-32C.
        {"123456789", "123456789", 0xe3069283, "crc32c=4waSgw=="},
        {"32 zeros", QByteArray(32, '\0'), 0x8a9136aa, "crc32c=ipE2qg=="},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(crc32c::value(row.data), row.crc) << row.name;
        EXPECT_EQ(googHashOf(row.data), row.field) << row.name;
        EXPECT_EQ(crc32cFromGoogHash(row.field), row.crc) << row.name;
        // Continuing over a split gives the same.
        const qsizetype half = row.data.size() / 2;
        EXPECT_EQ(crc32c::extend(crc32c::value(row.data.left(half)), row.data.mid(half)), row.crc)
            << row.name;
    }
    EXPECT_EQ(crc32cFromGoogHash("md5=AAAAAAAAAAAAAAAAAAAAAA==, CRC32C=4waSgw=="), 0xe3069283);
    EXPECT_EQ(crc32cFromGoogHash("crc32c=AAAAAA==,crc32c=4waSgw=="), 0xe3069283);
    EXPECT_FALSE(crc32cFromGoogHash("crc32c=AAAA").has_value());
    EXPECT_FALSE(crc32cFromGoogHash("crc32c=!!!!!!==").has_value());
    EXPECT_FALSE(crc32cFromGoogHash("").has_value());
}

TEST(LocalCloudChecksums, sha256IsTheStandardsWholeOrInPiecesOrReadFromADevice)
{
    const struct
    {
        const char *name;
        QByteArray data;
        QByteArray hex;
    } rows[] = {
        {"nothing", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Longer than what a device is read in at a time.
        {"a million a's", QByteArray(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(sha256Hex(row.data), row.hex) << row.name;
        Sha256 pieces;
        const qsizetype third = row.data.size() / 3;
        pieces.addData(QByteArrayView(row.data).first(third));
        // Reading the digest between the pieces leaves it open for the rest.
        EXPECT_EQ(pieces.hex(), sha256Hex(row.data.first(third))) << row.name;
        pieces.addData(QByteArrayView(row.data).sliced(third));
        EXPECT_EQ(pieces.hex(), row.hex) << row.name;

        QBuffer device;
        device.setData(row.data);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        Sha256 read;
        EXPECT_TRUE(read.addData(device)) << row.name;
        EXPECT_EQ(read.hex(), row.hex) << row.name;
    }
    // A device that cannot be read gives no digest of it.
    QBuffer closed;
    Sha256 unread;
    EXPECT_FALSE(unread.addData(closed));
}

} // namespace
