/*
 * Answers the calls that list, change and delete an account's entries and the files under them.
 * handle matches a path and method to a handler, while a file's body comes in through handleUpload
 * as a request head and a spool. A change runs as a session: entrySession checks the whole list of
 * operations and stores it as pending, putFile takes one announced file per request, and complete
 * applies the session to the store once nothing more is awaited. Generations guard each change:
 * the client names the one it last read, and a mismatch is answered with 412. Blob contents go
 * through SyncService; entries, files and sessions live in the GentreeStore.
 */
#include "gentree-service.h"

#include "body-spool.h"
#include "checksums.h"
#include "localcloud-log.h"
#include "request-head.h"
#include "routes.h"
#include "sync-service.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUuid>

#include <set>

namespace localcloud {

namespace {

// Counted in UTF-16 units of the QString, not in bytes.
constexpr qsizetype MaxPathLength = 1024;

Reply payloadReply(const QJsonObject &payload)
{
    return jsonReply(QJsonObject {{"payload", payload}});
}

Reply invalid(std::string_view detail)
{
    return problemReply(400, "request/invalid-field", "Bad request", detail);
}

Reply stale()
{
    return problemReply(412, "gentree/generation-mismatch", "Precondition failed",
                        "the entry changed since its generation was read");
}

Reply storageFailed()
{
    return problemReply(500, "storage/write-failed", "Internal server error",
                        "the change could not be saved");
}

// A generation in the query; 0 when absent.
std::optional<qint64> queryGeneration(const QUrlQuery &query)
{
    // An absent item means 0, but one that is present and empty fails the conversion and is
    // refused: 'generation=7' gives 7, while 'generation=' and 'generation=-1' give none.
    if (!query.hasQueryItem(QStringLiteral("generation")))
        return 0;
    bool ok = false;
    const qint64 value = query.queryItemValue(QStringLiteral("generation")).toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// Anything that is not a string holding a blob name comes back empty, so callers test only for
// empty. Upper-case digits are lowered first, so the same hash always compares equal.
QByteArray hashMember(const QJsonValue &value)
{
    const QByteArray hash = value.toString().toLatin1().toLower();
    return isBlobName(hash) ? hash : QByteArray();
}

QJsonObject entryObject(const GentreeEntry &entry)
{
    QJsonObject object {{"uuid", entry.uuid}, {"generation", entry.generation}};
    // A deleted entry has no hash or size in its reply. Its 'deletedAt' is a generation, not a
    // time: an entry deleted at generation 7 has 7 in both members.
    if (entry.deleted) {
        object.insert("deletedAt", entry.generation);
        return object;
    }
    object.insert("hash", QString::fromLatin1(entry.hash));
    object.insert("sizeBytes", entry.size);
    return object;
}

} // namespace

// Brings the accepted spellings of an id to one form, lower case without braces, so that it can
// serve as a key and as a path prefix. Text that is no id, and the null id, give an empty string,
// which callers take as a refusal.
QString canonicalEntryId(const QString &text)
{
    // 36 characters of a UUID and two braces; longer text is turned away before it is parsed.
    if (text.size() > 38)
        return {};
    const QUuid uuid = QUuid::fromString(text);
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces);
}

// Accepts only paths that belong to the entry, either the id with a suffix ('<id>.x') or something
// below a folder of that name ('<id>/x'). The comparison is case-sensitive, so the uuid must
// already be in the form that canonicalEntryId gives. An empty uuid is refused, since any path
// starting with a dot or slash would match it.
bool isEntryFilePath(const QString &path, const QString &uuid)
{
    if (path.size() > MaxPathLength || uuid.isEmpty()
        || !(path.startsWith(uuid + u'.') || path.startsWith(uuid + u'/')))
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\')
            return false;
    }
    // Splitting keeps empty parts, so '<id>//x' and '<id>/' fail as well as '<id>/../x', which
    // passes the prefix test above but would lead out of the entry's folder.
    const QStringList parts = path.split(u'/');
    return std::none_of(parts.begin(), parts.end(), [](const QString &part) {
        return part.isEmpty() || part == u"." || part == u"..";
    });
}

GentreeService::GentreeService(GentreeStore &store, SyncService &sync)
    : m_store(store), m_sync(sync)
{ }

// No reply means that this service has no answer for the path here; a known path with the wrong
// method does get one, the refusal.
std::optional<Reply> GentreeService::handle(const QHttpServerRequest &request, QByteArrayView path,
                                            const UserIdentity &identity)
{
    using Handler = Reply (GentreeService::*)(const QHttpServerRequest &, const UserIdentity &);
    static constexpr auto routes = std::to_array<Route<Handler>>({
        {&cloudcalls::gentreeGetEntries, &GentreeService::getEntries},
        {&cloudcalls::gentreeGetFiles, &GentreeService::getFiles},
        {&cloudcalls::gentreeEntrySession, &GentreeService::entrySession},
        // A file comes through handleUpload; this route is there for its method's refusal.
        {&cloudcalls::gentreePutFile, nullptr},
        {&cloudcalls::gentreeDeleteEntry, &GentreeService::deleteEntry},
        {&cloudcalls::gentreeGetFile, &GentreeService::getFile},
    });
    const RouteMatch found(routes, path);
    if (!found)
        return std::nullopt;
    const Route<Handler> *route = found.find(request.method());
    if (!route)
        return found.methodNotAllowed();
    // Reached only by the file route with its right method. The null handler must be caught before
    // the call through the member pointer below.
    if (!route->handler)
        return std::nullopt;
    return (this->*route->handler)(request, identity);
}

// Takes the head and spool in the form in which Gate::uploadReceived hands them on, because the
// body of a file is not held in a QHttpServerRequest.
std::optional<Reply> GentreeService::handleUpload(const RequestHead &head, BodySpool &body,
                                                  const UserIdentity &identity)
{
    if (!isCall(cloudcalls::gentreePutFile, head))
        return std::nullopt;
    return putFile(head, body, identity);
}

QJsonObject GentreeService::libraryObject(const QString &accountId)
{
    const auto [generation, hash] = m_store.library(accountId);
    return {{"generation", generation}, {"hash", QString::fromLatin1(hash)}};
}

Reply GentreeService::getEntries(const QHttpServerRequest &request, const UserIdentity &identity)
{
    const std::optional<qint64> after = queryGeneration(QUrlQuery(request.url()));
    if (!after)
        return invalid("'generation' must be a whole number >= 0");
    QJsonArray entries;
    for (const GentreeEntry &entry : m_store.entries(identity.accountId, *after))
        entries.append(entryObject(entry));
    return payloadReply({{"entries", entries}, {"library", libraryObject(identity.accountId)}});
}

// Lists the files of one entry in the same reply shape as getEntries, with a single entry that
// also has 'files'. An unknown entry is a 404, whereas a known one without newer files gets an
// empty list.
Reply GentreeService::getFiles(const QHttpServerRequest &request, const UserIdentity &identity)
{
    const QUrlQuery query(request.url());
    const std::optional<qint64> after = queryGeneration(query);
    const QString uuid = canonicalEntryId(query.queryItemValue(QStringLiteral("entryUuid")));
    if (!after || uuid.isEmpty())
        return invalid("'generation' must be a whole number >= 0 and 'entryUuid' an entry id");
    const std::optional<GentreeEntry> entry = m_store.entry(identity.accountId, uuid);
    if (!entry)
        return problemReply(404, "gentree/entry-not-found", "Not found", "no entry of that id");
    QJsonArray files;
    for (const GentreeFile &file : m_store.files(identity.accountId, uuid)) {
        // The bound is exclusive: with 'generation=5' a file at 5 is left out and one at 6 is
        // listed, so a client can pass the highest generation it has seen.
        if (file.generation <= *after)
            continue;
        files.append(QJsonObject {{"generation", file.generation},
                                  {"hash", QString::fromLatin1(file.hash)},
                                  {"path", file.path},
                                  {"sizeBytes", file.size}});
    }
    QJsonObject object = entryObject(*entry);
    object.insert("files", files);
    return payloadReply(
        {{"entries", QJsonArray {object}}, {"library", libraryObject(identity.accountId)}});
}

// Everything in the body is checked before the store is touched, so a bad operation late in the
// list leaves no half-made session behind.
Reply GentreeService::entrySession(const QHttpServerRequest &request, const UserIdentity &identity)
{
    const std::optional<QJsonObject> body = objectBody(request);
    if (!body)
        return problemReply(400, "request/malformed-json", "Bad request",
                            "the body must be a JSON object");
    GentreeSession session;
    session.uuid = canonicalEntryId(body->value("uuid").toString());
    const std::optional<qint64> preGeneration
        = nonNegativeNumber(body->value("preEntryGeneration"));
    session.postHash = hashMember(body->value("postEntryHash"));
    const QJsonValue ops = body->value("ops");
    if (session.uuid.isEmpty() || !preGeneration || session.postHash.isEmpty() || !ops.isArray()
        || ops.toArray().size() > MaxOperations)
        return invalid("a session needs 'uuid', 'preEntryGeneration', 'postEntryHash' and at "
                       "most "
                       + std::to_string(MaxOperations) + " 'ops'");
    session.preGeneration = *preGeneration;
    // Received files are tracked by path alone, so two operations on one path would both count as
    // done after a single upload.
    std::set<QString> paths;
    for (const QJsonValue &value : ops.toArray()) {
        const QJsonObject op = value.toObject();
        GentreeOperation operation;
        const std::optional<qint64> kind = nonNegativeNumber(op.value("op"));
        operation.path = op.value("path").toString();
        // The order matters: the kind is known to be present and 0 to 2 before it is cast to the
        // enum below, and a path enters the set only after it has passed its own check.
        if (!kind || *kind > 2 || !isEntryFilePath(operation.path, session.uuid)
            || !paths.insert(operation.path).second)
            return invalid("each op needs 'op' 0, 1 or 2 and a 'path' of the entry, once");
        operation.kind = GentreeOperation::Kind(*kind);
        if (operation.kind != GentreeOperation::Delete) {
            operation.hash = hashMember(op.value("hash"));
            // The size is held to the blob limit here, when the session is announced, and putFile
            // later compares the body's length with it.
            const std::optional<qint64> size = nonNegativeNumber(op.value("sizeBytes"));
            if (operation.hash.isEmpty() || !size || *size > m_sync.settings().maxBlobBytes)
                return invalid("a created or updated file needs its 'hash' and 'sizeBytes'");
            operation.size = *size;
        }
        session.operations.push_back(std::move(operation));
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Expired sessions are cleared out only when a new one is asked for, which is why putFile
    // checks a session's age itself.
    m_store.dropSessionsBefore(now.addSecs(-std::chrono::seconds(SessionLifetime).count()));
    const std::optional<GentreeEntry> current = m_store.entry(identity.accountId, session.uuid);
    // An entry that does not exist counts as generation 0, so a client creates one by sending 0.
    // Two sessions opened at the same generation can both pass here; complete therefore still
    // handles a stale result from the store.
    if ((current ? current->generation : 0) != session.preGeneration)
        return stale();
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    session.created = now;
    // False for an empty list of operations too, so such a session also completes at once.
    const bool uploads = std::any_of(
        session.operations.begin(), session.operations.end(),
        [](const GentreeOperation &op) { return op.kind != GentreeOperation::Delete; });
    // Clients take a pending session without uploads for an error: deletions complete at once.
    if (!uploads)
        return complete(identity, session);
    if (!m_store.addSession(identity.accountId, session))
        return storageFailed();
    return payloadReply(
        {{"session", QJsonObject {{"state", "pending"}, {"id", QString::fromLatin1(session.id)}}}});
}

// Stores one file of a pending session and completes the session with the last one. The checks run
// from cheap to costly: session, path and length come before the blob is stored.
Reply GentreeService::putFile(const RequestHead &head, BodySpool &body,
                              const UserIdentity &identity)
{
    const QUrlQuery query(QString::fromLatin1(head.query));
    const QByteArray id = query.queryItemValue(QStringLiteral("sessionId")).toLatin1();
    // Compared below with the path from the session's JSON, so its percent escapes must be fully
    // resolved first.
    const QString path = query.queryItemValue(QStringLiteral("filePath"), QUrl::FullyDecoded);
    // Ids made by entrySession have 36 characters; an overlong one is not looked up and gets the
    // same 404 as an unknown or expired one.
    std::optional<GentreeSession> session
        = id.size() > 64 ? std::nullopt : m_store.session(identity.accountId, id);
    if (!session
        || session->created.addSecs(std::chrono::seconds(SessionLifetime).count())
            < QDateTime::currentDateTimeUtc())
        return problemReply(404, "gentree/session-not-found", "Not found",
                            "no open session of that id");
    // The path of a deletion does not match: there is no content to receive for it.
    const auto operation = std::find_if(
        session->operations.begin(), session->operations.end(), [&](const GentreeOperation &op) {
            return op.kind != GentreeOperation::Delete && op.path == path;
        });
    if (operation == session->operations.end())
        return invalid("'filePath' is no upload of the session");
    if (body.length() != operation->size)
        return problemReply(400, "gentree/size-mismatch", "Bad request",
                            "the body's size is not the one the session announced");
    // The hash announced in the session is what the blob is stored under; a missing checksum
    // header is passed on as an empty value.
    if (std::optional<Reply> refusal
        = m_sync.storeBlob(body, head.field("x-goog-hash").value_or(QByteArray()),
                           identity.accountId, operation->hash, true))
        return *refusal;
    // The session counts the file as received from here on.
    if (!m_sync.flushUploads(identity.accountId))
        return storageFailed();
    // A client may send the same file again, after a lost answer for instance, without it being
    // listed twice.
    if (!session->received.contains(path))
        session->received.append(path);
    // With a created 'a', an updated 'b' and a deleted 'c', the session is still pending after 'a'
    // and whole after 'b'; the order of the uploads does not matter.
    const bool whole = std::all_of(
        session->operations.begin(), session->operations.end(), [&](const GentreeOperation &op) {
            return op.kind == GentreeOperation::Delete || session->received.contains(op.path);
        });
    // The last file is not saved through markReceived: complete gets the session in memory, where
    // the file is already listed.
    if (whole)
        return complete(identity, *session);
    if (!m_store.markReceived(session->id, session->received))
        return storageFailed();
    return payloadReply(
        {{"session", QJsonObject {{"state", "pending"}, {"id", QString::fromLatin1(id)}}}});
}

// Shared by putFile and by sessions without uploads, which were never added to the store. The
// library is read after the change was applied, so the reply shows the state that includes it.
Reply GentreeService::complete(const UserIdentity &identity, const GentreeSession &session)
{
    const auto applied = m_store.apply(identity.accountId, session);
    if (!applied)
        return applied.unwrap_error_as() == TreeFailure::Stale ? stale() : storageFailed();
    LOG_DEBUG(lcLocalCloudSync, "entry {} of account {} at library generation {}", session.uuid,
              identity.accountId, applied.unwrap_as());
    return payloadReply(
        {{"session", QJsonObject {{"state", "completed"}, {"id", QString::fromLatin1(session.id)}}},
         {"library", libraryObject(identity.accountId)}});
}

Reply GentreeService::deleteEntry(const QHttpServerRequest &request, const UserIdentity &identity)
{
    // A body that is no JSON object leaves both values empty and ends in the same refusal as a
    // missing member.
    const std::optional<QJsonObject> body = objectBody(request);
    const QString uuid = body ? canonicalEntryId(body->value("uuid").toString()) : QString();
    const std::optional<qint64> preGeneration
        = body ? nonNegativeNumber(body->value("preEntryGeneration")) : std::nullopt;
    if (uuid.isEmpty() || !preGeneration)
        return invalid("a deletion needs 'uuid' and 'preEntryGeneration'");
    // The generation is compared by the store, not here; its stale result becomes the 412.
    const auto deleted = m_store.deleteEntry(identity.accountId, uuid, *preGeneration);
    if (!deleted)
        return deleted.unwrap_error_as() == TreeFailure::Stale ? stale() : storageFailed();
    return payloadReply({{"library", libraryObject(identity.accountId)}});
}

Reply GentreeService::getFile(const QHttpServerRequest &request, const UserIdentity &identity)
{
    // Lowered before the check, so a hash in upper-case digits finds the same blob.
    const QByteArray hash
        = QUrlQuery(request.url()).queryItemValue(QStringLiteral("fileHash")).toLatin1().toLower();
    if (!isBlobName(hash))
        return invalid("'fileHash' must be 64 hex digits");
    return m_sync.blobReply(request, identity.accountId, hash);
}

} // namespace localcloud
