#include "qt-transaction.h"

#include "http-log.h"
#include "log-url.h"
#include "tls-text.h"

#include "http/request.h"

#include "pestd/assert.h"

#include <QMetaEnum>
#include <QTimerEvent>

#include <QNetworkRequest>
#include <algorithm>
#include <limits>

namespace http {

using detail::lcHttpQt;

qint64 QtReplyReader::bytesAvailable()
{
    return m_device ? m_device->bytesAvailable() : 0;
}

QByteArray QtReplyReader::readAll()
{
    return m_device ? m_device->readAll() : QByteArray();
}

QByteArray QtReplyReader::read(qint64 maxSize)
{
    return m_device ? m_device->read(maxSize) : QByteArray();
}

QByteArray QtReplyReader::peek(qint64 maxSize)
{
    return m_device ? m_device->peek(maxSize) : QByteArray();
}

namespace qt {

namespace {

ReplyHeaders knownHeaders(const QNetworkReply &networkReply)
{
    ReplyHeaders headers;
    for (const QNetworkReply::RawHeaderPair &pair : networkReply.rawHeaderPairs()) {
        const std::optional<Header> header
            = headerFromName(std::string_view(pair.first.constData(), pair.first.size()));
        // A header that came twice keeps its first value.
        if (header)
            headers.try_emplace(*header, pair.second);
    }
    return headers;
}

Error errorForNetworkError(QNetworkReply::NetworkError code, bool statusArrived,
                           const QList<QSslError::SslError> &sslErrors)
{
    if (code == QNetworkReply::HostNotFoundError)
        return Error::HostNotFoundError;
    if (statusArrived)
        return Error::ResponseReceiptError;
    if (code == QNetworkReply::SslHandshakeFailedError) {
        if (sslErrors.contains(QSslError::CertificateNotYetValid)
            || sslErrors.contains(QSslError::CertificateExpired)) {
            return Error::SslCertificateTimeError;
        }
        return Error::SslHandshakeFailedError;
    }
    return Error::UnspecifiedNetworkError;
}

std::string_view networkErrorName(QNetworkReply::NetworkError code)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return name ? name : "";
}

} // namespace

Transaction::Transaction(QNetworkReply *networkReply, const Request &request,
                         std::shared_ptr<void> payloadHolder, SendAgain sendAgain,
                         Backend::ResponseHandler handler, TransferCallbacks callbacks)
    : Backend::Transaction(request.id()),
      m_networkReply(networkReply),
      m_payloadHolder(std::move(payloadHolder)),
      m_sendAgain(std::move(sendAgain)),
      m_method(request.method()),
      m_reply(ReplyData {
          request, std::nullopt, std::nullopt, std::make_unique<QtReplyReader>(networkReply),
          networkReply
              && networkReply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool()}),
      m_handler(std::move(handler)),
      m_downloadRead(std::move(callbacks.downloadRead)),
      m_progress(std::move(callbacks.progress)),
      m_stallLimit(detail::stallLimit(request.transferTimeout())),
      m_stallWatch(m_stallLimit, detail::StallWatch::Clock::now())
{
    PESTD_ASSERT(networkReply != nullptr, "null QNetworkReply while creating Transaction");
    m_reader = static_cast<QtReplyReader *>(&m_reply.reader());
    follow(networkReply);
}

Transaction::~Transaction()
{
    abort();
}

void Transaction::abort()
{
    if (!m_networkReply)
        return;
    m_handler = nullptr;
    // Qt reports the end of an aborted reply from inside abort, with a last download progress
    // before it: none of it concerns the caller any more.
    m_networkReply->disconnect(this);
    m_networkReply->abort();
    if (m_networkReply)
        releaseNetworkReply();
}

void Transaction::releaseNetworkReply()
{
    QNetworkReply *networkReply = m_networkReply.data();
    m_networkReply = nullptr;
    // Whatever the reply still emits before its deletion no longer concerns this transaction,
    // which may be gone by then.
    networkReply->disconnect(this);
    // The reply reads the body's file (or parts) until it is gone, and its deletion comes
    // later than this transaction's end: a request for more of the body that the network
    // thread queued before an abort read a file already freed. The body lives as long as
    // the reply; a reply sent again shares it.
    if (m_payloadHolder)
        QObject::connect(networkReply, &QObject::destroyed, [payload = m_payloadHolder] {});
    networkReply->deleteLater();
}

void Transaction::follow(QNetworkReply *networkReply)
{
    // Every connection has this transaction as its receiver, so that none outlives it: the
    // network reply lives on until its deferred deletion, and an end of the handshake that the
    // network thread queued before an abort still comes out of it.
    connect(networkReply, &QNetworkReply::sslErrors, this, &Transaction::onSslErrors);
    // Only a debugging session's record wants to hear of it.
    if (lcHttpQt().isDebugEnabled())
        connect(networkReply, &QNetworkReply::encrypted, this, &Transaction::onEncrypted);
    connect(networkReply, &QNetworkReply::finished, this, &Transaction::onFinished);
    if (m_downloadRead)
        connect(networkReply, &QNetworkReply::readyRead, this, &Transaction::downloadRead);
    m_reportsUpload = false;
    m_reportsDownload = false;
    if (m_progress) {
        switch (m_method) {
        case RequestMethod::Get:
            m_reportsDownload = true;
            break;
        case RequestMethod::Put:
        case RequestMethod::Post:
            m_reportsUpload = true;
            break;
        default:
            LOG_CRITICAL(lcHttpQt, "{}: Request of type {} cannot have transfer progress",
                         requestId(), methodName(m_method));
            break;
        }
    }
    // One connection for each signal serves the stall watch and the caller's progress both:
    // the connections were a part of every request's cost.
    if (m_stallLimit || m_reportsUpload)
        connect(networkReply, &QNetworkReply::uploadProgress, this, &Transaction::onUploadProgress);
    if (m_stallLimit || m_reportsDownload) {
        connect(networkReply, &QNetworkReply::downloadProgress, this,
                &Transaction::onDownloadProgress);
    }
    if (!m_stallLimit)
        return;
    connect(networkReply, &QNetworkReply::metaDataChanged, this, &Transaction::answered);
    // Qt opens a few connections to a host and queues the other requests for it: the watch
    // runs once this request goes out. A connection that Qt starts for a request may go to
    // another one queued before it, so its start says nothing of this request.
    m_stallWatch.waitForConnection();
    connect(networkReply, &QNetworkReply::requestSent, this, &Transaction::onConnection);
    moved();
}

void Transaction::onConnection()
{
    m_stallWatch.connected(detail::StallWatch::Clock::now());
    moved();
}

// Qt's own transfer timeout runs from the last bytes handed to the socket, the wait for the
// answer included: through a path that takes an upload in at once and passes it on slowly,
// every upload that took longer than the limit was cancelled while it still moved. So the
// stall watch sees the body go out and the answer come in, each on its own.
void Transaction::onUploadProgress(qint64 sent, qint64 total)
{
    if (m_stallLimit) {
        m_stallWatch.sent(sent, total, detail::StallWatch::Clock::now());
        moved();
    }
    // Last: the progress function may destroy this transaction.
    if (m_reportsUpload)
        uploadProgress(sent, total);
}

void Transaction::onDownloadProgress(qint64 received, qint64 total)
{
    if (m_stallLimit)
        answered();
    if (m_reportsDownload)
        downloadProgress(received, total);
}

void Transaction::answered()
{
    m_stallWatch.received(detail::StallWatch::Clock::now());
    moved();
}

void Transaction::moved()
{
    const std::optional<detail::StallWatch::Clock::time_point> deadline = m_stallWatch.deadline();
    if (!deadline)
        return;
    // A deadline that moved later is found when the timer fires: a timer started again for
    // every piece of a download would cost more than the piece.
    if (m_stallTimer.isActive() && m_stallTimerDue <= *deadline)
        return;
    const auto now = detail::StallWatch::Clock::now();
    const qint64 left = std::max<qint64>(
        0, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
    m_stallTimerDue = *deadline;
    m_stallTimer.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())),
                       Qt::PreciseTimer, this);
}

void Transaction::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_stallTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_stallTimer.stop();
    checkStall();
}

void Transaction::checkStall()
{
    if (!m_networkReply)
        return;
    if (!m_stallWatch.stalled(detail::StallWatch::Clock::now())) {
        moved();
        return;
    }
    LOG_WARNING(lcHttpQt, "{}: nothing moved for {} ms; cancelling", requestId(),
                m_stallLimit->count());
    // Ends as Qt's own timeout did: cancelled, finished from inside the abort, which is
    // not this timer's signal: the handler usually destroys this transaction and the timer.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_networkReply)
                m_networkReply->abort();
        },
        Qt::QueuedConnection);
}

void Transaction::onFinished()
{
    if (!m_networkReply)
        return;
    m_stallTimer.stop();
    // The text reads the reply's attributes and formats its URL: work for a record that is
    // off outside a debugging session, at every request.
    if (lcHttpQt().isDebugEnabled())
        LOG_DEBUG(lcHttpQt, "Response arrived for {}", text());
    if (m_handler && sentAgain())
        return;
    // After an abort or an early completion nobody sees the reply any more.
    if (m_handler)
        calculateReplyStatus();
    releaseNetworkReply();
    // The handler usually destroys this transaction, and with it the member.
    if (auto handler = std::exchange(m_handler, nullptr))
        handler(std::move(m_reply));
}

// Qt sends a request again itself when a connection it kept open closes before the answer,
// but not in every state of the exchange: on a loaded machine a kept connection that the
// server closed while the body of a PUT went out ended the exchange with the closed
// connection's error. Nothing was answered, so a request that may be repeated goes once
// more, on another connection, as the curl back-end sends it.
bool Transaction::sentAgain()
{
    if (!m_sendAgain || m_networkReply->error() != QNetworkReply::RemoteHostClosedError
        || m_networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    QNetworkReply *next = std::exchange(m_sendAgain, nullptr)();
    if (!next)
        return false;
    LOG_INFO(lcHttpQt, "{}: the connection closed before an answer; sending the request again",
             requestId());
    releaseNetworkReply();
    m_networkReply = next;
    m_reader->setDevice(next);
    m_uploadComplete = false;
    m_sslErrors.clear();
    m_stallTimer.stop();
    m_stallWatch = detail::StallWatch(m_stallLimit, detail::StallWatch::Clock::now());
    follow(next);
    return true;
}

void Transaction::calculateReplyStatus()
{
    const QVariant statusAttribute
        = m_networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError code = m_networkReply->error();
    const bool statusArrived = statusAttribute.isValid();
    if (statusArrived) {
        const int status = statusAttribute.toInt();
        if (isErrorStatus(status) || code == QNetworkReply::NoError) {
            m_reply.setStatus(status, knownHeaders(*m_networkReply));
            return;
        }
        LOG_WARNING(lcHttpQt, "Received status {}, but Qt Error code {}", status,
                    static_cast<int>(code));
    }
    LOG_WARNING(lcHttpQt, "{}: Received QNetworkReply error code {}", requestId(),
                static_cast<int>(code));
    m_reply.setNetworkError(errorForNetworkError(code, statusArrived, m_sslErrors));
}

void Transaction::downloadRead()
{
    if (!m_networkReply)
        return;
    calculateReplyStatus();
    if (!m_reply.isSuccess())
        return;
    const qint64 available = m_reply.bytesAvailable();
    if (available == 0)
        return;
    // The data function may destroy this transaction.
    const QPointer<Transaction> alive(this);
    const auto read = m_downloadRead;
    read(m_reply.reader());
    if (!alive)
        return;
    const qint64 left = m_reply.bytesAvailable();
    if (left == 0) {
        LOG_DEBUG(lcHttpQt, "{}: consumed all {} byte(s)", requestId(), available);
        return;
    }
    LOG_DEBUG(lcHttpQt, "{}: partial read error: {}/{} byte(s)", requestId(), available - left,
              available);
    m_reply.setNetworkError(Error::PartialDownloadError);
    // The handler usually destroys this transaction, which aborts the network reply.
    if (auto handler = std::exchange(m_handler, nullptr))
        handler(std::move(m_reply));
}

void Transaction::uploadProgress(qint64 sent, qint64 total)
{
    if (m_uploadComplete || total <= 0)
        return;
    if (sent == total)
        m_uploadComplete = true;
    LOG_DEBUG(lcHttpQt, "{}: updated transfer counts: {}/{}", requestId(), sent, total);
    // Through a copy: the progress function may destroy this transaction.
    const auto report = m_progress;
    report(sent, total);
}

void Transaction::downloadProgress(qint64 received, qint64 total)
{
    LOG_DEBUG(lcHttpQt, "{}: updated transfer counts: {}/{}", requestId(), received, total);
    if (total <= 0)
        return;
    const auto report = m_progress;
    report(received, total);
}

void Transaction::onSslErrors(const QList<QSslError> &errors)
{
    LOG_WARNING(lcHttpQt, "SSL errors on connection to {}: {}", detail::loggableUrl(m_reply.url()),
                sslErrorsText(errors));
    if (m_networkReply)
        LOG_WARNING(lcHttpQt, "{}", sslConfigurationText(m_networkReply->sslConfiguration()));
    m_sslErrors.clear();
    for (const QSslError &error : errors)
        m_sslErrors.append(error.error());
}

void Transaction::onEncrypted()
{
    LOG_DEBUG(lcHttpQt, "Successfully connected to url={}", detail::loggableUrl(m_reply.url()));
    if (m_networkReply)
        LOG_DEBUG(lcHttpQt, "{}", sslConfigurationText(m_networkReply->sslConfiguration()));
}

std::string Transaction::text() const
{
    const std::string url = detail::loggableUrl(m_reply.url());
    if (!m_networkReply)
        return fmt::format("Transaction {}: url={}\n<= finished or aborted", requestId(), url);
    const char *protocol = m_reply.fromCache()                                       ? "CACHE"
        : m_networkReply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool() ? "HTTP/2"
                                                                                     : "HTTP/1.x";
    const QNetworkReply::NetworkError code = m_networkReply->error();
    const std::string error = code == QNetworkReply::NoError
        ? std::string()
        : fmt::format("Error: {} ({})\n", static_cast<int>(code), networkErrorName(code));
    const std::optional<int> status = m_reply.statusCode();
    return fmt::format("Transaction {} ({}): url={}\n<= {}{}{}", requestId(), protocol, url, error,
                       status ? std::to_string(*status) : std::string("No status!"), "");
}

} // namespace qt
} // namespace http
