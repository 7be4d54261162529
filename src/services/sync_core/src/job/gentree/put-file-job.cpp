/*
 * Sends one file's bytes as part of an entry session and reads the session's state from the reply.
 * The session ID and file path go into the query of the request that the blob upload has built.
 * When the reply says the session is complete, sessionComplete() carries the library's new
 * generation out before the base class handles the success. A reply that cannot be parsed fails
 * the job even though the request itself succeeded.
 */
#include "job/gentree/put-file-job.h"

#include "job/gentree/get-entries-job.h"
#include "sync-helpers.h"
#include "sync_core/gentree/gentree-util.h"

#include "http/reply.h"
#include "http/request.h"

#include <QUrlQuery>

#include <fmt/format.h>

namespace qzsync::gentree {

PutFileJob::PutFileJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                       entry::file::Path path, qint64 size, QString localPath,
                       const std::string &parentHash)
    : UploadBlobJob(client, std::move(context), hexHash, std::move(path), size,
                    std::move(localPath), parentHash)
{ }

PutFileJob::PutFileJob(http::Client *client, RequestContext context,
                       const std::optional<Hash> &hash, entry::file::Path path, qint64 size,
                       QString localPath, const std::optional<Hash> &parentHash)
    : UploadBlobJob(client, std::move(context), hash, std::move(path), size, std::move(localPath),
                    parentHash)
{ }

PutFileJob::~PutFileJob() = default;

std::string PutFileJob::endpoint() const
{
    return cloudcalls::path(cloudcalls::gentreePutFile);
}

std::string PutFileJob::toString() const
{
    return fmt::format("PutFileJob(localPath:{} hash:{} size:{})", path().toStringView(),
                       hash().toStdString(), bytesTotal());
}

pestd::expected<http::Request, NetworkJob::Failure>
PutFileJob::makeRequest(std::string_view endpoint)
{
    auto request = UploadBlobJob::makeRequest(endpoint);
    if (!request)
        return request;
    // The session ID is read when the request is built, so setSessionId() must be called before
    // the job runs; a retry builds the request again and uses the ID held at that time.
    QUrlQuery query;
    query.addQueryItem(QString(key::sessionId), QString::fromLatin1(m_sessionId));
    query.addQueryItem(QString(key::filePath), QString::fromUtf8(path().data()));
    request->setQuery(query);
    request->setHeader(http::Header::qzPath, path().toStringView());
    return request;
}

void PutFileJob::requestSucceeded(const http::Reply &reply)
{
    const QByteArray body = reply.readAll();
    // Parsed before the base class hears of the success, since without a readable session state
    // nobody could tell whether this upload completed the session.
    const auto response = toSessionResponse(body);
    if (!response) {
        fail(ErrorCode::RequestNetworkError, replyStatus(reply),
             logReplyError(response.unwrap_error_as(), toString(), reply, body, "PutFile"));
        return;
    }
    // The parser gives a completed session its library, always.
    if (response->session.state == SessionState::Complete && response->library)
        Q_EMIT sessionComplete(response->library->generation);
    // Comes after the signal, so a listener knows the new generation before the upload counts as
    // done. A session still waiting for other files gets here without a signal.
    UploadBlobJob::requestSucceeded(reply);
}

} // namespace qzsync::gentree
