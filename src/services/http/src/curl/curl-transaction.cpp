/*
 * Ties one libcurl transfer to its reply, the caller's callbacks and the cache. onInboundData
 * buffers each chunk, copies it into a pending cache entry and lets a download callback drain the
 * buffer. onFinished settles the result, commits the entry and hands the reply over. m_result
 * keeps the first failure, so an error raised while data arrives is not replaced by the final
 * code. Callbacks are copied or moved to a local before they are called, because they may destroy
 * the transaction.
 */
#include "curl-transaction.h"

#include "http-log.h"
#include "log-url.h"
#include "network-manager.h"
#include "transfer-options.h"

#include "http/network-cache.h"

#include <QNetworkRequest>

namespace http::curl {

namespace {

using http::detail::lcHttpCurl;

// X509_V_ERR_CERT_NOT_YET_VALID and X509_V_ERR_CERT_HAS_EXPIRED.
constexpr long kCertificateNotYetValid = 9;
constexpr long kCertificateExpired = 10;

} // namespace

QByteArray CurlReplyReader::readAll()
{
    return std::exchange(m_buffer, QByteArray());
}

// Takes bytes from the front; with 5 buffered and maxSize 8 it returns the 5.
QByteArray CurlReplyReader::read(qint64 maxSize)
{
    const QByteArray head = m_buffer.left(maxSize);
    m_buffer.remove(0, head.size());
    return head;
}

QByteArray CurlReplyReader::peek(qint64 maxSize)
{
    return m_buffer.left(maxSize);
}

// The caller's own Cache-Control header wins over this one.
std::map<Header, std::string> noCacheHeaders(const Request &request)
{
    const bool getOrHead
        = request.method() == RequestMethod::Get || request.method() == RequestMethod::Head;
    if (request.useCache() || !getOrHead || request.hasHeader(Header::cacheControl))
        return {};
    return {{Header::cacheControl, "no-cache"}};
}

// An invalid result means the reply is not stored. A usable max-age goes before Expires.
QDateTime cacheExpiry(const ReplyHeaders &headers)
{
    const auto header = [&](Header name) {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : it->second;
    };
    for (const QByteArray &part : header(Header::cacheControl).split(',')) {
        if (!part.contains("max-age"))
            continue;
        // "public, max-age=600" reaches this with " max-age=600", splits into two pieces and
        // expires 600 seconds from now.
        const QList<QByteArray> pieces = part.split('=');
        if (pieces.size() == 2) {
            const uint seconds = pieces[1].toUInt(nullptr, 10);
            if (seconds != 0)
                return QDateTime::currentDateTimeUtc().addSecs(seconds);
        }
        break;
    }
    const QByteArray expires = header(Header::expires);
    if (expires.isEmpty())
        return {};
    const time_t parsed = curl_getdate(expires.constData(), nullptr);
    if (parsed == -1)
        return {};
    return QDateTime::fromSecsSinceEpoch(parsed, Qt::UTC);
}

QNetworkCacheMetaData::RawHeaderList rawCacheHeaders(const ReplyHeaders &headers)
{
    QNetworkCacheMetaData::RawHeaderList raw;
    for (const auto &[header, value] : headers)
        raw.append({toQByteArray(header), value});
    return raw;
}

Error errorForCurlCode(CURLcode code, bool hasStatus, long sslVerifyResult)
{
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        return Error::HostNotFoundError;
    // A status had arrived, so the connection worked and the reply broke off later.
    if (hasStatus)
        return Error::ResponseReceiptError;
    // Verify result 10 gives the time error; a verification failure with result 18 ends as a
    // handshake failure below.
    if (code == CURLE_PEER_FAILED_VERIFICATION
        && (sslVerifyResult == kCertificateNotYetValid || sslVerifyResult == kCertificateExpired)) {
        return Error::SslCertificateTimeError;
    }
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return Error::SslHandshakeFailedError;
    default:
        return Error::UnspecifiedNetworkError;
    }
}

// m_reader points to the reader that m_reply owns, so it must not be used once onFinished has
// moved the reply away.
Transaction::Transaction(const Request &request, NetworkManager &networkManager,
                         const TransferOptions &options, qt::NetworkCache *cache,
                         Backend::ResponseHandler handler, TransferCallbacks callbacks)
    : Backend::Transaction(request.id()),
      m_transfer(
          new CurlTransfer(request, networkManager, options, noCacheHeaders(request), *this)),
      m_reply(ReplyData {request, std::nullopt, std::nullopt, std::make_unique<CurlReplyReader>(),
                         false}),
      m_reader(static_cast<CurlReplyReader *>(&m_reply.reader())),
      m_handler(std::move(handler)),
      m_downloadRead(std::move(callbacks.downloadRead)),
      m_progress(std::move(callbacks.progress)),
      m_readBufferLimit(request.readBufferSize()),
      m_cache(cache),
      m_url(request.url())
{ }

Transaction::~Transaction()
{
    // Still set only if the entry was prepared but never inserted.
    if (m_cacheEntry && m_cache) {
        LOG_DEBUG(lcHttpCurl, "{}: Removing from cache", requestId());
        // Cancels the pending insertion.
        m_cache->remove(m_url);
    }
}

void Transaction::abort()
{
    m_transfer->abort();
}

// False goes with a recorded error or a destroyed transaction.
bool Transaction::onInboundData(std::span<const char> chunk)
{
    m_reader->append(chunk);
    if (!m_cachePrepared)
        prepareCache();
    if (m_cacheEntry)
        m_cacheEntry->write(chunk.data(), static_cast<qint64>(chunk.size()));
    // Bodies of other statuses stay in the buffer, under the size limit below.
    if (m_downloadRead && isSuccessStatus(m_transfer->responseCode())) {
        const qint64 available = m_reply.bytesAvailable();
        if (available == 0)
            return true;
        const std::weak_ptr<const bool> alive = m_alive;
        const auto read = m_downloadRead;
        read(m_reply.reader());
        // The callback destroyed this transaction, so no member may be touched from here on.
        if (alive.expired())
            return false;
        // The callback has to drain the buffer: 40 bytes left of 100 logs "60/100" and stops the
        // transfer.
        const qint64 left = m_reader->bytesAvailable();
        if (left == 0)
            return true;
        LOG_WARNING(lcHttpCurl, "{}: partial read error: {}/{} byte(s)", requestId(),
                    available - left, available);
        m_reply.setNetworkError(Error::PartialDownloadError);
        m_result = CURLE_ABORTED_BY_CALLBACK;
        return false;
    }
    if (m_readBufferLimit == 0)
        return true;
    // With a limit of 1000, 1000 buffered bytes pass and 1001 fail.
    const auto size = static_cast<quint64>(m_reader->bytesAvailable());
    if (size <= static_cast<quint64>(m_readBufferLimit))
        return true;
    LOG_WARNING(lcHttpCurl,
                "{}: incomplete read error: read buffer size [{}] exceeds max size [{}]",
                requestId(), size, m_readBufferLimit);
    m_reply.setNetworkError(Error::ResponseReceiptError);
    m_result = CURLE_ABORTED_BY_CALLBACK;
    return false;
}

void Transaction::onProgress(qint64 done, qint64 total)
{
    if (m_progress) {
        const auto report = m_progress;
        report(done, total);
    }
}

void Transaction::calculateReplyStatus(CURLcode code)
{
    // An error set by onInboundData stands, and the reply gets no status here.
    if (m_result != CURLE_OK)
        return;
    m_result = code;
    const std::optional<int> status = m_transfer->responseCode();
    if (status)
        m_reply.setStatus(*status, m_transfer->responseHeaders());
    if (code == CURLE_OK)
        return;
    m_reply.setNetworkError(errorForCurlCode(
        code, status.has_value(),
        code == CURLE_PEER_FAILED_VERIFICATION ? m_transfer->sslVerifyResult() : 0));
    LOG_WARNING(lcHttpCurl, "{}: Transaction error: {}", requestId(), m_transfer->errorText(code));
}

void Transaction::onFinished(CURLcode code)
{
    calculateReplyStatus(code);
    LOG_DEBUG(lcHttpCurl, "Response arrived for {}", text());
    // A reply without a body never reached onInboundData, so its entry is prepared here.
    if (m_result == CURLE_OK && !m_cachePrepared)
        prepareCache();
    if (m_cacheEntry && m_result == CURLE_OK) {
        LOG_DEBUG(lcHttpCurl, "{}: Inserting into cache", requestId());
        // Clearing the member keeps the destructor from removing the stored entry.
        m_cache->insert(std::exchange(m_cacheEntry, nullptr));
    }
    // The handler may destroy this transaction, and with it the member.
    const auto handler = std::exchange(m_handler, nullptr);
    handler(std::move(m_reply));
}

void Transaction::prepareCache()
{
    // Set before the checks, so an unsuitable reply is not examined again with each chunk.
    m_cachePrepared = true;
    // Matches lookupCache, which serves only entries with status 200.
    if (!m_cache || m_transfer->responseCode() != 200
        || m_transfer->method() != RequestMethod::Get) {
        return;
    }
    const ReplyHeaders headers = m_transfer->responseHeaders();
    if (!cacheExpiry(headers).isValid())
        return;
    QNetworkCacheMetaData metaData;
    metaData.setUrl(m_url);
    metaData.setRawHeaders(rawCacheHeaders(headers));
    metaData.setExpirationDate(cacheExpiry(headers));
    metaData.setSaveToDisk(true);
    metaData.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, 200}});
    m_cacheEntry = m_cache->prepare(metaData);
    if (m_cacheEntry) {
        LOG_DEBUG(lcHttpCurl, "{}: Prepared cache for {} {} ({})", requestId(), "GET",
                  http::detail::loggableUrl(m_url), 200);
    }
}

// Reads m_reply, so onFinished logs it before moving the reply out.
std::string Transaction::text() const
{
    const std::optional<int> status = m_reply.statusCode();
    return fmt::format(
        "Transaction {} ({}): url={}\n<= {}{}{}", requestId(),
        m_transfer->isHttp2() ? "HTTP/2" : "HTTP/1.x", http::detail::loggableUrl(m_reply.url()),
        m_result != CURLE_OK
            ? fmt::format("Error: {}\n", m_transfer->errorText(static_cast<CURLcode>(m_result)))
            : std::string(),
        status ? std::to_string(*status) : std::string("No status!"), "");
}

} // namespace http::curl
