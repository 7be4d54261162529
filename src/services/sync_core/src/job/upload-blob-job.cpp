/*
 * Sends one local file to the cloud as the blob of its hash. The file is opened when the first
 * request is made and stays open in m_file, so a later request for another attempt uses the same
 * handle. The reply ends in requestSucceeded or requestFailed, and success, failure and abort each
 * close the file through closeFile. A refused checksum is the one rejection handled here that can
 * lead to another attempt.
 */
#include "sync_core/job/upload-blob-job.h"

#include "sync-log.h"
#include "sync_core/checksum-helpers.h"
#include "sync_core/common.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "http/client.h"
#include "http/reply.h"

#include <QLocale>
#include <QPointer>

namespace qzsync {

// An empty parent hash is stored as no parent, and the request then goes out without the
// qzParentHash header.
UploadBlobJob::UploadBlobJob(http::Client *client, RequestContext context,
                             const QByteArray &hexHash, entry::file::Path path, qint64 size,
                             QString localPath, const std::string &parentHash)
    : NetworkJob(client, std::move(context), hexHash),
      m_path(std::move(path)),
      m_localPath(std::move(localPath)),
      m_parentHash(parentHash.empty() ? std::nullopt : std::optional(parentHash)),
      m_size(size)
{ }

UploadBlobJob::UploadBlobJob(http::Client *client, RequestContext context,
                             const std::optional<Hash> &hash, entry::file::Path path, qint64 size,
                             QString localPath, const std::optional<Hash> &parentHash)
    : NetworkJob(client, std::move(context), hash),
      m_path(std::move(path)),
      m_localPath(std::move(localPath)),
      m_parentHash(parentHash ? std::optional(parentHash->toString()) : std::nullopt),
      m_size(size)
{ }

UploadBlobJob::~UploadBlobJob() = default;

std::string UploadBlobJob::endpoint() const
{
    return filePathFromHash(QByteArrayView(hash()));
}

pestd::expected<http::Request, NetworkJob::Failure>
UploadBlobJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(uploadCall(), endpoint);
    // Set when an earlier call opened the file. Only an open file is ever stored here, so a failed
    // open leaves m_file null and ends in the Failure below, before anything is sent.
    if (m_file) {
        PESTD_ASSERT(m_file->isOpen(), "m_file->isOpen()");
    } else {
        std::shared_ptr<File> file = FileSystem::instance().openFile(m_localPath);
        if (file->open(File::Read))
            m_file = std::move(file);
        else
            LOG_WARNING(lcSynchronizer, "Failed to open file for upload: {}", m_localPath);
    }
    if (!m_file) {
        LOG_WARNING(lcSynchronizer, "Failed to open file {} for upload: file size={}", m_path,
                    m_size);
        return Failure {
            {}, ErrorCode::CannotOpenFileError, 0, tr("Unable to open imported item"), 0};
    }
    setCrc32cHeader(request, generateXGoogHash(*m_file));
    request.setHeader(http::Header::qzFileName, m_path.toStringView());
    if (m_parentHash)
        request.setHeader(http::Header::qzParentHash, *m_parentHash);
    request.setMode(http::RedirectMode::Follow);
    if (m_recoveredEmptyHash)
        request.setHeader(http::Header::qzRecoveredEmptyHash, "true");
    if (m_recoveredMissingHash)
        request.setHeader(http::Header::qzRecoveredMissingHash, "true");
    // Computing the checksum, or an earlier attempt, may have moved the read position; without the
    // rewind the payload could start part way through the file.
    m_file->seek(0);
    request.setPayloadFile(m_file, http::ContentType::OctetStream);
    return request;
}

void UploadBlobJob::dispatchRequest(http::Request request)
{
    // The progress callback belongs to the client's request and may be called when the job is
    // gone, so it holds a guarded pointer instead of this.
    const QPointer<UploadBlobJob> job(this);
    // Uploads get the same key only when blob hash, payload checksum and parent hash agree, so the
    // same blob with another parent has a key of its own.
    const std::string key
        = hash().toStdString() + payloadChecksum().toStdString() + m_parentHash.value_or("");
    client()->consolidateAndSend(std::move(request), key, replyCallback(),
                                 [job](qint64 sent, qint64 total) {
        if (job)
            job->reportProgress(sent, total, ProgressType::Upload);
    });
}

bool UploadBlobJob::isChecksumError(int status, const QByteArray &body)
{
    // The refusal comes in two shapes, a JSON message with 400 and an XML code with 403. The text
    // is matched byte for byte and only with its own status: the XML code in a 400 body does not
    // count.
    return (status == 400 && body.contains("\"message\":\"invalid checksum\""))
        || (status == 403 && body.contains("<Code>SignatureDoesNotMatch</Code>"));
}

void UploadBlobJob::requestFailed(const http::Reply &reply)
{
    // A reply without a status code counts as 0 and so goes to the base class below.
    const int status = reply.statusCode().value_or(0);
    if (status == 413) {
        // The cloud will never take this file as it is: its document fails with the reason,
        // and the batch goes on with the others.
        LOG_WARNING(lcSynchronizer, " -> cloud refused {} of {} bytes as too large", m_path,
                    m_size);
        // The size is shown in steps of 1024 with one decimal, in the C locale: 5000000 bytes give
        // "4.8 MB".
        fail(ErrorCode::UploadError, status,
             tr("The file is too large for the cloud (%1)")
                 .arg(QLocale::c().formattedDataSize(m_size, 1,
                                                     QLocale::DataSizeTraditionalFormat)));
        return;
    }
    if (status != 400 && status != 403) {
        NetworkJob::requestFailed(reply);
        return;
    }
    // Enough to recognise the refusal and to log it, without taking in a body of unbounded length.
    const QByteArray body = reply.read(10000);
    if (isChecksumError(status, body)) {
        LOG_WARNING(lcSynchronizer, "{}: {} mismatched: we sent {}", name(), "x-goog-hash",
                    payloadChecksum());
        // Hashing the file again shows in the log whether it changed after the checksum that was
        // sent had been made.
        if (m_file)
            LOG_WARNING(lcSynchronizer, "our local {} right now is: {}", "x-goog-hash",
                        generateXGoogHash(*m_file));
        // Emitted on each checksum refusal, before it is decided whether the job tries again or
        // fails.
        Q_EMIT blobFailedIntegrityCheck(ErrorCode::ChecksumError, m_path,
                                        QStringLiteral("Cloud refused our upload"));
        // With a retry count of 0 the decision is left to retryMismatchedChecksumOrFail; from 1
        // on, the job fails here, so a file that keeps being refused does not go round for ever.
        if (retryCount() != 0) {
            LOG_WARNING(lcSynchronizer, "Payload checksum mismatch {:s} for {}, {}, {}, retries={}",
                        ErrorCode::ChecksumError, m_path, hash(), "Cloud refused our upload",
                        retryCount());
            fail(ErrorCode::ChecksumError, 206, tr("File upload was corrupted"));
        } else {
            (void)retryMismatchedChecksumOrFail(ErrorCode::ChecksumError,
                                                QStringLiteral("Cloud refused our upload"));
        }
        return;
    }
    // What is left is a 400 for another reason, which fails the job with the reply's body as
    // details, or a 403 without a signature mismatch, which the base class handles.
    if (status == 400) {
        LOG_WARNING(lcSynchronizer, " -> cloud rejected our upload at {} for {}: {}",
                    reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), m_path, body);
        fail(ErrorCode::UploadError, status, body);
        return;
    }
    NetworkJob::requestFailed(reply);
}

void UploadBlobJob::requestSucceeded(const http::Reply &)
{
    if (m_file)
        reportProgress(m_size, m_size, ProgressType::Upload);
    // Closed before finish() signals the end, since whoever holds the job may drop it then.
    closeFile();
    LOG_DEBUG(lcSynchronizer, " - upload completed: {}", m_localPath);
    finish();
}

void UploadBlobJob::closeFile()
{
    // Resetting the pointer makes a second call do nothing, so the ways a job can end need not
    // know whether another one closed the file already.
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

void UploadBlobJob::fail(ErrorCode code, int domainError, const QVariant &details)
{
    closeFile();
    NetworkJob::fail(code, domainError, details);
}

void UploadBlobJob::abort()
{
    // The request is aborted first: until then its reply may still read the file, and a file
    // closed under it is a read error inside the network stack.
    const QPointer<UploadBlobJob> self(this);
    // The abort may lead the holder to drop the job, so m_file is touched afterwards only if the
    // job still exists.
    NetworkJob::abort();
    if (self)
        closeFile();
}

} // namespace qzsync
