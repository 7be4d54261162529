/*
 * Drives a cloud request from start to end for the job classes built on it. run() has the subclass
 * build a request and sends it; the reply comes back through onRequestFinished(), which hands it
 * to the success or failure handler, and the job ends in finish() or fail(). A retry starts a
 * timer whose event calls run() again, so each attempt builds a new request. The abort flag is
 * checked both before sending and when a reply arrives, so an aborted job finishes without
 * reporting a failure from here.
 */
#include "sync_core/job/network-job.h"

#include "sync-log.h"

#include "http/client.h"
#include "http/cloud-error-codes.h"
#include "http/reply.h"
#include "http/retry-delay.h"

#include <QTimerEvent>

#include <charconv>

namespace qzsync {
namespace {

// Upper bound on how much of an error body is read into the log and the failure details.
constexpr qsizetype kFailureBodyBytes = 4096;
constexpr qsizetype kInactiveDetailsBytes = 100;

// Accepts the text only if all of it is one decimal number: "120" gives 120, while "", "12a", "
// 5", "-1" and a number too large for the type give nothing.
std::optional<unsigned long long> parseUnsigned(const QByteArray &text)
{
    unsigned long long value = 0;
    const char *begin = text.constData();
    const char *end = begin + text.size();
    const auto [next, error] = std::from_chars(begin, end, value);
    if (text.isEmpty() || error != std::errc() || next != end)
        return std::nullopt;
    return value;
}

} // namespace

// Details hold either a raw reply body or a ready message; bodies are read as UTF-8.
QString detailsText(const QVariant &details)
{
    if (details.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(details.toByteArray());
    return details.toString();
}

QString NetworkJob::Failure::toString() const
{
    const QString text = detailsText(details);
    const std::string detailsPart
        = text.isEmpty() ? std::string() : fmt::format(", details: {}", text);
    return QString::fromStdString(fmt::format("path: {}, code: {:s}, domainError: {}{} job:{}",
                                              path, code, domainError, detailsPart, job));
}

// The hash identifies the job in progress reports and log lines and must not be empty. The
// overload taking an optional hash turns a missing one into an empty array, which trips the
// assertion below.
NetworkJob::NetworkJob(http::Client *client, RequestContext context, const QByteArray &hash)
    : m_client(client),
      m_hash(hash),
      m_syncId(std::move(context.syncId)),
      m_batchNumber(context.batchNumber),
      m_jobId(context.jobId)
{
    PESTD_ASSERT(!m_hash.isEmpty(), "!hash.isEmpty()");
}

NetworkJob::NetworkJob(http::Client *client, RequestContext context,
                       const std::optional<Hash> &hash)
    : NetworkJob(client, std::move(context),
                 hash ? QByteArray::fromStdString(hash->toString()) : QByteArray())
{ }

// A call that concerns no single blob uses its endpoint path as the hash, which keeps the
// non-empty rule.
NetworkJob::NetworkJob(http::Client *client, RequestContext context,
                       const cloudcalls::Endpoint &call)
    : NetworkJob(client, std::move(context),
                 QByteArray(call.path.data(), static_cast<qsizetype>(call.path.size())))
{ }

NetworkJob::~NetworkJob() = default;

void NetworkJob::run()
{
    // An abort does not stop a pending retry timer, so the timer can still lead here; the job then
    // ends without sending anything.
    if (m_aborted) {
        finish();
        return;
    }
    const std::string requestEndpoint = endpoint();
    auto request = makeRequest(requestEndpoint);
    if (!request) {
        const Failure &failure = request.unwrap_error_as();
        fail(failure.code, failure.domainError, failure.details);
        return;
    }
    // An abort reaches whichever request is in flight, through one handler that the first
    // attempt adds: one for each attempt was a part of every request's cost.
    if (!m_requestId) {
        // The handler looks up m_requestId when it fires, so after a retry it aborts the newer
        // request. An empty m_requestId marks the first attempt and keeps the connection from
        // being made twice.
        connect(this, &NetworkJob::aborted, this, [this] {
            LOG_DEBUG(lcSynchronizer, "Abort handler invoked on abort signal for {}",
                      http::formatRequestId(*m_requestId));
            m_client->abort(*m_requestId);
        });
    }
    // Stored before dispatch because the request is moved away there, and so that an abort during
    // sending already finds the right ID.
    m_requestId = request.unwrap_as().id();
    dispatchRequest(std::move(request).unwrap_as());
}

std::function<void(const http::Reply &)> NetworkJob::replyCallback()
{
    // The reply may arrive after the job has been destroyed; the guarded pointer is then null and
    // the reply is dropped.
    return [job = QPointer<NetworkJob>(this)](const http::Reply &reply) {
        if (job)
            job->onRequestFinished(reply);
    };
}

void NetworkJob::dispatchRequest(http::Request request)
{
    m_client->send(std::move(request), replyCallback());
}

void NetworkJob::onRequestFinished(const http::Reply &reply)
{
    // Applies to a successful reply as well: once aborted, its content is ignored.
    if (m_aborted) {
        finish();
        return;
    }
    // Emitted for false as well as true, so listeners also learn when the limit has eased. It
    // precedes the handlers because they may end the job.
    Q_EMIT rateLimited(isRateLimited(reply));
    if (reply.isError())
        requestFailed(reply);
    else
        requestSucceeded(reply);
}

bool isRateLimited(const http::Reply &reply)
{
    // A cached reply says nothing about the server's present limits.
    if (reply.fromCache())
        return false;
    if (reply.hasStatus(429))
        return true;
    const auto remaining = parseUnsigned(reply.header(http::Header::xRateLimitRemaining));
    const auto limit = parseUnsigned(reply.header(http::Header::xRateLimitLimit));
    if (!remaining || !limit || *limit == 0)
        return false;
    // True when less than a fifth of the allowance is left: 10 of 100 gives 0.1 and counts as
    // limited, 25 of 100 gives 0.25 and does not. The zero test above keeps this from dividing by
    // zero.
    return static_cast<float>(*remaining) / static_cast<float>(*limit) < 0.2f;
}

void NetworkJob::requestFailed(const http::Reply &reply)
{
    // 0 stands for a reply without an HTTP status.
    const int domainError = reply.statusCode().value_or(0);
    // Tested ahead of the status codes, so a demand for an update is reported as such whatever
    // status came with it.
    if (http::cloudErrorIdOf(reply) == "update-required") {
        const auto minVersion = http::cloudErrorField(*reply.errorBody(), http::Field::minVersion);
        const QString message = minVersion
            ? tr("Unable to sync. Update your software to version %1 or later.")
                  .arg(QString::fromStdString(*minVersion))
            : tr("Unable to sync. Update your software.");
        LOG_WARNING(lcSynchronizer, "{}", message);
        fail(ErrorCode::UpdateRequiredError, domainError, message);
        return;
    }
    const QByteArray body = reply.read(kFailureBodyBytes);
    // Also decided before the plain status checks, so a full cloud keeps its own error code.
    if (http::isCloudStorageFull(reply)) {
        LOG_WARNING(lcSynchronizer, "The cloud has no room for {}", path());
        fail(ErrorCode::CloudStorageFull, domainError, body);
        return;
    }
    if (reply.hasStatus(402)) {
        LOG_WARNING(lcSynchronizer, "Inactive entry encountered: {}", path());
        fail(ErrorCode::InactiveEntryEncountered, domainError, body.left(kInactiveDetailsBytes));
        return;
    }
    if (reply.hasStatus(404)) {
        LOG_WARNING(lcSynchronizer, " -> content not found when transferring for {}: {}", path(),
                    body);
        fail(ErrorCode::RequestNetworkError, domainError, body);
        return;
    }
    // A separate code lets the receiver tell an outdated generation from an ordinary transfer
    // error.
    if (reply.hasStatus(412)) {
        LOG_DEBUG(
            lcSynchronizer,
            " -> upload of {} {} had failing precondition, likely server updated since last sync",
            name(), m_hash);
        fail(ErrorCode::RootHashGenerationMismatch, domainError, body);
        return;
    }
    // The details are a fixed text and the domain error is 0, so nothing from the reply is passed
    // on.
    if (reply.error() == http::Error::TokenFailureError) {
        LOG_DEBUG(lcSynchronizer, " -> no token for url={}",
                  reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        fail(ErrorCode::AuthenticationRequired, 0, QStringLiteral("No token"));
        return;
    }
    LOG_WARNING(lcSynchronizer, "Communication error when transferring: {} {}", reply, body);
    // Whatever matched nothing above ends here; a status 500, for example, becomes
    // RequestNetworkError with domainError 500. No retry is started from this handler.
    fail(ErrorCode::RequestNetworkError, domainError, body);
}

// Ends the job with two signals: jobFailed carries the structured failure, failed the same facts
// as one line of text. Callers must return straight afterwards without touching members.
void NetworkJob::fail(ErrorCode code, int domainError, const QVariant &details)
{
    const QString text = detailsText(details);
    LOG_WARNING(lcSynchronizer, " -> failing {} for {} with {:s}, {}, {:?}", name(), path(), code,
                domainError, text);
    Q_EMIT jobFailed(Failure {path(), code, domainError, details, m_jobId});
    // The queue may release this job from here on.
    Q_EMIT failed(QStringLiteral("%1 failed, code=%2, domainError=%3, details=%4")
                      .arg(QString::fromLatin1(metaObject()->className()))
                      .arg(static_cast<int>(code))
                      .arg(domainError)
                      .arg(text));
}

// Builds the token-authenticated base of a request, with the sync ID and batch number from the
// job's context.
http::Request NetworkJob::createRequest(http::RequestMethod method, std::string_view endpoint) const
{
    http::Request request = m_client->createRequest(method, endpoint, http::AuthMode::Token);
    request.setHeader(http::Header::qzSyncID, m_syncId);
    request.setHeader(http::Header::qzBatchNumber, std::to_string(m_batchNumber));
    return request;
}

http::Request NetworkJob::createRequest(const cloudcalls::Endpoint &call,
                                        std::string_view endpoint) const
{
    return createRequest(http::requestMethod(call.method), endpoint);
}

void NetworkJob::setCrc32cHeader(http::Request &request, const QByteArray &checksum)
{
    m_payloadChecksum = checksum;
    request.setHeader(http::Header::xGoogHash, fmt::format("crc32c={}", checksum));
}

// Counts first, so the first retry asks for the delay of attempt 1. It returns at once; the timer
// event does the resending.
void NetworkJob::retry()
{
    ++m_retryCount;
    const auto delay = http::detail::retryDelayForAttempt(static_cast<unsigned>(m_retryCount));
    m_retryTimer.start(static_cast<int>(delay.count()), Qt::CoarseTimer, this);
}

// Gives a mismatch one more attempt: with a count of 0 it schedules a retry and returns true,
// otherwise it fails the job and returns false. The count is shared with every use of retry(), so
// an earlier retry for another reason uses up this chance.
bool NetworkJob::retryMismatchedChecksumOrFail(ErrorCode code, const QString &message)
{
    LOG_WARNING(lcSynchronizer, "Payload checksum mismatch {:s} for {}, {}, {}, retries={}", code,
                path(), m_hash, message, m_retryCount);
    if (m_retryCount != 0) {
        fail(code, 206, message);
        return false;
    }
    retry();
    return true;
}

void NetworkJob::reportProgress(qint64 bytes, qint64 total, ProgressType direction)
{
    Q_EMIT progress(path(), m_hash, bytes, total, direction);
}

void NetworkJob::abort()
{
    LOG_DEBUG(lcSynchronizer, " -> aborting {}({}): {}", name(), static_cast<const void *>(this),
              path());
    // Set before the signal, so that whatever runs from it already sees the job as aborted. The
    // job does not end here: that happens when the reply comes back or run() is next called.
    m_aborted = true;
    Q_EMIT aborted();
}

void NetworkJob::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_retryTimer.timerId())
        return;
    LOG_DEBUG(lcSynchronizer, "Retry timer event fired!");
    // Stopped before run(), because the timer would otherwise fire repeatedly, and because a retry
    // started within run() must not be cancelled afterwards.
    m_retryTimer.stop();
    run();
}

} // namespace qzsync
