/*
 * Reads and writes the tree through prepared statements on one database, storing a session's
 * operations and received paths as JSON text in its row. A session is added, has its received list
 * rewritten as uploads arrive, and is finally handed to apply(), which turns its operations into
 * file and entry rows. apply() and deleteEntry() share one pattern: open a transaction, compare
 * the entry's generation with the caller's, raise the library's generation, then stamp the rows
 * written with it. That comparison is what keeps two clients from overwriting each other's changes
 * unnoticed.
 */
#include "gentree-store.h"

#include "sql-query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

#include <array>

namespace localcloud {

namespace {

// Every failure of these statements reads the same in the log.
constexpr const char *Gentree = "gentree statement failed";

// The kind is stored as its number, so the values of GentreeOperation::Kind are part of the stored
// format: renumbering them would change the meaning of sessions already in the table. The array
// keeps the order of the operations, which apply() follows.
QByteArray operationsJson(const std::vector<GentreeOperation> &operations)
{
    QJsonArray list;
    for (const GentreeOperation &operation : operations)
        list.append(QJsonObject {{"op", int(operation.kind)},
                                 {"path", operation.path},
                                 {"hash", QString::fromLatin1(operation.hash)},
                                 {"sizeBytes", operation.size}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Reads the keys that operationsJson() writes. Text that does not parse gives an empty list, and a
// missing key gives 0 or an empty string rather than an error.
std::vector<GentreeOperation> operationsFromJson(const QByteArray &json)
{
    std::vector<GentreeOperation> operations;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject object = value.toObject();
        operations.push_back(
            {GentreeOperation::Kind(object.value("op").toInt()), object.value("path").toString(),
             object.value("hash").toString().toLatin1(), object.value("sizeBytes").toInteger()});
    }
    return operations;
}

} // namespace

// The sum does not depend on the order of the hashes, but a hash given twice counts twice. No
// hashes at all give 64 zeros, not an empty string.
QByteArray rollingSum(const std::vector<QByteArray> &hexHashes)
{
    std::array<quint64, 4> lanes {};
    for (const QByteArray &hex : hexHashes) {
        // Anything but a 32-byte hash is left out of the sum, such as the empty hash of a
        // tombstone.
        const QByteArray bytes = QByteArray::fromHex(hex);
        if (bytes.size() != 32)
            continue;
        for (size_t lane = 0; lane < lanes.size(); ++lane) {
            quint64 value = 0;
            // The first byte is the most significant: lane 1 reads bytes 8 to 15, byte 8 ending up
            // in the top bits. Without the cast to quint8 a byte of 0x80 or more could be
            // sign-extended where char is signed and spoil the bits above it.
            for (int index = 0; index < 8; ++index)
                value = (value << 8) | quint8(bytes[int(lane) * 8 + index]);
            // Unsigned overflow wraps and nothing carries into the next lane: ffffffffffffffff
            // plus 1 leaves this lane at 0 and its neighbours as they were.
            lanes[lane] += value;
        }
    }
    QByteArray sum;
    for (const quint64 lane : lanes) {
        // Writes the lane back in the byte order it was read in, top byte first.
        for (int shift = 56; shift >= 0; shift -= 8)
            sum += char(quint8(lane >> shift));
    }
    return sum.toHex();
}

// m_statements is built from m_database by its default initializer, so m_database has to stay
// declared before it in the class.
GentreeStore::GentreeStore(QSqlDatabase database) : m_database(std::move(database)) { }

std::pair<qint64, QByteArray> GentreeStore::library(const QString &accountId)
{
    Statement generation = m_statements.prepared(
        "SELECT generation FROM gentree_library WHERE account = ?", {accountId});
    // An account without a row has had no change yet and stands at 0; a failed statement gives 0
    // as well.
    const qint64 current
        = run(generation, Gentree) && generation->next() ? generation->value(0).toLongLong() : 0;
    std::vector<QByteArray> hashes;
    // Asking for changes after 0 leaves the tombstones out, so the hash covers living entries
    // alone.
    for (const GentreeEntry &entry : entries(accountId, 0))
        hashes.push_back(entry.hash);
    return {current, rollingSum(hashes)};
}

// The bound is exclusive: a client that knows generation 7 passes 7 and gets what was stamped 8 or
// later. Stamps start at 1, so 0 selects all entries. The result is ordered by uuid, not by
// generation.
std::vector<GentreeEntry> GentreeStore::entries(const QString &accountId, qint64 after)
{
    Statement query
        = m_statements.prepared("SELECT uuid, generation, hash, size, deleted FROM gentree_entries "
                                "WHERE account = ? AND generation > ? ORDER BY uuid",
                                {accountId, after});
    std::vector<GentreeEntry> found = rows(query, Gentree, [](const QSqlQuery &row) {
        return GentreeEntry {row.value(0).toString(), row.value(1).toLongLong(),
                             row.value(2).toString().toLatin1(), row.value(3).toLongLong(),
                             row.value(4).toBool()};
    });
    // A listing since a generation names the deletions too; the whole library does not.
    if (after == 0)
        std::erase_if(found, [](const GentreeEntry &entry) { return entry.deleted; });
    return found;
}

// A deleted entry is still found, with its deleted flag set, so callers have to look at the flag.
// No row and a failed statement both give none.
std::optional<GentreeEntry> GentreeStore::entry(const QString &accountId, const QString &uuid)
{
    Statement query
        = m_statements.prepared("SELECT generation, hash, size, deleted FROM gentree_entries "
                                "WHERE account = ? AND uuid = ?",
                                {accountId, uuid});
    if (!run(query, Gentree) || !query->next())
        return std::nullopt;
    return GentreeEntry {uuid, query->value(0).toLongLong(), query->value(1).toString().toLatin1(),
                         query->value(2).toLongLong(), query->value(3).toBool()};
}

// A file's generation is that of the last session that wrote it, so it can be lower than its
// entry's.
std::vector<GentreeFile> GentreeStore::files(const QString &accountId, const QString &uuid)
{
    Statement query
        = m_statements.prepared("SELECT path, generation, hash, size FROM gentree_files "
                                "WHERE account = ? AND uuid = ? ORDER BY path",
                                {accountId, uuid});
    return rows(query, Gentree, [](const QSqlQuery &row) {
        return GentreeFile {row.value(0).toString(), row.value(1).toLongLong(),
                            row.value(2).toString().toLatin1(), row.value(3).toLongLong()};
    });
}

bool GentreeStore::addSession(const QString &accountId, const GentreeSession &session)
{
    Statement query = m_statements.prepared(
        "INSERT INTO gentree_sessions (id, account, uuid, pre_generation, post_hash, ops, "
        "received, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {QString::fromLatin1(session.id), accountId, session.uuid, session.preGeneration,
         QString::fromLatin1(session.postHash), operationsJson(session.operations),
         QJsonDocument(QJsonArray::fromStringList(session.received)).toJson(),
         session.created.toMSecsSinceEpoch()});
    return run(query, Gentree);
}

// The account is part of the condition, so an id belonging to another account finds nothing. The
// session's age is not looked at here; old ones go through dropSessionsBefore().
std::optional<GentreeSession> GentreeStore::session(const QString &accountId, const QByteArray &id)
{
    Statement query
        = m_statements.prepared("SELECT uuid, pre_generation, post_hash, ops, received, created "
                                "FROM gentree_sessions WHERE id = ? AND account = ?",
                                {QString::fromLatin1(id), accountId});
    if (!run(query, Gentree) || !query->next())
        return std::nullopt;
    GentreeSession session;
    session.id = id;
    session.uuid = query->value(0).toString();
    session.preGeneration = query->value(1).toLongLong();
    session.postHash = query->value(2).toString().toLatin1();
    session.operations = operationsFromJson(query->value(3).toByteArray());
    for (const QJsonValue &path : QJsonDocument::fromJson(query->value(4).toByteArray()).array())
        session.received.append(path.toString());
    session.created = QDateTime::fromMSecsSinceEpoch(query->value(5).toLongLong(), Qt::UTC);
    return session;
}

// Replaces the stored list as a whole, so the caller passes the earlier paths along with the new
// one.
bool GentreeStore::markReceived(const QByteArray &id, const QStringList &received)
{
    Statement query = m_statements.prepared(
        "UPDATE gentree_sessions SET received = ? WHERE id = ?",
        {QJsonDocument(QJsonArray::fromStringList(received)).toJson(), QString::fromLatin1(id)});
    return run(query, Gentree);
}

void GentreeStore::dropSessionsBefore(const QDateTime &time)
{
    Statement query = m_statements.prepared("DELETE FROM gentree_sessions WHERE created < ?",
                                            {time.toMSecsSinceEpoch()});
    run(query, Gentree);
}

// The first change of an account inserts 1, and later ones add 1 to the row. The caller's
// transaction keeps the raise and the read after it together, so the value read is the one this
// call made.
std::optional<qint64> GentreeStore::raiseGeneration(const QString &accountId)
{
    Statement query
        = m_statements.prepared("INSERT INTO gentree_library (account, generation) VALUES (?, 1) "
                                "ON CONFLICT (account) DO UPDATE SET generation = generation + 1",
                                {accountId});
    if (!run(query, Gentree))
        return std::nullopt;
    Statement read = m_statements.prepared(
        "SELECT generation FROM gentree_library WHERE account = ?", {accountId});
    if (!run(read, Gentree) || !read->next())
        return std::nullopt;
    return read->value(0).toLongLong();
}

// None means the statement failed, while 0 means the entry has no row. A tombstone's generation
// counts too: an entry deleted at generation 9 can be created again by a session opened on 9, but
// one opened on 0 is stale.
std::optional<qint64> GentreeStore::currentEntryGeneration(const QString &accountId,
                                                           const QString &uuid)
{
    Statement query = m_statements.prepared("SELECT generation FROM gentree_entries "
                                            "WHERE account = ? AND uuid = ?",
                                            {accountId, uuid});
    if (!run(query, Gentree))
        return std::nullopt;
    return query->next() ? query->value(0).toLongLong() : 0;
}

// With the library at 41 and the entry at 30, a session opened on 30 raises the library to 42,
// stamps the files it writes and the entry with 42, and returns 42. Files it does not name keep
// their older stamps.
pestd::expected<qint64, TreeFailure> GentreeStore::apply(const QString &accountId,
                                                         const GentreeSession &session)
{
    Transaction transaction(m_database);
    if (!transaction.isOpen())
        return pestd::unexpected(TreeFailure::StorageFailed);
    const auto fail = [](TreeFailure failure) { return pestd::unexpected(failure); };
    Statement drop = m_statements.prepared("DELETE FROM gentree_sessions WHERE id = ?",
                                           {QString::fromLatin1(session.id)});
    const std::optional<qint64> current = currentEntryGeneration(accountId, session.uuid);
    // The row can go before the operations are applied, because they are taken from the session
    // passed in and not from the table.
    if (!current || !run(drop, Gentree))
        return fail(TreeFailure::StorageFailed);
    if (*current != session.preGeneration) {
        // The session goes in any case: it was opened on a state that is gone.
        transaction.commit();
        return fail(TreeFailure::Stale);
    }
    // Raised once for the whole session, so its changes share one generation and a listing since
    // an earlier one shows the entry once.
    const std::optional<qint64> generation = raiseGeneration(accountId);
    if (!generation)
        return fail(TreeFailure::StorageFailed);
    for (const GentreeOperation &operation : session.operations) {
        // Creating and updating use the same statement, so neither checks whether the path was
        // there before. Operations run in order, and for a path named twice the last one decides.
        Statement change = operation.kind == GentreeOperation::Delete
            ? m_statements.prepared(
                "DELETE FROM gentree_files WHERE account = ? AND uuid = ? AND path = ?",
                {accountId, session.uuid, operation.path})
            : m_statements.prepared(
                "INSERT OR REPLACE INTO gentree_files (account, uuid, path, generation, "
                "hash, size) VALUES (?, ?, ?, ?, ?, ?)",
                {accountId, session.uuid, operation.path, *generation,
                 QString::fromLatin1(operation.hash), operation.size});
        if (!run(change, Gentree))
            return fail(TreeFailure::StorageFailed);
    }
    // Summed from the table after the operations, so untouched files count as well: with files of
    // 100 and 250 bytes, replacing the second by one of 300 stores 400.
    qint64 size = 0;
    for (const GentreeFile &file : files(accountId, session.uuid))
        size += file.size;
    // The hash is the one the session carries, not one computed here. Writing deleted as 0 also
    // brings a tombstone back to life.
    Statement stored = m_statements.prepared(
        "INSERT OR REPLACE INTO gentree_entries (account, uuid, "
        "generation, hash, size, deleted) VALUES (?, ?, ?, ?, ?, 0)",
        {accountId, session.uuid, *generation, QString::fromLatin1(session.postHash), size});
    // The commit comes last, so a generation is returned only once the changes behind it are
    // stored.
    if (!run(stored, Gentree) || !transaction.commit())
        return fail(TreeFailure::StorageFailed);
    return *generation;
}

pestd::expected<qint64, TreeFailure>
GentreeStore::deleteEntry(const QString &accountId, const QString &uuid, qint64 preGeneration)
{
    Transaction transaction(m_database);
    if (!transaction.isOpen())
        return pestd::unexpected(TreeFailure::StorageFailed);
    const std::optional<qint64> current = currentEntryGeneration(accountId, uuid);
    if (!current)
        return pestd::unexpected(TreeFailure::StorageFailed);
    // Nothing has been written yet, so unlike in apply() there is nothing to commit before
    // refusing.
    if (*current != preGeneration)
        return pestd::unexpected(TreeFailure::Stale);
    const std::optional<qint64> generation = raiseGeneration(accountId);
    if (!generation)
        return pestd::unexpected(TreeFailure::StorageFailed);
    // Open sessions of the entry keep their rows, but the tombstone's new generation no longer
    // matches the one they were opened on, so apply() refuses them as stale.
    Statement files = m_statements.prepared(
        "DELETE FROM gentree_files WHERE account = ? AND uuid = ?", {accountId, uuid});
    // The entry stays as a tombstone, so that listings of changes tell of its removal.
    Statement tombstone
        = m_statements.prepared("INSERT OR REPLACE INTO gentree_entries (account, uuid, "
                                "generation, hash, size, deleted) VALUES (?, ?, ?, '', 0, 1)",
                                {accountId, uuid, *generation});
    // The checks stop at the first failure, so the commit is not reached unless both the files'
    // removal and the tombstone went through.
    if (!run(files, Gentree) || !run(tombstone, Gentree) || !transaction.commit())
        return pestd::unexpected(TreeFailure::StorageFailed);
    return *generation;
}

} // namespace localcloud
