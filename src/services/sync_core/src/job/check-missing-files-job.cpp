/*
 * Gathers file hashes in a set, sends them as one JSON request and emits the ones the cloud
 * reports missing. The hashes have to be added before makeRequest copies the set into the payload.
 */
#include "job/check-missing-files-job.h"

#include "sync-log.h"

#include "http/reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qzsync {

CheckMissingFilesJob::CheckMissingFilesJob(http::Client *client, RequestContext context,
                                           entry::Id entryId, ReasonForRequest reason)
    : NetworkJob(client, std::move(context), cloudcalls::syncCheckFiles),
      m_entryId(std::move(entryId)),
      m_reason(reason)
{
    // A queued connection can carry the signal's set only if its type is registered.
    qRegisterMetaType<ByteArraySet>();
}

CheckMissingFilesJob::~CheckMissingFilesJob() = default;

bool CheckMissingFilesJob::addFile(const QString &hexHash)
{
    // Tested before the set is looked at, so a job with 500 hashes refuses even one it already
    // holds.
    if (isFull())
        return false;
    // The text is stored as given: "AB" and "ab" would count as two files.
    m_files.insert(hexHash);
    return true;
}

bool CheckMissingFilesJob::addFile(const Hash &hash)
{
    return addFile(hash.toQString().toLower());
}

pestd::expected<http::Request, NetworkJob::Failure>
CheckMissingFilesJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(cloudcalls::syncCheckFiles, endpoint);
    QJsonArray files;
    // QSet has no fixed order, so the order of the array means nothing.
    for (const QString &file : m_files)
        files.append(file);
    const QString filename
        = m_entryId == entry::Id(".") ? QStringLiteral("root") : m_entryId.toString();
    request.setJsonPayload(
        QJsonObject {{"files", files},
                     {"filename", filename},
                     {"reason", QString::fromLatin1(fmt::format("{:s}", m_reason))}},
        QJsonDocument::Indented);
    return request;
}

void CheckMissingFilesJob::requestSucceeded(const http::Reply &reply)
{
    auto hashes = readMissingHashesReply(reply,
                                         {u"missingFiles", "Checkmissing checksum failed",
                                          "json parse error in check missing files"});
    if (!hashes) {
        const QJsonParseError &error = hashes.unwrap_error_as();
        fail(ErrorCode::RequestNetworkError, error.error, error.errorString());
        return;
    }
    // Emitted before finish, so listeners have the hashes when the job ends.
    Q_EMIT missingHashesDownloaded(hashes.unwrap_as(), m_entryId, jobId());
    finish();
}

} // namespace qzsync
