/*
 * Asks the cloud for its list of missing hashes and turns the JSON reply into one set, which is
 * emitted before the job finishes. The reading is a free function that takes the JSON key and log
 * texts as arguments, so it is not tied to this job. Only a parse error fails the job; after a
 * checksum mismatch the body is still parsed.
 */
#include "job/download-missing-hashes-job.h"

#include "sync-log.h"
#include "sync_core/checksum-helpers.h"

#include "http/reply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qzsync {

pestd::expected<ByteArraySet, QJsonParseError>
readMissingHashesReply(const http::Reply &reply, const MissingHashesReplyTexts &texts)
{
    const QByteArray body = reply.readAll();
    if (const auto verified = verifyPayloadChecksum(body, reply); !verified)
        LOG_WARNING(lcSynchronizer, "{}:{}", texts.checksumWarning, verified.unwrap_error_as());
    auto hashes = parseMissingHashes(body, texts.key);
    if (!hashes)
        LOG_WARNING(lcSynchronizer, "{}: {}", texts.parseWarning,
                    hashes.unwrap_error_as().errorString());
    return hashes;
}

DownloadMissingHashesJob::DownloadMissingHashesJob(http::Client *client, RequestContext context)
    : NetworkJob(client, std::move(context), QByteArray("root"))
{
    // A queued connection can copy the signal's set argument only if its type is registered with
    // Qt.
    qRegisterMetaType<ByteArraySet>();
}

DownloadMissingHashesJob::~DownloadMissingHashesJob() = default;

pestd::expected<http::Request, NetworkJob::Failure>
DownloadMissingHashesJob::makeRequest(std::string_view endpoint)
{
    return createRequest(cloudcalls::syncMissing, endpoint);
}

void DownloadMissingHashesJob::requestSucceeded(const http::Reply &reply)
{
    auto hashes = readMissingHashesReply(reply,
                                         {u"hashes", "DownloadMissinghashes failed verification",
                                          "json parse error in download missing hashes"});
    if (!hashes) {
        const QJsonParseError &error = hashes.unwrap_error_as();
        // The second argument carries the JSON parser's code here, not an HTTP status.
        fail(ErrorCode::RequestNetworkError, error.error, error.errorString());
        return;
    }
    Q_EMIT missingHashesDownloaded(hashes.unwrap_as(), entry::Id("."), jobId());
    finish();
}

} // namespace qzsync
