/*
 * Keeps, in one SQLite database, each account's root with its generation, the index of its blobs,
 * the sync reports, and the tables of the generation tree. A call to open connects, sets how
 * commits reach the disk and brings the tables up to date; the other methods use the statement
 * cache that it makes, so it comes first. Roots change only by a compare-and-swap of their
 * generation, within a transaction. Blob rows hold a size and a checksum, not the contents, and
 * are written with a lighter flush than the rest.
 */
#include "sync-store.h"

#include "sql-query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace localcloud {

namespace {

// Run in full by each open, one statement per entry because the SQLite driver executes a single
// statement at a time. IF NOT EXISTS leaves a table that is already there as it is, so a column
// added here doesn't reach existing databases: it needs a step of its own in open, as crc32c has.
constexpr const char *Schema[] = {
    "CREATE TABLE IF NOT EXISTS roots (account TEXT PRIMARY KEY, hash TEXT NOT NULL, "
    "generation INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS blobs (account TEXT NOT NULL, name TEXT NOT NULL, "
    "size INTEGER NOT NULL, crc32c INTEGER, PRIMARY KEY (account, name))",
    "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "account TEXT NOT NULL, device TEXT NOT NULL, body BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS gentree_library (account TEXT PRIMARY KEY, "
    "generation INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS gentree_entries (account TEXT NOT NULL, uuid TEXT NOT NULL, "
    "generation INTEGER NOT NULL, hash TEXT NOT NULL, size INTEGER NOT NULL, "
    "deleted INTEGER NOT NULL, PRIMARY KEY (account, uuid))",
    "CREATE TABLE IF NOT EXISTS gentree_files (account TEXT NOT NULL, uuid TEXT NOT NULL, "
    "path TEXT NOT NULL, generation INTEGER NOT NULL, hash TEXT NOT NULL, "
    "size INTEGER NOT NULL, PRIMARY KEY (account, uuid, path))",
    "CREATE TABLE IF NOT EXISTS gentree_sessions (id TEXT PRIMARY KEY, account TEXT NOT NULL, "
    "uuid TEXT NOT NULL, pre_generation INTEGER NOT NULL, post_hash TEXT NOT NULL, "
    "ops BLOB NOT NULL, received BLOB NOT NULL, created INTEGER NOT NULL)",
};

} // namespace

// Qt registers connections by name for the whole process; a random name keeps two stores from
// replacing each other's connection.
SyncStore::SyncStore() : m_connection(QUuid::createUuid().toString(QUuid::WithoutBraces)) { }

SyncStore::~SyncStore()
{
    // The order matters: the cached statements go while their connection still exists, and the
    // member handle is emptied before removeDatabase, which expects that no handle or query uses
    // the connection any more.
    m_statements.reset();
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

pestd::expected<void, QString> SyncStore::open(const QString &path)
{
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_database.setDatabaseName(path);
    m_statements = std::make_unique<StatementCache>(m_database);
    if (!m_database.open())
        return pestd::unexpected(
            QStringLiteral("cannot open %1: %2").arg(path, m_database.lastError().text()));
    QSqlQuery query(m_database);
    // Write-ahead logging with full syncs: a commit that returned is on disk, and a reader
    // never waits for a writer.
    for (const char *statement :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        if (!query.exec(QLatin1String(statement)))
            return pestd::unexpected(
                QStringLiteral("cannot set up %1: %2").arg(path, query.lastError().text()));
    }
    for (const char *statement : Schema) {
        if (!query.exec(QLatin1String(statement)))
            return pestd::unexpected(QStringLiteral("cannot make the tables of %1: %2")
                                         .arg(path, query.lastError().text()));
    }
    // A data folder of an earlier version indexes its blobs without their checksums: those are
    // taken from the file when one is asked for.
    bool hasChecksums = false;
    // Each row of table_info describes one column, with its name at index 1. Tables just made from
    // Schema have crc32c already, so only an older blobs table is altered. If this query fails,
    // the ALTER is tried as well, and its error ends the open.
    if (query.exec(QStringLiteral("PRAGMA table_info(blobs)"))) {
        while (query.next())
            hasChecksums = hasChecksums || query.value(1).toString() == u"crc32c";
    }
    if (!hasChecksums && !query.exec(QStringLiteral("ALTER TABLE blobs ADD COLUMN crc32c INTEGER")))
        return pestd::unexpected(QStringLiteral("cannot add checksums to the blobs of %1: %2")
                                     .arg(path, query.lastError().text()));
    return {};
}

// None both when the account has no root yet and when the read failed; the caller can't tell these
// apart.
std::optional<SyncRoot> SyncStore::root(const QString &accountId)
{
    Statement query = m_statements->prepared("SELECT hash, generation FROM roots WHERE account = ?",
                                             {accountId});
    if (!run(query, "root not read") || !query->next())
        return std::nullopt;
    return SyncRoot {query->value(0).toString().toLatin1(), query->value(1).toLongLong()};
}

// Stores the hash only if the account's generation is still the expected one, and returns the new
// generation. An account without a root counts as generation 0: a first swap expecting 0 stores 1,
// and a second one that also expects 0 then reads 1 and gets Stale.
pestd::expected<qint64, SwapFailure> SyncStore::swapRoot(const QString &accountId, qint64 expected,
                                                         const QByteArray &hash)
{
    Transaction transaction(m_database);
    if (!transaction.isOpen())
        return pestd::unexpected(SwapFailure::StorageFailed);
    Statement read
        = m_statements->prepared("SELECT generation FROM roots WHERE account = ?", {accountId});
    if (!run(read, "root not read"))
        return pestd::unexpected(SwapFailure::StorageFailed);
    const qint64 current = read->next() ? read->value(0).toLongLong() : 0;
    // The generation is copied out by now; this ends the select before the same row is written.
    read->finish();
    if (current != expected)
        return pestd::unexpected(SwapFailure::Stale);
    const qint64 next = current + 1;
    Statement write
        = m_statements->prepared("INSERT INTO roots (account, hash, generation) VALUES (?, ?, ?) "
                                 "ON CONFLICT (account) DO UPDATE SET hash = excluded.hash, "
                                 "generation = excluded.generation",
                                 {accountId, QString::fromLatin1(hash), next});
    // The new generation is handed out only after the commit, so a client never learns of one that
    // was not stored.
    if (!run(write, "root not stored") || !transaction.commit())
        return pestd::unexpected(SwapFailure::StorageFailed);
    return next;
}

// Call this outside a transaction: SQLite refuses to change the synchronous setting within one.
bool SyncStore::addBlob(const QString &accountId, const QByteArray &name, qint64 size,
                        quint32 crc32c)
{
    // The row is one a lookup checks against the blob file, and that an upload of the blob
    // writes again: it need not reach the disk before the reply, and reaches it with the next
    // full commit (the root's). A flush of the log for every blob was a third of an upload.
    Statement lighter = m_statements->prepared("PRAGMA synchronous=NORMAL", {});
    Statement full = m_statements->prepared("PRAGMA synchronous=FULL", {});
    if (!run(lighter, "blob index not set up"))
        return false;
    const bool indexed = addBlobRow(accountId, name, size, crc32c);
    // The full setting is restored first, whether or not the row was written. With the operands
    // swapped, a failed row would skip it, and later root commits could be lost in a power
    // failure.
    return run(full, "blob index not set up") && indexed;
}

// A name indexed before gets the new size and checksum in place of the old. The checksum is
// widened to 64 bits so that values from 2^31 up stay positive: 0xFFFFFFFF is stored as 4294967295
// and blobChecksum narrows it back.
bool SyncStore::addBlobRow(const QString &accountId, const QByteArray &name, qint64 size,
                           quint32 crc32c)
{
    Statement query = m_statements->prepared(
        "INSERT OR REPLACE INTO blobs (account, name, size, crc32c) VALUES (?, ?, ?, ?)",
        {accountId, QString::fromLatin1(name), size, qint64(crc32c)});
    return run(query, "blob not indexed");
}

// The size is part of the lookup, so a row written for contents of another length gives no
// checksum. None also stands for a missing row, a row without a checksum and a failed read.
std::optional<quint32> SyncStore::blobChecksum(const QString &accountId, const QByteArray &name,
                                               qint64 size)
{
    Statement query = m_statements->prepared(
        "SELECT crc32c FROM blobs WHERE account = ? AND name = ? AND size = ?",
        {accountId, QString::fromLatin1(name), size});
    if (!run(query, "blob not looked up") || !query->next() || query->value(0).isNull())
        return std::nullopt;
    return quint32(query->value(0).toLongLong());
}

// Fills in a checksum worked out later, but never overwrites one, nor touches a row whose size
// differs. Matching no row is not an error in SQL, so true doesn't prove that a row changed.
bool SyncStore::keepBlobChecksum(const QString &accountId, const QByteArray &name, qint64 size,
                                 quint32 crc32c)
{
    Statement query
        = m_statements->prepared("UPDATE blobs SET crc32c = ? WHERE account = ? AND name = ? AND "
                                 "size = ? AND crc32c IS NULL",
                                 {qint64(crc32c), accountId, QString::fromLatin1(name), size});
    return run(query, "blob checksum not kept");
}

// Asks the index alone, not the blob's file; a failed lookup reads as false.
bool SyncStore::hasBlob(const QString &accountId, const QByteArray &name)
{
    Statement query = m_statements->prepared("SELECT 1 FROM blobs WHERE account = ? AND name = ?",
                                             {accountId, QString::fromLatin1(name)});
    return run(query, "blob not looked up") && query->next();
}

bool SyncStore::addReport(const QString &accountId, const QString &deviceId, const QByteArray &body)
{
    Statement query
        = m_statements->prepared("INSERT INTO reports (account, device, body) VALUES (?, ?, ?)",
                                 {accountId, deviceId, body});
    return run(query, "report not stored");
}

// Oldest first: the ids that addReport's inserts receive grow with each report.
std::vector<StoredReport> SyncStore::reports(const QString &accountId)
{
    Statement query = m_statements->prepared(
        "SELECT device, body FROM reports WHERE account = ? ORDER BY id", {accountId});
    return rows(query, "reports not read", [](const QSqlQuery &row) {
        return StoredReport {row.value(0).toString(), row.value(1).toByteArray()};
    });
}

} // namespace localcloud
