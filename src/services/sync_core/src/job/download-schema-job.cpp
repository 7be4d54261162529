/*
 * Requests a schema under the path derived from its hash, checks the body against the reply's
 * checksum and emits the content only if they agree. A mismatch is reported and then handed to the
 * base class's retry logic, with the cache switched off if the bad copy came from there. A 404
 * gets its own error code.
 */
#include "job/download-schema-job.h"

#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/checksum-helpers.h"
#include "sync_core/common.h"

#include "http/reply.h"

namespace qzsync {

DownloadSchemaJob::DownloadSchemaJob(http::Client *client, RequestContext context,
                                     const QByteArray &hexHash, entry::Id id)
    : NetworkJob(client, std::move(context), hexHash), m_id(std::move(id))
{ }

DownloadSchemaJob::~DownloadSchemaJob() = default;

std::string DownloadSchemaJob::endpoint() const
{
    return filePathFromHash(QByteArrayView(hash()));
}

pestd::expected<http::Request, NetworkJob::Failure>
DownloadSchemaJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(cloudcalls::syncGetFile, endpoint);
    setSchemaFileNameHeader(request, m_id);
    request.setMode(http::RedirectMode::Follow);
    // Starts out true and is cleared after a bad cached copy; nothing here sets it back, so later
    // requests of this job skip the cache too.
    request.setUseCache(m_useCache);
    return request;
}

void DownloadSchemaJob::requestSucceeded(const http::Reply &reply)
{
    const QByteArray body = reply.readAll();
    const auto verified = verifyPayloadChecksum(body, reply);
    if (verified) {
        Q_EMIT downloaded(body);
        finish();
        return;
    }
    const QString error = QString::fromStdString(verified.unwrap_error_as());
    LOG_WARNING(lcSynchronizer, "Got error {:?} for schema {}", error, m_id);
    // Sent for each mismatch, cached or not, before the retry is decided, so a receiver must not
    // take it as the end of the job.
    Q_EMIT blobFailedIntegrityCheck(ErrorCode::ChecksumError, entry::file::Path(m_id.toByteArray()),
                                    error);
    if (reply.fromCache()) {
        // The retry must reach the cloud: the cached copy is the broken one.
        m_useCache = false;
        (void)retryMismatchedChecksumOrFail(ErrorCode::ChecksumError, QString());
    } else {
        (void)retryMismatchedChecksumOrFail(ErrorCode::ChecksumError, error);
    }
}

void DownloadSchemaJob::requestFailed(const http::Reply &reply)
{
    if (!reply.hasStatus(404)) {
        NetworkJob::requestFailed(reply);
        return;
    }
    // At most 100 bytes are read, since the text becomes the failure message and an error page
    // could be long.
    const QByteArray body = reply.read(100);
    LOG_WARNING(lcSynchronizer, " -> no schema available at {} for {}",
                reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), m_id);
    fail(ErrorCode::NoSchemaError, 404, body);
}

} // namespace qzsync
