/*
 * Replays a stored response as though it came from the network. The constructor queues one run of
 * the callbacks, which offers the body to downloadRead, reports progress and then hands the reply
 * to the handler. The state sits in a separate Data object, because a callback may destroy the
 * transaction while that run is still using it. Delivery and deletion both need a running event
 * loop in the creating thread.
 */
#include "cache-transaction.h"

#include "http-log.h"
#include "log-url.h"

#include "http/request.h"

#include <QMetaObject>

namespace http::curl {

namespace {

using http::detail::lcHttpCurl;

// Owns the device that the disk cache opened on the entry's body.
class CacheReplyReader final : public ReplyReader
{
public:
    // A null device is allowed and reads as an empty body.
    explicit CacheReplyReader(std::unique_ptr<QIODevice> device) : m_device(std::move(device)) { }
    qint64 bytesAvailable() override { return m_device ? m_device->bytesAvailable() : 0; }
    QByteArray readAll() override { return m_device ? m_device->readAll() : QByteArray(); }
    QByteArray read(qint64 maxSize) override
    {
        return m_device ? m_device->read(maxSize) : QByteArray();
    }
    QByteArray peek(qint64 maxSize) override
    {
        return m_device ? m_device->peek(maxSize) : QByteArray();
    }

private:
    std::unique_ptr<QIODevice> m_device;
};

ReplyHeaders storedHeaders(const QNetworkCacheMetaData &metaData)
{
    ReplyHeaders headers;
    for (const QNetworkCacheMetaData::RawHeader &raw : metaData.rawHeaders()) {
        if (const std::optional<Header> header
            = headerFromName(std::string_view(raw.first.constData(), raw.first.size()))) {
            // Of a repeated header the first value stays, as try_emplace ignores later ones.
            headers.try_emplace(*header, raw.second);
        }
    }
    return headers;
}

} // namespace

CacheTransaction::Data::Data(const Request &request, const QNetworkCacheMetaData &metaData,
                             std::unique_ptr<QIODevice> body, Backend::ResponseHandler handler,
                             TransferCallbacks callbacks)
    : reply(ReplyData {request, std::nullopt, std::nullopt,
                       std::make_unique<CacheReplyReader>(std::move(body)), true}),
      handler(std::move(handler)),
      downloadRead(std::move(callbacks.downloadRead)),
      progress(std::move(callbacks.progress))
{
    // Only entries stored with status 200 are looked up.
    reply.setStatus(200, storedHeaders(metaData));
}

void CacheTransaction::Data::runCallbacks()
{
    if (aborted)
        return;
    const std::optional<int> status = reply.statusCode();
    LOG_DEBUG(lcHttpCurl, "Response arrived for {}",
              fmt::format("Transaction {} (CACHE): url={}\n<= {}{}", reply.requestId(),
                          http::detail::loggableUrl(reply.url()),
                          status ? std::to_string(*status) : std::string("No status!"), ""));
    // Each function is called through a copy: it may destroy the transaction, which empties
    // the members.
    if (downloadRead) {
        const auto read = downloadRead;
        read(reply.reader());
    }
    if (progress) {
        const qint64 available = reply.bytesAvailable();
        const auto report = progress;
        report(available, available);
    }
    // One of the calls above may have aborted or destroyed the transaction. Data still exists
    // then, since its deletion waits for the event loop.
    if (aborted)
        return;
    if (handler) {
        const auto complete = handler;
        complete(std::move(reply));
    }
}

CacheTransaction::CacheTransaction(const Request &request, const QNetworkCacheMetaData &metaData,
                                   std::unique_ptr<QIODevice> body,
                                   Backend::ResponseHandler handler, TransferCallbacks callbacks)
    : Backend::Transaction(request.id()),
      m_data(new Data(request, metaData, std::move(body), std::move(handler), std::move(callbacks)))
{
    // Queued, so no callback runs before the constructor has returned.
    QMetaObject::invokeMethod(
        m_data, [data = m_data] { data->runCallbacks(); }, Qt::QueuedConnection);
}

CacheTransaction::~CacheTransaction()
{
    // The queued run may still be ahead: it was posted before the deletion, so it can execute and
    // must find these functions empty. Deleting at once would also pull Data from under a callback
    // that is destroying the transaction.
    m_data->handler = nullptr;
    m_data->downloadRead = nullptr;
    m_data->progress = nullptr;
    m_data->deleteLater();
}

void CacheTransaction::abort()
{
    // Just a mark: a run still pending then returns without calling anything, so the handler gets
    // no reply.
    m_data->aborted = true;
}

} // namespace http::curl
