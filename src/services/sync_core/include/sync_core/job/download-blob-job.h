#pragma once

// Downloads one blob, named by its SHA-256, into a local file as the body arrives. A body
// that breaks off is resumed with a range request once enough of it arrived; the result is
// checked against the reply's payload checksum and against the SHA-256 before it counts.

#include "sync_core/job/network-job.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class File;

namespace http {
class ReplyReader;
}

namespace qzsync {

class DownloadBlobJob : public NetworkJob
{
    Q_OBJECT
public:
    struct RangeRequestAttempt
    {
        ErrorCode result = ErrorCode::NoError;
        std::uint64_t attempts = 0;
        std::uint64_t downloaded = 0;
        std::uint64_t total = 0;

        std::string toString() const;
    };

    enum class Validate { Valid = 0, Failed = 1, Mismatch = 2 };

    static constexpr qint64 kReadBufferSize = 524288;
    static constexpr qint64 kValidationThreshold = 10485760;
    static constexpr std::uint64_t kMinimumRangeProgress = 1024;
    static constexpr std::uint64_t kMaxRangeAttempts = 5;

    DownloadBlobJob(http::Client *client, RequestContext context, const std::optional<Hash> &hash,
                    entry::file::Path path, std::uint64_t bytesTotal, QString destination);
    DownloadBlobJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                    entry::file::Path path, std::uint64_t bytesTotal, QString destination);
    ~DownloadBlobJob() override;

    void finish() override;
    entry::file::Path path() const override { return m_path; }
    qint64 bytesTotal() const override { return static_cast<qint64>(m_bytesTotal); }
    std::string endpoint() const override;

    void setRecoveredEmptyHash(bool recovered) { m_recoveredEmptyHash = recovered; }
    const QString &destination() const { return m_destination; }
    bool usesCache() const { return m_useCache; }
    std::uint64_t rangeStart() const { return m_rangeStart; }

public Q_SLOTS:
    void abort() override;

Q_SIGNALS:
    void rangeRequestAttempted(qzsync::DownloadBlobJob::RangeRequestAttempt rangeRequest);

protected:
    // The call that fetches the blob: sync1_5's, or gentree's for its file download.
    virtual const cloudcalls::Endpoint &downloadCall() const { return cloudcalls::syncGetFile; }
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void dispatchRequest(http::Request request) override;
    void requestSucceeded(const http::Reply &reply) override;
    void requestFailed(const http::Reply &reply) override;
    void fail(ErrorCode code, int domainError, const QVariant &details) override;

    // The destination was made anew, empty and in its folder, away from the sync thread: the
    // next full request opens it as it is.
    void destinationPrepared() { m_prepared = true; }
    bool closeReopenFile(const QString &destination, const std::shared_ptr<File> &file);
    // makeFolder false when the file was made beforehand, its folder with it.
    bool maybeCreateFile(bool makeFolder);
    void onDataReady(http::ReplyReader &reader);
    bool tryRangeDownload(const http::Reply &reply);
    Validate validateHashAndClose();

private:
    // Why a write of the download failed, with the bytes it could not write.
    ErrorCode writeFailure(qint64 unwritten) const;
    // Drops the file and removes it; false (and the job failed) when it cannot be removed.
    bool discardDownload();
    void closeFile();
    std::uint64_t partialSize() const;

    std::shared_ptr<File> m_file;
    entry::file::Path m_path;
    std::uint64_t m_bytesTotal;
    QString m_destination;
    bool m_recoveredEmptyHash = false;
    std::string m_hashMismatch;
    bool m_done = false;
    bool m_useCache = false;
    std::uint64_t m_rangeStart = 0;
    bool m_prepared = false;
    // A write of the body failed while its request is under way.
    bool m_endRequestOnFailure = false;
};

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::DownloadBlobJob::RangeRequestAttempt)
