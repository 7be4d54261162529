/*
 * Sends the new root hash with the generation it builds on as JSON, and passes the generation from
 * the cloud's answer on through uploaded before the job finishes. An answer that is not JSON fails
 * the job, even though the request itself succeeded.
 */
#include "job/upload-roothash-job.h"

#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/checksum-helpers.h"

#include "http/reply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qzsync {

UploadRootHashJob::UploadRootHashJob(http::Client *client, RequestContext context,
                                     const QByteArray &hexHash, std::int64_t generation,
                                     bool broadcast)
    : NetworkJob(client, std::move(context), hexHash),
      m_generation(generation),
      m_broadcast(broadcast)
{ }

UploadRootHashJob::~UploadRootHashJob() = default;

pestd::expected<http::Request, NetworkJob::Failure>
UploadRootHashJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(cloudcalls::syncPutRoot, endpoint);
    setRootHashFileNameHeader(request);
    // The cloud checks the hash text, not the JSON around it.
    setCrc32cHeader(request, generateXGoogHash(hash()));
    request.setMode(http::RedirectMode::Follow);
    // The cast picks the integer type that QJsonValue takes, as std::int64_t can be a different
    // type of the same width.
    request.setJsonPayload(QJsonObject {{"hash", QString::fromLatin1(hash())},
                                        {"generation", static_cast<qint64>(m_generation)},
                                        {"broadcast", m_broadcast}},
                           QJsonDocument::Indented);
    return request;
}

void UploadRootHashJob::requestSucceeded(const http::Reply &reply)
{
    const QByteArray body = reply.readAll();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body ends here too: it parses to a null document with an error set.
    if (document.isNull()) {
        LOG_WARNING(lcSynchronizer, "json parse error in upload root hash: {}",
                    error.errorString());
        LOG_DEBUG(lcSynchronizer, "- json from server: {}", body);
        fail(ErrorCode::RequestNetworkError, error.error, error.errorString());
        return;
    }
    // Valid JSON without a whole number under "generation" gives 0, and so does an array in place
    // of an object.
    const qint64 generation = document.object().value(u"generation").toInteger(0);
    // Emitted before finish(), so that receivers have the new generation by the time the end of
    // the job is signalled.
    Q_EMIT uploaded(generation);
    finish();
}

} // namespace qzsync
