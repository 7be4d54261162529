#pragma once

// The base of every request a sync batch sends: one logical request built with the batch's
// identity headers, sent through the sync thread's client, classified, mapped to an error
// code when it fails, retried on a back-off timer when a subclass asks, and abortable at any
// moment. Jobs live on the sync thread and are held by std::shared_ptr.

#include "sync_core/document-progress.h"
#include "sync_core/hash.h"

#include "cloudcalls/endpoints.h"
#include "entryfile/path.h"
#include "http/declarations.h"
#include "http/request.h"
#include "pestd/expected.h"
#include "shared/enum-names.h"
#include "shared/task.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace http {
class Client;
class Reply;
} // namespace http

namespace qzsync {

// A batch's identity, handed to every job it creates; the worker's factories fill jobId.
struct RequestContext
{
    std::string syncId;
    std::int32_t batchNumber = 0;
    std::uint64_t jobId = 0;
};

class NetworkJob : public Task
{
    Q_OBJECT
public:
#define QZ_SYNC_NETWORK_JOB_ERROR_LIST(X)                                                          \
    X(NoError, 0)                                                                                  \
    X(CannotOpenFileError, 1)                                                                      \
    X(RequestNetworkError, 2)                                                                      \
    X(ChecksumError, 3)                                                                            \
    X(UploadError, 4)                                                                              \
    X(DownloadError, 5)                                                                            \
    X(NoSchemaError, 6)                                                                            \
    X(RootHashGenerationMismatch, 7)                                                               \
    X(RootHashError, 8)                                                                            \
    X(AuthenticationRequired, 9)                                                                   \
    X(InactiveEntryEncountered, 10)                                                                \
    X(HashMismatchError, 11)                                                                       \
    X(UpdateRequiredError, 12)                                                                     \
    X(CloudStorageFull, 13)                                                                        \
    X(DiskFull, 14)
    // moc cannot expand the enumerator list: the signals only need the name.
#ifndef Q_MOC_RUN
    enum class ErrorCode : std::int32_t { QZ_SYNC_NETWORK_JOB_ERROR_LIST(QZ_ENUMERATOR) };
    QZ_ENUM_NAMES_IN_CLASS(ErrorCode, QZ_SYNC_NETWORK_JOB_ERROR_LIST)
#endif

    struct Failure
    {
        entry::file::Path path;
        ErrorCode code = ErrorCode::NoError;
        // The failing reply's HTTP status, 0 without one, or a job's own number.
        std::int32_t domainError = 0;
        // A QString or a QByteArray.
        QVariant details;
        std::uint64_t job = 0;

        QString toString() const;
    };

    NetworkJob(http::Client *client, RequestContext context, const QByteArray &hash);
    NetworkJob(http::Client *client, RequestContext context, const std::optional<Hash> &hash);
    // A job of a call about no one hash carries the call's path in its place.
    NetworkJob(http::Client *client, RequestContext context, const cloudcalls::Endpoint &call);
    ~NetworkJob() override;

    void execute() override
    {
        run();
    }
    // The run sequence; a retry runs it again.
    void run();

    virtual entry::file::Path path() const = 0;
    virtual qint64 bytesTotal() const
    {
        return 0;
    }
    virtual std::string endpoint() const = 0;

    bool isAborted() const
    {
        return m_aborted;
    }
    std::uint64_t jobId() const
    {
        return m_jobId;
    }
    const QByteArray &hash() const
    {
        return m_hash;
    }
    std::uint64_t retryCount() const
    {
        return m_retryCount;
    }
    const std::string &syncId() const
    {
        return m_syncId;
    }
    std::int32_t batchNumber() const
    {
        return m_batchNumber;
    }

public Q_SLOTS:
    virtual void abort();
    void onRequestFinished(const http::Reply &reply);

Q_SIGNALS:
    void aborted();
    void jobFailed(qzsync::NetworkJob::Failure failure);
    void progress(entry::file::Path path, QByteArray hash, qint64 bytes, qint64 bytesTotal,
                  qzsync::ProgressType direction);
    void cancelled();
    void rateLimited(bool limited);
    void retryRequested(qzsync::NetworkJob::ErrorCode code, QString msg, bool hasRetried);
    void blobFailedIntegrityCheck(qzsync::NetworkJob::ErrorCode code, entry::file::Path path,
                                  QString message);

protected:
    virtual pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) = 0;
    // The request is the client's from here on: a copy of its headers was a part of every
    // request's cost.
    virtual void dispatchRequest(http::Request request);
    virtual void requestSucceeded(const http::Reply &reply) = 0;
    virtual void requestFailed(const http::Reply &reply);
    virtual void fail(ErrorCode code, int domainError, const QVariant &details);

    // With "qz-sync-id" and "qz-batch-number", authorised by the account.
    http::Request createRequest(http::RequestMethod method, std::string_view endpoint) const;
    // The same with the call's method; the endpoint is the call's path, arguments filled in.
    http::Request createRequest(const cloudcalls::Endpoint &call, std::string_view endpoint) const;
    void setCrc32cHeader(http::Request &request, const QByteArray &checksum);
    const QByteArray &payloadChecksum() const
    {
        return m_payloadChecksum;
    }
    void retry();
    void stopRetryTimer()
    {
        m_retryTimer.stop();
    }
    bool retryMismatchedChecksumOrFail(ErrorCode code, const QString &message);
    void reportProgress(qint64 bytes, qint64 bytesTotal, ProgressType direction);
    // The reply callback for Client::send: it reaches the job only while the job lives.
    std::function<void(const http::Reply &)> replyCallback();
    http::Client *client() const
    {
        return m_client;
    }

    void timerEvent(QTimerEvent *event) override;

private:
    QByteArray m_payloadChecksum;
    std::uint64_t m_retryCount = 0;
    QBasicTimer m_retryTimer;
    http::Client *m_client;
    // The request of the latest attempt, which an abort stops; the attempts before it ended.
    std::optional<http::RequestId> m_requestId;
    bool m_aborted = false;
    QByteArray m_hash;
    std::string m_syncId;
    std::int32_t m_batchNumber;
    std::uint64_t m_jobId;
};

// A cached reply never is; a 429 is; otherwise remaining / limit below 0.2.
bool isRateLimited(const http::Reply &reply);

// The text of a failure's details, a QString or a QByteArray.
QString detailsText(const QVariant &details);

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::NetworkJob::Failure)
Q_DECLARE_METATYPE(qzsync::NetworkJob::ErrorCode)
