#pragma once

// The "gentree" calls: the library's entries and one entry's files, entry sessions that stay
// pending until every file they create or update has arrived with its announced hash and
// size, entry deletions, and file downloads by hash. Every reply is {"payload": {...}}.

#include "cloud.h"
#include "gentree-store.h"
#include "problem.h"

#include <QByteArrayView>

#include <optional>

class QHttpServerRequest;

namespace localcloud {

class BodySpool;
class SyncService;
struct RequestHead;

class GentreeService
{
public:
    // Operations that one session may carry.
    static constexpr int MaxOperations = 10000;
    static constexpr std::chrono::hours SessionLifetime {1};

    GentreeService(GentreeStore &store, SyncService &sync);

    // None when the path is none of the calls.
    std::optional<Reply> handle(const QHttpServerRequest &request, QByteArrayView path,
                                const UserIdentity &identity);
    // A file of a session, whose body the gate wrote to a file as it came; none for another
    // call.
    std::optional<Reply> handleUpload(const RequestHead &head, BodySpool &body,
                                      const UserIdentity &identity);

private:
    Reply getEntries(const QHttpServerRequest &request, const UserIdentity &identity);
    Reply getFiles(const QHttpServerRequest &request, const UserIdentity &identity);
    Reply entrySession(const QHttpServerRequest &request, const UserIdentity &identity);
    Reply putFile(const RequestHead &head, BodySpool &body, const UserIdentity &identity);
    Reply deleteEntry(const QHttpServerRequest &request, const UserIdentity &identity);
    Reply getFile(const QHttpServerRequest &request, const UserIdentity &identity);
    // The completed session's reply once it is applied, or the refusal.
    Reply complete(const UserIdentity &identity, const GentreeSession &session);
    QJsonObject libraryObject(const QString &accountId);

    GentreeStore &m_store;
    SyncService &m_sync;
};

// The entry id of a request in its canonical form (lower case, no braces); empty for text
// that is no UUID or the nil UUID.
QString canonicalEntryId(const QString &text);
// A file path of the entry: relative, inside it ("<uuid>." or "<uuid>/" first), with no "."
// or ".." part, no empty part, no backslash and no control character.
bool isEntryFilePath(const QString &path, const QString &uuid);

} // namespace localcloud
