/*
 * Downloads one blob into a destination file, appending each piece as it arrives, and checks the
 * result before finishing. makeRequest prepares the file and the request, dispatchRequest routes
 * incoming data to onDataReady, and the end of the reply leads to requestSucceeded or
 * requestFailed. A broken transfer can be resumed: m_rangeStart then holds the offset to go on
 * from, and the file is kept. Failing closes and removes the file and sets m_done, after which
 * late data, replies and further failures are ignored.
 */
#include "sync_core/job/download-blob-job.h"

#include "sync-log.h"
#include "sync_core/checksum-helpers.h"
#include "sync_core/common.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "http/client.h"
#include "http/reply.h"
#include "pestd/scope_guard.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace qzsync {
namespace {

// The one blob whose replies may come from the disk cache.
constexpr std::string_view kCacheableHash
    = "a721c5d8495a0bb9d4826c1800e7899b979f3a8d528d5cc64434faf9c21552e8";

std::string emptyContentHash()
{
    return Hash().toString();
}

} // namespace

std::string DownloadBlobJob::RangeRequestAttempt::toString() const
{
    return fmt::format("result:{}, attempts:{}, downloaded:{}, total:{}",
                       result == ErrorCode::NoError ? std::string("success")
                                                    : fmt::format("{:s}", result),
                       attempts, downloaded, total);
}

// A job without a hash never uses the cache.
DownloadBlobJob::DownloadBlobJob(http::Client *client, RequestContext context,
                                 const std::optional<Hash> &hash, entry::file::Path path,
                                 std::uint64_t bytesTotal, QString destination)
    : NetworkJob(client, std::move(context), hash),
      m_path(std::move(path)),
      m_bytesTotal(bytesTotal),
      m_destination(std::move(destination)),
      m_useCache(hash && hash->toString() == kCacheableHash)
{ }

// The hex text is compared as it stands, so an upper-case spelling of the cacheable hash would not
// turn the cache on.
DownloadBlobJob::DownloadBlobJob(http::Client *client, RequestContext context,
                                 const QByteArray &hexHash, entry::file::Path path,
                                 std::uint64_t bytesTotal, QString destination)
    : NetworkJob(client, std::move(context), hexHash),
      m_path(std::move(path)),
      m_bytesTotal(bytesTotal),
      m_destination(std::move(destination)),
      m_useCache(QByteArrayView(hexHash)
                 == QByteArrayView(kCacheableHash.data(), kCacheableHash.size()))
{ }

DownloadBlobJob::~DownloadBlobJob() = default;

// After fail has ended the job, a late finish must not report it as done a second time.
void DownloadBlobJob::finish()
{
    if (!m_done)
        NetworkJob::finish();
}

std::string DownloadBlobJob::endpoint() const
{
    return filePathFromHash(QByteArrayView(hash()));
}

pestd::expected<http::Request, NetworkJob::Failure>
DownloadBlobJob::makeRequest(std::string_view endpoint)
{
    // Zero means a start from the first byte. The file is opened for appending, so old content has
    // to go first or the new bytes would land behind it. A resumed attempt skips this and keeps
    // the open file.
    if (m_rangeStart == 0) {
        m_file.reset();
        // The prepared state counts for one attempt only: a later start from zero removes the file
        // and makes the folder itself.
        const bool prepared = std::exchange(m_prepared, false);
        if (!prepared && !FileSystem::instance().remove(m_destination))
            return Failure {
                {}, ErrorCode::DownloadError, 0, tr("Unable to remove stale download"), 0};
        if (!maybeCreateFile(!prepared))
            return Failure {{}, ErrorCode::CannotOpenFileError, 0, m_destination, 0};
    }
    http::Request request = createRequest(downloadCall(), endpoint);
    request.setMode(http::RedirectMode::Follow);
    request.setUseCache(m_useCache);
    request.setHeader(http::Header::qzFileName, m_path.toStringView());
    // Set by validateHashAndClose on an earlier attempt: the hash that the received bytes really
    // had.
    if (!m_hashMismatch.empty())
        request.setHeader(http::Header::qzHashValidationFailure, m_hashMismatch);
    if (m_recoveredEmptyHash)
        request.setHeader(http::Header::qzRecoveredEmptyHash, "true");
    // With 4096 bytes kept this sends "bytes=4096-", and the reply's first byte is appended right
    // behind them.
    if (m_rangeStart != 0)
        request.setHeader(http::Header::range, fmt::format("{}={}-", "bytes", m_rangeStart));
    request.setReadBufferSize(kReadBufferSize);
    return request;
}

bool DownloadBlobJob::maybeCreateFile(bool makeFolder)
{
    if (m_file)
        return true;
    FileSystem &fileSystem = FileSystem::instance();
    std::shared_ptr<File> file = fileSystem.openFile(m_destination);
    if (makeFolder)
        fileSystem.mkpath(QFileInfo(m_destination).absolutePath());
    if (!file->open(File::Read | File::Write | File::Append)) {
        LOG_WARNING(lcSynchronizer, "Failed to open downloaded file for appending: '{}'",
                    m_destination);
        return false;
    }
    // Stored only after a successful open, so a failed one leaves m_file null.
    m_file = std::move(file);
    return true;
}

void DownloadBlobJob::dispatchRequest(http::Request request)
{
    // The callbacks can outlive the job; the guarded pointer turns null when it is destroyed, and
    // the data is then read and dropped.
    const QPointer<DownloadBlobJob> job(this);
    http::TransferCallbacks callbacks;
    callbacks.downloadRead = [job](http::ReplyReader &reader) {
        if (job)
            job->onDataReady(reader);
        else
            (void)reader.readAll();
    };
    // The count received covers this reply alone: after a resume at 4096, 100 new bytes are
    // reported as 4196.
    callbacks.progress = [job](qint64 received, qint64) {
        if (job)
            job->reportProgress(static_cast<qint64>(job->m_rangeStart) + received,
                                job->bytesTotal(), ProgressType::Download);
    };
    client()->send(std::move(request), replyCallback(), callbacks);
}

void DownloadBlobJob::onDataReady(http::ReplyReader &reader)
{
    // The rest of a failed job's reply is still taken out of the reader, but the file is gone and
    // must not be written again.
    if (m_done) {
        (void)reader.readAll();
        return;
    }
    if (!m_file) {
        // Only a job that discarded its download can get here; it must not write anywhere.
        (void)reader.readAll();
        return;
    }
    // Its file name and offset cost a look-up at every piece of every download.
    if (lcSynchronizer().isDebugEnabled()) {
        LOG_DEBUG(lcSynchronizer, "partial read (bf size={}; file offset={}; file={})",
                  kReadBufferSize, m_file->pos(), QFileInfo(m_destination).fileName());
    }
    const QByteArray data = reader.readAll();
    const qint64 written = m_file->write(std::span<const char>(data.constData(), data.size()));
    if (written >= data.size())
        return;
    const std::string message = fmt::format("Could not write entire file ({}/{}): {:?}", written,
                                            data.size(), m_destination);
    LOG_WARNING(lcSynchronizer, "{}", message);
    // A negative result counts as nothing written: of 1000 bytes, -1 leaves 1000 unwritten and 600
    // leaves 400.
    const ErrorCode code = writeFailure(data.size() - std::max<qint64>(written, 0));
    // The request ends inside the failure, before anyone hears of it: whoever does may
    // release this job at once, and nothing may touch the job after that.
    m_endRequestOnFailure = true;
    fail(code, 0, QString::fromStdString(message));
}

void DownloadBlobJob::requestFailed(const http::Reply &reply)
{
    // Ends the job without a retry; the first 100 bytes of the body become the failure's details.
    if (reply.hasStatus(404)) {
        const QByteArray body = reply.read(100);
        LOG_WARNING(lcSynchronizer, " -> no content available at {} for {}",
                    reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), m_path);
        fail(ErrorCode::DownloadError, 404, body);
        return;
    }
    // Only a reply that broke off on its way is handled below; other errors take the base class's
    // course.
    if (reply.error() != http::Error::ResponseReceiptError) {
        NetworkJob::requestFailed(reply);
        return;
    }
    // The order matters: tryRangeDownload moves m_rangeStart to the end of what has arrived, and
    // retry then goes on from there. If it declines, one plain retry is still granted while none
    // was made, from the offset the last attempt used.
    if (tryRangeDownload(reply) || retryCount() == 0) {
        retry();
        return;
    }
    fail(ErrorCode::RequestNetworkError, 0,
         QStringLiteral("Incomplete response with no more retries"));
}

std::uint64_t DownloadBlobJob::partialSize() const
{
    if (m_file && m_file->device())
        return static_cast<std::uint64_t>(m_file->device()->size());
    return static_cast<std::uint64_t>(FileSystem::instance().size(m_destination));
}

bool DownloadBlobJob::tryRangeDownload(const http::Reply &reply)
{
    // Without the server's word that it serves byte ranges, no offset is set.
    if (!reply.header(http::Header::acceptRanges).contains("bytes"))
        return false;
    const std::uint64_t size = partialSize();
    LOG_DEBUG(lcSynchronizer, "Received {}/{} bytes", size, m_bytesTotal);
    // Each resume has to have gained at least kMinimumRangeProgress over the last offset, so a
    // connection that drops at once does not use up the attempts on nothing. A file already at its
    // full size has no range left to ask for.
    if (retryCount() < kMaxRangeAttempts && size < m_bytesTotal
        && size >= m_rangeStart + kMinimumRangeProgress) {
        m_rangeStart = size;
        return true;
    }
    return false;
}

void DownloadBlobJob::requestSucceeded(const http::Reply &reply)
{
    // A write failure in onDataReady can come before the reply's end; the job has been failed by
    // then, so nothing is checked or reported here.
    if (m_done) {
        LOG_DEBUG(lcSynchronizer, "Finished failed download {}", m_destination);
        return;
    }
    LOG_DEBUG(lcSynchronizer, "Finished downloading {}", m_destination);
    if (!m_file) {
        const std::string message
            = fmt::format("Download destination does not exist: {}", m_destination);
        LOG_WARNING(lcSynchronizer, "{}", message);
        fail(ErrorCode::DownloadError, 0, QString::fromStdString(message));
        return;
    }
    // Full progress is reported before the checks, so it does not yet mean that the blob is valid.
    reportProgress(bytesTotal(), bytesTotal(), ProgressType::Download);
    if (!closeReopenFile(m_destination, m_file)) {
        // What the file's buffer held may not have reached the disk: at most the whole blob.
        fail(writeFailure(static_cast<qint64>(m_bytesTotal)), 0, tr("File download was corrupted"));
        return;
    }
    // Checks the file against what the reply says of it; validateHashAndClose below checks it
    // against the hash the job was asked for.
    if (const auto checked = verifyPayloadChecksum(*m_file, reply); !checked) {
        const QString error = QString::fromStdString(checked.unwrap_error_as());
        LOG_WARNING(lcSynchronizer, "Checksum error {:?} for {}", error, m_file->fileName());
        QString message = error;
        // The cached copy is the bad one, so the next request is made with the cache off.
        if (reply.fromCache()) {
            m_useCache = false;
            message = tr("Cached download was corrupted");
        }
        if (m_rangeStart != 0)
            m_rangeStart = partialSize();
        Q_EMIT blobFailedIntegrityCheck(ErrorCode::ChecksumError, m_path, error);
        if (retryMismatchedChecksumOrFail(ErrorCode::ChecksumError, message))
            (void)discardDownload();
        return;
    }
    const Validate result = validateHashAndClose();
    if (result != Validate::Valid) {
        // When the removal fails, discardDownload has already failed the job with its own error,
        // so there is nothing left to report.
        if (!discardDownload())
            return;
        // Failed means that the file could not be read through, Mismatch that it was read and has
        // another hash; the two give different error codes.
        if (result == Validate::Failed)
            fail(ErrorCode::DownloadError, 0, tr("File download was corrupted"));
        else
            fail(ErrorCode::HashMismatchError, 0, tr("Failed validating hash"));
        return;
    }
    // Sent only for a download that was resumed; the one that succeeded counts as complete, so
    // both sizes are the total.
    if (m_rangeStart != 0)
        Q_EMIT rangeRequestAttempted(
            {ErrorCode::NoError, retryCount(), m_bytesTotal, m_bytesTotal});
    finish();
}

NetworkJob::ErrorCode DownloadBlobJob::writeFailure(qint64 unwritten) const
{
    // A volume without room for what could not be written is a full disk, which the sync
    // tells apart from a broken download: it is not the document's fault.
    const std::optional<qint64> room = FileSystem::instance().availableSpace(m_destination);
    // With 1000 bytes unwritten, 400 free gives DiskFull and 5000 free gives DownloadError. If the
    // free space is not known, DiskFull is assumed.
    return !room || *room < unwritten ? ErrorCode::DiskFull : ErrorCode::DownloadError;
}

// Returns false when the file could not be removed; the job has then been failed, and the caller
// must stop there.
bool DownloadBlobJob::discardDownload()
{
    // The handle is let go before the removal, since Windows does not delete a file that is held
    // open.
    m_file.reset();
    if (FileSystem::instance().remove(m_destination))
        return true;
    LOG_CRITICAL(lcSynchronizer, "Unable to remove file {}, abort job", m_destination);
    // requestSucceeded calls this after its checksum retry was arranged; that retry must not run
    // against a file that is still in the way.
    stopRetryTimer();
    fail(ErrorCode::DownloadError, 0, tr("File download was corrupted"));
    return false;
}

// Brings the written data out of the file's buffer and leaves the same File object open for
// reading only, ready for the two checks. A false result leaves it in whichever state the failed
// step reached.
bool DownloadBlobJob::closeReopenFile(const QString &destination, const std::shared_ptr<File> &file)
{
    if (!file) {
        LOG_WARNING(lcSynchronizer, "{}'s file is a nullptr", destination);
        return false;
    }
    // On Unix a file deleted while open still takes writes and flushes without an error, so its
    // path is looked up as well.
    if (!FileSystem::instance().exists(destination)) {
        LOG_WARNING(lcSynchronizer, "{} does not exist on the file system", destination);
        return false;
    }
    // Flushed on its own before closing, so that a write that fails this late is noticed and
    // logged as such.
    if (!file->flush()) {
        LOG_WARNING(lcSynchronizer, "Unable to sync content of file: {}", destination);
        return false;
    }
    if (!file->close()) {
        LOG_WARNING(lcSynchronizer, "Unable to close file handler: {}", destination);
        return false;
    }
    if (!file->open(File::Read)) {
        LOG_WARNING(lcSynchronizer, "Unable to reopen file handler: {}", destination);
        return false;
    }
    return true;
}

DownloadBlobJob::Validate DownloadBlobJob::validateHashAndClose()
{
    // This copy keeps the File alive for the guard, which closes it on each return, the valid ones
    // included.
    const std::shared_ptr<File> file = m_file;
    const pestd::scope_guard close([&file] { file->close(); });
    // Its size alone: the file's times are of no use here.
    const qint64 size = FileSystem::instance().size(m_destination);
    // Both conditions are needed: a large file of the wrong size is still hashed, and so is a
    // small one of the right size.
    if (size == static_cast<qint64>(m_bytesTotal) && size > kValidationThreshold) {
        LOG_DEBUG(lcSynchronizer,
                  "size for {} matches {} and larger than threshold, skipping validation", hash(),
                  m_bytesTotal);
        return Validate::Valid;
    }
    if (hash().toStdString() == emptyContentHash()) {
        LOG_DEBUG(lcSynchronizer, "skipping hash validation of emptyHash");
        return Validate::Valid;
    }
    const qint64 position = file->pos();
    // The earlier checksum pass may have left the position elsewhere. Hashing begins at the first
    // byte, so a resumed download is checked whole, with the parts from earlier attempts.
    if (!file->seek(0)) {
        LOG_WARNING(lcSynchronizer, "Failed seeking to start of {}", m_path);
        return Validate::Failed;
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const auto device = file->device();
    if (!device || !digest.addData(device.get())) {
        LOG_WARNING(lcSynchronizer, "Failed to hash {}", m_path);
        return Validate::Failed;
    }
    const QByteArray actual = digest.result().toHex();
    // toHex gives lower-case digits and the comparison is by text, so the job's hash has to be
    // lower case to match.
    if (actual == hash())
        return file->seek(position) ? Validate::Valid : Validate::Failed;
    const std::string message = fmt::format("expected={}, actual={}", hash(), actual);
    LOG_WARNING(lcSynchronizer, "{}: {}", ErrorCode::HashMismatchError, message);
    // Kept for the next attempt, where makeRequest sends it along as a header.
    m_hashMismatch = actual.toStdString();
    Q_EMIT blobFailedIntegrityCheck(ErrorCode::HashMismatchError, m_path,
                                    QString::fromStdString(message));
    return Validate::Mismatch;
}

void DownloadBlobJob::closeFile()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

void DownloadBlobJob::fail(ErrorCode code, int domainError, const QVariant &details)
{
    // The first failure wins; later ones neither emit nor touch the destination.
    if (m_done)
        return;
    // Has to come before the file is closed and removed, as partialSize reads the size from it.
    // With the file already discarded, the last offset stands in for the size.
    if (m_rangeStart != 0)
        Q_EMIT rangeRequestAttempted(
            {code, retryCount(), m_file ? partialSize() : m_rangeStart, m_bytesTotal});
    closeFile();
    (void)FileSystem::instance().remove(m_destination);
    // Set before the base class is called, so that a finish or fail reached from there returns at
    // once.
    m_done = true;
    // Its end finishes nothing now that the job has failed.
    if (std::exchange(m_endRequestOnFailure, false))
        NetworkJob::abort();
    // Last on purpose: listeners hear of the failure here and may release the job.
    NetworkJob::fail(code, domainError, details);
}

void DownloadBlobJob::abort()
{
    // After a failure the file is already closed and removed, so only the base class's part is
    // left.
    if (!m_done) {
        closeFile();
        (void)FileSystem::instance().remove(m_destination);
    }
    NetworkJob::abort();
}

} // namespace qzsync
