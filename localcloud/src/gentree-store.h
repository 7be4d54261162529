#pragma once

// What the generation tree keeps, in the sync database: each account's library generation,
// its entries and their files, and the open upload sessions. Every change of the tree raises
// the library generation by one and stamps what it changed with the new one.

#include "sql-query.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace localcloud {

struct GentreeFile
{
    QString path;
    qint64 generation = 0;
    QByteArray hash;
    qint64 size = 0;
};

struct GentreeEntry
{
    // Lower case, without braces.
    QString uuid;
    qint64 generation = 0;
    QByteArray hash;
    qint64 size = 0;
    bool deleted = false;
};

struct GentreeOperation
{
    enum Kind { Create = 0, Update = 1, Delete = 2 };
    Kind kind = Create;
    QString path;
    // Empty for a deletion.
    QByteArray hash;
    qint64 size = 0;
};

struct GentreeSession
{
    QByteArray id;
    QString uuid;
    qint64 preGeneration = 0;
    QByteArray postHash;
    std::vector<GentreeOperation> operations;
    // The paths of the uploads that arrived.
    QStringList received;
    QDateTime created;
};

enum class TreeFailure {
    // The generation sent is not the entry's current one.
    Stale,
    StorageFailed,
};

class GentreeStore
{
public:
    explicit GentreeStore(QSqlDatabase database);

    // The library's generation and hash (the rolling sum of its entries' hashes).
    std::pair<qint64, QByteArray> library(const QString &accountId);
    // Entries changed after the generation; deleted ones only when it is above 0, since a
    // full listing has nothing to say about what is gone.
    std::vector<GentreeEntry> entries(const QString &accountId, qint64 after);
    std::optional<GentreeEntry> entry(const QString &accountId, const QString &uuid);
    std::vector<GentreeFile> files(const QString &accountId, const QString &uuid);

    bool addSession(const QString &accountId, const GentreeSession &session);
    std::optional<GentreeSession> session(const QString &accountId, const QByteArray &id);
    bool markReceived(const QByteArray &id, const QStringList &received);
    // Sessions older than the time, of every account.
    void dropSessionsBefore(const QDateTime &time);
    // Applies the session's operations when the entry still has the generation the session
    // was opened on, and drops the session either way; the new library generation.
    pestd::expected<qint64, TreeFailure> apply(const QString &accountId,
                                               const GentreeSession &session);
    pestd::expected<qint64, TreeFailure> deleteEntry(const QString &accountId, const QString &uuid,
                                                     qint64 preGeneration);

private:
    // Inside a transaction: the generation after the library's current one, stored.
    std::optional<qint64> raiseGeneration(const QString &accountId);
    std::optional<qint64> currentEntryGeneration(const QString &accountId, const QString &uuid);

    QSqlDatabase m_database;
    StatementCache m_statements {m_database};
};

// The sum of the hashes as four big-endian 64-bit lanes, each modulo 2^64: the hash of an
// entry from its files' hashes, and of the library from its entries', in any order.
QByteArray rollingSum(const std::vector<QByteArray> &hexHashes);

} // namespace localcloud
