#pragma once

// The "sync1_5" calls: the account's root (read, and replaced by compare-and-swap of its
// generation), its blobs and document schemas by name, what of them is missing, and the
// clients' sync reports. A root update that asks for it tells the account's other devices
// that a sync finished.

#include "cloud.h"
#include "problem.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <optional>

class QHttpServerRequest;

namespace localcloud {

class BlobFiles;
class BodySpool;
class NotificationHub;
class SyncStore;
struct RequestHead;

struct SyncSettings
{
    // The largest blob or schema that is stored and served; the gate refuses larger bodies.
    // A person's scanned books and bundled PDFs pass 100 MB.
    qint64 maxBlobBytes = qint64(1) << 30;
    // Names that one check-files request may ask about.
    int maxCheckedFiles = 500;
    int maxReportMessages = 100;
    // Reports are refused with 410, which turns reporting off in the client.
    bool refuseReports = false;
    int schemaVersion = 3;
};

// A JSON number that is a whole number from 0 to 2^53, the form of generations and sizes.
std::optional<qint64> nonNegativeNumber(const QJsonValue &value);
// The request's body when it is a JSON object.
std::optional<QJsonObject> objectBody(const QHttpServerRequest &request);
// The value of the request's first field of that name, any case; null when it has none.
QByteArray requestField(const QHttpServerRequest &request, QByteArrayView name);

// The refusal that clients read as a damaged upload and send again.
Reply checksumRefusal();

class SyncService
{
public:
    SyncService(SyncStore &store, BlobFiles &blobs, NotificationHub &hub, SyncSettings settings);

    // None when the path is none of the sync calls.
    std::optional<Reply> handle(const QHttpServerRequest &request, QByteArrayView path,
                                const UserIdentity &identity);
    // A blob upload, whose body the gate wrote to a file as it came; none for another call.
    std::optional<Reply> handleUpload(const RequestHead &head, BodySpool &body,
                                      const UserIdentity &identity);

    // A blob's body for a GET, with its checksum, and only the part that a "bytes=N-" range
    // asks for; shared with the generation tree's file download.
    Reply blobReply(const QHttpServerRequest &request, const QString &accountId,
                    QByteArrayView name);
    // Checks an upload's checksum (the x-goog-hash value), and the name when it must be the
    // body's SHA-256, and stores it; a refusal otherwise.
    std::optional<Reply> storeBlob(BodySpool &body, QByteArrayView googHash,
                                   const QString &accountId, QByteArrayView name,
                                   bool nameIsContentHash);

    // Makes the blobs stored so far last a power loss; called before what names them is
    // stored. False when that failed.
    bool flushUploads();

    const SyncSettings &settings() const { return m_settings; }

private:
    Reply getRoot(const UserIdentity &identity);
    Reply putRoot(const QHttpServerRequest &request, const UserIdentity &identity);
    Reply putFile(const RequestHead &head, BodySpool &body, const UserIdentity &identity,
                  QByteArrayView name);
    Reply missing(const UserIdentity &identity);
    Reply checkFiles(const QHttpServerRequest &request, const UserIdentity &identity);
    Reply report(const QHttpServerRequest &request, const UserIdentity &identity);
    // The names that the account's root references, through its schemas, and that it lacks.
    QList<QByteArray> missingNames(const QString &accountId);
    // Whether the account's index holds the blob; asks the store only about a name that it
    // did not hold when asked last, since a blob, once indexed, stays.
    bool isIndexed(const QString &accountId, const QByteArray &name);
    // A blob of the account was indexed; `replacedSchema` when a schema's text under that
    // name changed, so that what its old text named no longer counts.
    void noteIndexed(const QString &accountId, const QByteArray &name, bool replacedSchema);

    // What the walks for missing names of one account learnt. A root read after a batch of
    // uploads walks only the entries that it did not find whole before: with a library of
    // thousands of documents, a walk of every schema on every root read cost more than all
    // else the cloud does.
    struct MissingNames
    {
        // What the last walk found, for that root; stale once a blob was indexed since.
        QByteArray rootHash;
        QList<QByteArray> names;
        bool current = false;
        QSet<QByteArray> indexed;
        // Entry schemas that were indexed with every blob they name when last read.
        QSet<QByteArray> whole;
    };

    SyncStore &m_store;
    BlobFiles &m_blobs;
    NotificationHub &m_hub;
    SyncSettings m_settings;
    // By account.
    QHash<QString, MissingNames> m_missing;
};

} // namespace localcloud
