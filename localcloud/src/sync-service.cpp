#include "sync-service.h"

#include "blob-files.h"
#include "body-spool.h"
#include "checksums.h"
#include "doc-schema.h"
#include "localcloud-log.h"
#include "notification-hub.h"
#include "request-head.h"
#include "routes.h"
#include "sync-store.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace localcloud {

namespace {

// Schemas that the walk for missing names reads, at most: a library of that many documents
// is far beyond what a test makes.
constexpr int MaxWalkedSchemas = 100000;

Reply withChecksum(Reply reply)
{
    reply.headers.emplace_back("x-goog-hash", googHashOf(reply.body));
    return reply;
}

Reply badRequest(std::string_view id, std::string_view detail)
{
    return problemReply(400, id, "Bad request", detail);
}

// A "bytes=N-" range; none for any other form, which is answered with the whole blob.
std::optional<qint64> rangeStart(const QByteArray &range)
{
    if (!range.startsWith("bytes=") || !range.endsWith('-'))
        return std::nullopt;
    const QByteArray digits = range.mid(6, range.size() - 7);
    if (digits.isEmpty() || digits.size() > 18
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

// A JSON object body whose member of that name is a list of at most `most` items.
pestd::expected<QJsonObject, Reply> objectWithList(const QHttpServerRequest &request,
                                                   const char *name, int most)
{
    std::optional<QJsonObject> body = objectBody(request);
    if (!body)
        return pestd::unexpected(
            badRequest("request/malformed-json", "the body must be a JSON object"));
    const QJsonValue list = body->value(QLatin1String(name));
    if (!list.isArray() || list.toArray().size() > most)
        return pestd::unexpected(badRequest("request/invalid-field",
                                            "'" + std::string(name) + "' must be a list of at most "
                                                + std::to_string(most) + " items"));
    return std::move(*body);
}

} // namespace

std::optional<qint64> nonNegativeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Doubles hold every whole number up to 2^53 exactly; generations and sizes stay far below.
    if (number < 0 || number > 9.0e15 || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

std::optional<QJsonObject> objectBody(const QHttpServerRequest &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray requestField(const QHttpServerRequest &request, QByteArrayView name)
{
    for (const auto &[field, value] : request.headers()) {
        if (QByteArrayView(field).compare(name, Qt::CaseInsensitive) == 0)
            return value.isNull() ? QByteArray("") : value;
    }
    return {};
}

Reply checksumRefusal()
{
    // Clients search the body for this exact member, with no blank after the colon, and
    // send the upload again.
    QJsonObject body {
        {"type",
         QString::fromLatin1(errorTypeBase.data(), qsizetype(errorTypeBase.size()))
             + QStringLiteral("/sync/invalid-checksum")},
        {"title", "Bad request"},
        {"status", 400},
        {"message", "invalid checksum"},
    };
    return {
        400, "application/problem+json", QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

struct SyncService::Write
{
    QString accountId;
    QByteArray name;
    std::shared_ptr<BodySpool> body;
    bool nameIsContentHash = false;
    Stored done;
    std::mutex lock;
    std::condition_variable finishedChanged;
    bool finished = false;
    BlobFiles::Placed placed = BlobFiles::Placed::Failed;
    bool madeFolder = false;
    bool pending = false;
    // Tells this write's placing from later ones of its name; this thread's own, as are the
    // members below.
    quint64 token = 0;
    bool settled = false;
    std::optional<Reply> reply;
};

namespace {

QString writeKey(const QString &accountId, QByteArrayView name)
{
    return accountId + u'/' + QString::fromLatin1(name);
}

// Writes that wait on the disk at once; more gain little, since the file system commits
// the flushes that come together as one.
constexpr int BlobWorkers = 8;

} // namespace

SyncService::SyncService(SyncStore &store, BlobFiles &blobs, NotificationHub &hub,
                         SyncSettings settings)
    : m_store(store),
      m_blobs(blobs),
      m_hub(hub),
      m_settings(settings),
      m_home(std::make_unique<QObject>()),
      m_workers(std::make_unique<QThreadPool>()),
      m_flushers(std::make_unique<QThreadPool>())
{
    m_workers->setMaxThreadCount(BlobWorkers);
    m_flushers->setMaxThreadCount(BlobWorkers);
}

SyncService::~SyncService()
{
    m_workers->waitForDone();
    m_flushers->waitForDone();
    // An orderly end leaves no blob that the next start would take for one that a power loss
    // tore.
    for (const Writing &writing : std::as_const(m_writing))
        settle(writing.write);
    if (!flushPlaced())
        LOG_WARNING(lcLocalCloudStore, "the blobs stored last could not be flushed");
    m_home.reset();
}

std::optional<Reply> SyncService::handle(const QHttpServerRequest &request, QByteArrayView path,
                                         const UserIdentity &identity)
{
    struct Call
    {
        SyncService &sync;
        const QHttpServerRequest &request;
        const UserIdentity &identity;
        // The blob's or schema's name, for the calls on one.
        QByteArrayView name;
    };
    using Handler = Reply (*)(const Call &);
    static constexpr auto routes = std::to_array<Route<Handler>>({
        {&cloudcalls::syncGetRoot,
         [](const Call &call) { return call.sync.getRoot(call.identity); }},
        {&cloudcalls::syncPutRoot,
         [](const Call &call) { return call.sync.putRoot(call.request, call.identity); }},
        {&cloudcalls::syncGetFile,
         [](const Call &call) {
             return call.sync.blobReply(call.request, call.identity.accountId, call.name);
         }},
        // An upload comes through handleUpload; its route names its method in refusals.
        {&cloudcalls::syncPutFile, nullptr},
        {&cloudcalls::syncMissing,
         [](const Call &call) { return call.sync.missing(call.identity); }},
        {&cloudcalls::syncCheckFiles,
         [](const Call &call) { return call.sync.checkFiles(call.request, call.identity); }},
        {&cloudcalls::syncReport,
         [](const Call &call) { return call.sync.report(call.request, call.identity); }},
    });
    const RouteMatch found(routes, path);
    if (!found)
        return std::nullopt;
    const QByteArrayView name = found.argumentCount() > 0 ? found.argument(0) : QByteArrayView();
    if (found.argumentCount() > 0 && !isBlobName(name))
        return problemReply(404, "not-found", "Not found", "a blob's name is 64 hex digits");
    const Route<Handler> *route = found.find(request.method());
    if (!route || !route->handler)
        return found.methodNotAllowed();
    return route->handler({*this, request, identity, name});
}

bool SyncService::handleUpload(const RequestHead &head, std::shared_ptr<BodySpool> body,
                               const UserIdentity &identity, std::function<void(Reply)> answer)
{
    const std::optional<cloudcalls::Arguments> arguments
        = callArguments(cloudcalls::syncPutFile, head);
    if (!arguments)
        return false;
    const QByteArrayView name = bytesOf((*arguments)[0]);
    const auto answerLater = [this, answer](Reply reply) {
        QMetaObject::invokeMethod(
            m_home.get(), [answer, reply = std::move(reply)] { answer(reply); },
            Qt::QueuedConnection);
    };
    if (!isBlobName(name)) {
        answerLater(problemReply(404, "not-found", "Not found", "a blob's name is 64 hex digits"));
        return true;
    }
    // The file name is the client's own text: it only tells a schema from a file here.
    const bool schema = head.field("qz-filename").value_or(QByteArray()).endsWith(".docSchema");
    storeBlobLater(std::move(body), head.field("x-goog-hash").value_or(QByteArray()),
                   identity.accountId, name.toByteArray(), !schema,
                   [answer](std::optional<Reply> refusal) {
                       answer(refusal ? std::move(*refusal) : jsonReply(QJsonObject {}));
                   });
    return true;
}

Reply SyncService::getRoot(const UserIdentity &identity)
{
    const std::optional<SyncRoot> root = m_store.root(identity.accountId);
    if (!root)
        return problemReply(404, "sync/root-not-found", "Not found", "the account has no root");
    return withChecksum(jsonReply(QJsonObject {
        {"generation", root->generation},
        {"hash", QString::fromLatin1(root->hash)},
        {"hasMissingHashes", !missingNames(identity.accountId).isEmpty()},
        {"schemaVersion", m_settings.schemaVersion},
    }));
}

Reply SyncService::putRoot(const QHttpServerRequest &request, const UserIdentity &identity)
{
    const std::optional<QJsonObject> body = objectBody(request);
    if (!body)
        return badRequest("request/malformed-json", "the body must be a JSON object");
    const QByteArray hash = body->value("hash").toString().toLatin1();
    if (!isBlobName(hash))
        return badRequest("request/invalid-field", "'hash' must be 64 lower-case hex digits");
    const std::optional<qint64> generation = nonNegativeNumber(body->value("generation"));
    if (!generation)
        return badRequest("request/invalid-field", "'generation' must be a whole number >= 0");
    const QJsonValue broadcast = body->value("broadcast");
    if (!broadcast.isUndefined() && !broadcast.isBool())
        return badRequest("request/invalid-field", "'broadcast' must be true or false");
    // The checksum covers the hash text, not the body.
    if (crc32cFromGoogHash(requestField(request, "x-goog-hash")) != crc32c::value(hash))
        return checksumRefusal();

    if (!flushUploads(identity.accountId))
        return problemReply(500, "storage/write-failed", "Internal server error",
                            "the root could not be saved");
    const auto swapped = m_store.swapRoot(identity.accountId, *generation, hash);
    if (!swapped) {
        if (swapped.unwrap_error_as() == SwapFailure::Stale)
            return problemReply(412, "sync/generation-mismatch", "Precondition failed",
                                "the root changed since it was read");
        return problemReply(500, "storage/write-failed", "Internal server error",
                            "the root could not be saved");
    }
    LOG_DEBUG(lcLocalCloudSync, "account {} has root generation {}", identity.accountId,
              swapped.unwrap_as());
    // Every root that moved is told, "broadcast" or not: a batch that more batches follow
    // has its documents in the cloud already, and a long sync would otherwise show the other
    // devices nothing until its last batch.
    m_hub.publishExcept(identity.accountId, identity.deviceRecordId, identity.deviceId,
                        QStringLiteral("SyncComplete"));
    return jsonReply(QJsonObject {{"generation", swapped.unwrap_as()}});
}

Reply SyncService::blobReply(const QHttpServerRequest &request, const QString &accountId,
                             QByteArrayView name)
{
    std::optional<BlobFiles::Opened> blob = m_blobs.open(accountId, name, m_settings.maxBlobBytes);
    if (!blob)
        return problemReply(404, "sync/blob-not-found", "Not found", "no blob of that name");
    // Taken when the blob was stored; only a blob indexed without one is read for it here,
    // on the service's one thread, and once: it is kept then. A file that went bad on disk
    // since is answered with the checksum of what was stored, which the client finds it does
    // not match.
    const QByteArray key = name.toByteArray();
    std::optional<quint32> crc = m_store.blobChecksum(accountId, key, blob->size);
    // A blob whose row waits for the flush before a root has its checksum there.
    if (const auto pending = m_pendingRows.constFind(writeKey(accountId, name));
        !crc && pending != m_pendingRows.cend() && pending->size == blob->size)
        crc = pending->crc32c;
    if (!crc) {
        crc = BlobFiles::checksum(*blob);
        if (!crc)
            return problemReply(404, "sync/blob-not-found", "Not found", "no blob of that name");
        // Not kept, it is read again at the next download; the answer holds all the same.
        m_store.keepBlobChecksum(accountId, key, blob->size, *crc);
    }
    // Of the whole object in every answer, a part's included: clients check the whole file
    // they put together.
    Reply reply {200, "application/octet-stream", {}, {}};
    reply.fileBody = FileBody {std::move(blob->file), 0, blob->size};
    reply.headers.emplace_back("x-goog-hash", googHash(*crc));
    reply.headers.emplace_back("accept-ranges", "bytes");
    const QByteArray range = requestField(request, "range");
    if (range.isNull())
        return reply;
    const std::optional<qint64> start = rangeStart(range);
    if (!start)
        return reply;
    const QByteArray size = QByteArray::number(blob->size);
    if (*start >= blob->size) {
        Reply refused = problemReply(416, "sync/range-not-satisfiable", "Range not satisfiable");
        refused.headers.emplace_back("content-range", "bytes */" + size);
        return refused;
    }
    reply.status = 206;
    reply.fileBody->offset = *start;
    reply.fileBody->length = blob->size - *start;
    reply.headers.emplace_back("content-range",
                               "bytes " + QByteArray::number(*start) + '-'
                                   + QByteArray::number(blob->size - 1) + '/' + size);
    return reply;
}

std::optional<Reply> SyncService::checkUpload(const BodySpool &body, QByteArrayView googHash,
                                              QByteArrayView name, bool nameIsContentHash) const
{
    if (body.length() > m_settings.maxBlobBytes)
        return problemReply(413, "request/body-too-large", "Payload too large");
    if (crc32cFromGoogHash(googHash) != body.crc32c())
        return checksumRefusal();
    if (nameIsContentHash && body.sha256Hex() != name)
        return badRequest("sync/hash-mismatch", "the body's SHA-256 is not the blob's name");
    return std::nullopt;
}

SyncService::Needs SyncService::needs(const BodySpool &body, const QString &accountId,
                                      const QByteArray &name, bool nameIsContentHash)
{
    // What is on disk and indexed already is not written and flushed a second time: clients
    // send the same blob for every document that shares it. An indexed file blob holds the
    // bytes of its name. One that is not indexed may be one that a power loss tore before the
    // flush that comes before a root: it is kept only when its contents are whole. A schema's
    // name is not the hash of its text, so a schema is stored again unless it holds this very
    // text.
    if (nameIsContentHash && isIndexed(accountId, name))
        return Needs::Nothing;
    if (m_blobs.contentHash(accountId, name) != body.sha256Hex())
        return Needs::Write;
    return isIndexed(accountId, name) ? Needs::Nothing : Needs::Index;
}

std::optional<Reply> SyncService::index(const BodySpool &body, const QString &accountId,
                                        const QByteArray &name, bool replacedSchema)
{
    // A row still waiting for the contents of an earlier file of the name would tell of that
    // file.
    m_pendingRows.remove(writeKey(accountId, name));
    if (!m_store.addBlob(accountId, name, body.length(), body.crc32c()))
        return problemReply(500, "storage/write-failed", "Internal server error",
                            "the blob could not be saved");
    noteIndexed(accountId, name, replacedSchema);
    return std::nullopt;
}

std::optional<Reply> SyncService::placed(BlobFiles::Placed placed, bool madeFolder, bool pending,
                                         quint64 token, BodySpool &body, const QString &accountId,
                                         const QByteArray &name, bool nameIsContentHash)
{
    if (madeFolder)
        m_blobs.noteMadeFolder(accountId, name);
    switch (placed) {
    case BlobFiles::Placed::OutOfRoom:
        return problemReply(507, "storage/full", "Insufficient storage",
                            "the cloud has no room for the upload");
    case BlobFiles::Placed::Failed:
        return problemReply(500, "storage/write-failed", "Internal server error",
                            "the blob could not be saved");
    case BlobFiles::Placed::Yes:
        break;
    }
    body.release();
    m_blobs.notePlaced(accountId, name, pending, token);
    if (!pending)
        return index(body, accountId, name, !nameIsContentHash);
    // The row would tell a later start that the file is whole: it is written once the
    // contents are on disk. Until then the blob counts as there for this run.
    m_pendingRows.insert(writeKey(accountId, name),
                         PendingRow {accountId, name, body.length(), body.crc32c()});
    noteIndexed(accountId, name, !nameIsContentHash);
    return std::nullopt;
}

std::optional<Reply> SyncService::storeBlob(BodySpool &body, QByteArrayView googHash,
                                            const QString &accountId, QByteArrayView name,
                                            bool nameIsContentHash)
{
    if (std::optional<Reply> refusal = checkUpload(body, googHash, name, nameIsContentHash))
        return refusal;
    // After the writes under way, which may be of this name.
    drain(accountId);
    const QByteArray key = name.toByteArray();
    switch (needs(body, accountId, key, nameIsContentHash)) {
    case Needs::Nothing:
        return std::nullopt;
    case Needs::Index:
        return index(body, accountId, key, false);
    case Needs::Write:
        break;
    }
    bool madeFolder = false;
    bool pending = false;
    const BlobFiles::Placed result = m_blobs.place(accountId, name, body, madeFolder, pending);
    return placed(result, madeFolder, pending, 0, body, accountId, key, nameIsContentHash);
}

void SyncService::storeBlobLater(std::shared_ptr<BodySpool> body, const QByteArray &googHash,
                                 const QString &accountId, const QByteArray &name,
                                 bool nameIsContentHash, Stored done)
{
    // Never from inside the call that asked: an answer given at once would go out before the
    // caller is done with the request.
    const auto answer = [this, &done](std::optional<Reply> reply) {
        QMetaObject::invokeMethod(
            m_home.get(), [done = std::move(done), reply = std::move(reply)] { done(reply); },
            Qt::QueuedConnection);
    };
    if (std::optional<Reply> refusal = checkUpload(*body, googHash, name, nameIsContentHash)) {
        answer(std::move(refusal));
        return;
    }
    const QString key = writeKey(accountId, name);
    if (const auto writing = m_writing.find(key); writing != m_writing.end()) {
        // Looked at again once that write is settled: it may have stored these very bytes.
        writing->waiting.push_back([this, body, googHash, accountId, name, nameIsContentHash,
                                    done = std::move(done)]() mutable {
            storeBlobLater(std::move(body), googHash, accountId, name, nameIsContentHash,
                           std::move(done));
        });
        return;
    }
    switch (needs(*body, accountId, name, nameIsContentHash)) {
    case Needs::Nothing:
        answer(std::nullopt);
        return;
    case Needs::Index:
        answer(index(*body, accountId, name, false));
        return;
    case Needs::Write:
        break;
    }
    auto write = std::make_shared<Write>();
    write->accountId = accountId;
    write->name = name;
    write->body = std::move(body);
    write->nameIsContentHash = nameIsContentHash;
    write->done = std::move(done);
    write->token = ++m_writes;
    m_writing.insert(key, Writing {write, {}});
    m_workers->start([this, write] {
        bool madeFolder = false;
        bool pending = false;
        const BlobFiles::Placed placed
            = m_blobs.place(write->accountId, write->name, *write->body, madeFolder, pending);
        {
            const std::lock_guard<std::mutex> locked(write->lock);
            write->placed = placed;
            write->madeFolder = madeFolder;
            write->pending = pending;
            write->finished = true;
        }
        write->finishedChanged.notify_all();
        QMetaObject::invokeMethod(
            m_home.get(), [this, write] { finish(write); }, Qt::QueuedConnection);
        if (placed != BlobFiles::Placed::Yes || !pending)
            return;
        // After the answer, beside the uploads that follow: the flush before the root then
        // waits only for the last ones. Told after the finish, which notes the placing.
        m_flushers->start([this, write] {
            if (m_blobs.flushContents(write->accountId, write->name))
                QMetaObject::invokeMethod(
                    m_home.get(),
                    [this, write] {
                        m_blobs.noteFlushedAhead(write->accountId, write->name, write->token);
                    },
                    Qt::QueuedConnection);
        });
    });
}

void SyncService::settle(const std::shared_ptr<Write> &write)
{
    if (write->settled)
        return;
    BlobFiles::Placed placed = BlobFiles::Placed::Failed;
    bool madeFolder = false;
    bool pending = false;
    {
        std::unique_lock<std::mutex> locked(write->lock);
        write->finishedChanged.wait(locked, [&] { return write->finished; });
        placed = write->placed;
        madeFolder = write->madeFolder;
        pending = write->pending;
    }
    write->settled = true;
    write->reply = this->placed(placed, madeFolder, pending, write->token, *write->body,
                                write->accountId, write->name, write->nameIsContentHash);
}

void SyncService::finish(const std::shared_ptr<Write> &write)
{
    settle(write);
    const auto writing = m_writing.find(writeKey(write->accountId, write->name));
    if (writing == m_writing.end() || writing->write != write)
        return;
    const std::vector<std::function<void()>> waiting = std::move(writing->waiting);
    m_writing.erase(writing);
    // Here, not on the worker that may hold the last reference: the spool's file is of this
    // thread.
    write->body.reset();
    write->done(write->reply);
    for (const std::function<void()> &next : waiting)
        next();
}

void SyncService::drain(const QString &accountId)
{
    // Settling runs nothing that starts a write: the uploads that wait go on only from finish.
    for (const Writing &writing : std::as_const(m_writing)) {
        if (writing.write->accountId == accountId)
            settle(writing.write);
    }
}

bool SyncService::flushUploads(const QString &accountId)
{
    // The blobs' contents and names reach the disk here, and with the next full commit the
    // index rows, which were written without a flush of their own, those of the blobs whose
    // contents only now reached it included.
    drain(accountId);
    return flushPlaced();
}

bool SyncService::flushPlaced()
{
    if (!m_blobs.flush(m_workers.get()))
        return false;
    for (auto it = m_pendingRows.begin(); it != m_pendingRows.end();) {
        if (!m_store.addBlob(it->accountId, it->name, it->size, it->crc32c))
            return false;
        it = m_pendingRows.erase(it);
    }
    return true;
}

bool SyncService::isIndexed(const QString &accountId, const QByteArray &name)
{
    QSet<QByteArray> &indexed = m_missing[accountId].indexed;
    if (indexed.contains(name))
        return true;
    // An index row may reach the disk before the name of its blob does (see flushUploads):
    // after a power loss only a blob that is there counts.
    if (!m_store.hasBlob(accountId, name) || !m_blobs.exists(accountId, name))
        return false;
    indexed.insert(name);
    return true;
}

void SyncService::noteIndexed(const QString &accountId, const QByteArray &name, bool replacedSchema)
{
    MissingNames &known = m_missing[accountId];
    known.indexed.insert(name);
    known.current = false;
    if (replacedSchema)
        known.whole.remove(name);
}

QList<QByteArray> SyncService::missingNames(const QString &accountId)
{
    QList<QByteArray> missing;
    const std::optional<SyncRoot> root = m_store.root(accountId);
    if (!root)
        return missing;
    // Every root read answers with it: a walk runs again only when the root or the account's
    // blobs changed since.
    MissingNames &known = m_missing[accountId];
    if (known.current && known.rootHash == root->hash)
        return known.names;
    // Whether the blob is there; one that is not is listed once, however many schemas name it.
    QSet<QByteArray> listed;
    const auto indexed = [&](const QByteArray &name) {
        if (name == EmptyContentHash || isIndexed(accountId, name))
            return true;
        if (!listed.contains(name)) {
            listed.insert(name);
            missing.append(name);
        }
        return false;
    };
    const auto schema = [&](const QByteArray &name) {
        return m_blobs.read(accountId, name, m_settings.maxBlobBytes).value_or(QByteArray());
    };
    if (root->hash != EmptyContentHash && indexed(root->hash)) {
        int walked = 0;
        for (const QByteArray &entry : schemaChildNames(schema(root->hash))) {
            if (entry == EmptyContentHash || !indexed(entry) || ++walked > MaxWalkedSchemas
                || known.whole.contains(entry))
                continue;
            bool whole = true;
            for (const QByteArray &file : schemaChildNames(schema(entry)))
                whole = indexed(file) && whole;
            if (whole)
                known.whole.insert(entry);
        }
    }
    known.rootHash = root->hash;
    known.names = missing;
    known.current = true;
    return missing;
}

Reply SyncService::missing(const UserIdentity &identity)
{
    QJsonArray hashes;
    for (const QByteArray &name : missingNames(identity.accountId))
        hashes.append(QString::fromLatin1(name));
    return withChecksum(jsonReply(QJsonObject {{"hashes", hashes}}));
}

Reply SyncService::checkFiles(const QHttpServerRequest &request, const UserIdentity &identity)
{
    const auto body = objectWithList(request, "files", m_settings.maxCheckedFiles);
    if (!body)
        return body.unwrap_error_as();
    QJsonArray missingFiles;
    for (const QJsonValue &file : body->value("files").toArray()) {
        const QByteArray name = file.toString().toLatin1();
        if (!file.isString() || !isBlobName(name))
            return badRequest("request/invalid-field",
                              "'files' holds names of 64 lower-case hex digits");
        if (!isIndexed(identity.accountId, name))
            missingFiles.append(file);
    }
    return withChecksum(jsonReply(QJsonObject {{"missingFiles", missingFiles}}));
}

Reply SyncService::report(const QHttpServerRequest &request, const UserIdentity &identity)
{
    if (m_settings.refuseReports)
        return problemReply(410, "sync/reports-gone", "Gone", "sync reports are not taken");
    const auto body = objectWithList(request, "messages", m_settings.maxReportMessages);
    if (!body)
        return body.unwrap_error_as();
    if (!m_store.addReport(identity.accountId, identity.deviceId,
                           QJsonDocument(body.unwrap_as()).toJson(QJsonDocument::Compact)))
        return problemReply(500, "storage/write-failed", "Internal server error",
                            "the report could not be saved");
    return jsonReply(QJsonObject {});
}

} // namespace localcloud
