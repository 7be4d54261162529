#pragma once

// The "sync1_5" calls: the account's root (read, and replaced by compare-and-swap of its
// generation), its blobs and document schemas by name, what of them is missing, and the
// clients' sync reports. A root update that asks for it tells the account's other devices
// that a sync finished.

#include "blob-files.h"
#include "cloud.h"
#include "problem.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QHttpServerRequest;
class QObject;
class QThreadPool;

namespace localcloud {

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
    // Waits for the blob writes under way; their answers are dropped.
    ~SyncService();

    // None when the path is none of the sync calls.
    std::optional<Reply> handle(const QHttpServerRequest &request, QByteArrayView path,
                                const UserIdentity &identity);
    // Of an upload: none when it was stored, its refusal otherwise.
    using Stored = std::function<void(std::optional<Reply>)>;
    // A blob upload, whose body the gate took as it came; false for another call. Its answer
    // goes to `answer`, on this thread and never from inside this call, once the blob is in
    // place under its name (on disk with the flush before a root) or the upload was refused.
    bool handleUpload(const RequestHead &head, std::shared_ptr<BodySpool> body,
                      const UserIdentity &identity, std::function<void(Reply)> answer);

    // A blob's body for a GET, with its checksum, and only the part that a "bytes=N-" range
    // asks for; shared with the generation tree's file download.
    Reply blobReply(const QHttpServerRequest &request, const QString &accountId,
                    QByteArrayView name);
    // Checks an upload's checksum (the x-goog-hash value), and the name when it must be the
    // body's SHA-256, and stores it; a refusal otherwise. The blob's file is written on this
    // thread, after the writes of the account under way.
    std::optional<Reply> storeBlob(BodySpool &body, QByteArrayView googHash,
                                   const QString &accountId, QByteArrayView name,
                                   bool nameIsContentHash);

    // Makes the blobs of the account stored so far last a power loss, those that workers
    // write still included, and only then writes their index rows; called before what names
    // them is stored. False when that failed.
    bool flushUploads(const QString &accountId);

    const SyncSettings &settings() const { return m_settings; }

private:
    Reply getRoot(const UserIdentity &identity);
    Reply putRoot(const QHttpServerRequest &request, const UserIdentity &identity);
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

    // One blob write on a worker, from the service's thread's view: `placed` is the worker's
    // and is read only once `finished`, under the lock.
    struct Write;
    // An upload's size, checksum and name checked; its refusal when one failed.
    std::optional<Reply> checkUpload(const BodySpool &body, QByteArrayView googHash,
                                     QByteArrayView name, bool nameIsContentHash) const;
    // What storing an upload that passed its checks takes.
    enum class Needs { Nothing, Index, Write };
    Needs needs(const BodySpool &body, const QString &accountId, const QByteArray &name,
                bool nameIsContentHash);
    // The index row of a blob that is on disk, with what the walks for missing names learn.
    std::optional<Reply> index(const BodySpool &body, const QString &accountId,
                               const QByteArray &name, bool replacedSchema);
    // The answer to a write that place ended so; the index row when it stored the blob, or,
    // for a blob whose contents are pending, once flushUploads made them durable.
    std::optional<Reply> placed(BlobFiles::Placed placed, bool madeFolder, bool pending,
                                quint64 token, BodySpool &body, const QString &accountId,
                                const QByteArray &name, bool nameIsContentHash);
    // Stores an upload as storeBlob does, with its file written on a worker.
    void storeBlobLater(std::shared_ptr<BodySpool> body, const QByteArray &googHash,
                        const QString &accountId, const QByteArray &name, bool nameIsContentHash,
                        Stored done);
    // On this thread once the worker is done: the index row of what it wrote; called early
    // by a flush that waits for the write, and then only once.
    void settle(const std::shared_ptr<Write> &write);
    // Settles the write, answers its upload and lets the uploads of its name that waited go on.
    void finish(const std::shared_ptr<Write> &write);
    // Waits for the account's writes under way and settles them.
    void drain(const QString &accountId);
    // The flush of flushUploads, of every blob placed so far, and then the rows that waited
    // for it.
    bool flushPlaced();

    SyncStore &m_store;
    BlobFiles &m_blobs;
    NotificationHub &m_hub;
    SyncSettings m_settings;
    // By account.
    QHash<QString, MissingNames> m_missing;
    // The writes under way by account and name, each with the uploads of its name that came
    // meanwhile: those go on once it is settled, so that two writes of one name never overlap
    // and the index row always tells of the file that holds the name.
    struct Writing
    {
        std::shared_ptr<Write> write;
        std::vector<std::function<void()>> waiting;
    };
    QHash<QString, Writing> m_writing;
    // The writes given to workers so far: their tokens.
    quint64 m_writes = 0;
    // The index rows of the blobs placed whose contents are not on disk yet, by account and
    // name.
    struct PendingRow
    {
        QString accountId;
        QByteArray name;
        qint64 size = 0;
        quint32 crc32c = 0;
    };
    QHash<QString, PendingRow> m_pendingRows;
    // Where the workers' results come back to this thread; results still on their way when
    // it goes are dropped.
    std::unique_ptr<QObject> m_home;
    // Blob writes wait on the disk most of their time: several at once let the file system
    // flush them together. Last but one, so that it waits for its workers before anything
    // they use goes.
    std::unique_ptr<QThreadPool> m_workers;
    // The flushes of the blobs' contents that run ahead of the flush before a root, apart from
    // the workers so that no write waits for them.
    std::unique_ptr<QThreadPool> m_flushers;
};

} // namespace localcloud
