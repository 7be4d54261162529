#include "fakes/fake-backend.h"

#include <QMetaObject>

namespace httptest {

namespace {

class FakeTransaction final : public http::Backend::Transaction
{
public:
    explicit FakeTransaction(std::shared_ptr<FakeBackend::Exchange> exchange)
        : Transaction(exchange->request.id()), m_exchange(std::move(exchange))
    { }
    ~FakeTransaction() override { m_exchange->cancelled = true; }
    void abort() override { m_exchange->cancelled = true; }

private:
    std::shared_ptr<FakeBackend::Exchange> m_exchange;
};

} // namespace

FakeResponse FakeResponse::withStatus(int status, QByteArray body, http::ReplyHeaders headers)
{
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

FakeResponse FakeResponse::failure(http::Error error)
{
    FakeResponse response;
    response.error = error;
    return response;
}

FakeResponse &FakeResponse::header(http::Header header, const QByteArray &value)
{
    headers.insert_or_assign(header, value);
    return *this;
}

QByteArray BufferReader::read(qint64 maxSize)
{
    const QByteArray head = m_body.left(maxSize);
    m_body.remove(0, head.size());
    return head;
}

std::unique_ptr<http::Backend::Transaction>
FakeBackend::sendRequest(const http::Request &request, const ResponseHandler &handler,
                         const http::TransferCallbacks &callbacks)
{
    if (refuse)
        return nullptr;
    if (keepSent)
        sent.push_back(request);
    auto exchange = std::make_shared<Exchange>(Exchange {request, handler, callbacks});
    // Ended ones at the front go, so that a long run keeps about what is in flight.
    while (!m_exchanges.empty()
           && (m_exchanges.front()->answered || m_exchanges.front()->cancelled))
        m_exchanges.pop_front();
    m_exchanges.push_back(exchange);
    if (m_server) {
        QMetaObject::invokeMethod(
            this,
            [this, weak = std::weak_ptr<Exchange>(exchange)] {
                if (const auto exchange = weak.lock(); exchange && !exchange->cancelled)
                    answer(*exchange, m_server(exchange->request));
            },
            Qt::QueuedConnection);
    }
    return std::make_unique<FakeTransaction>(exchange);
}

void FakeBackend::clearConnectionCache(http::ClearConnectionCacheReason reason)
{
    clearReasons.push_back(reason);
}

std::vector<std::shared_ptr<FakeBackend::Exchange>> FakeBackend::pending() const
{
    std::vector<std::shared_ptr<Exchange>> open;
    for (const auto &exchange : m_exchanges) {
        if (!exchange->answered && !exchange->cancelled)
            open.push_back(exchange);
    }
    return open;
}

bool FakeBackend::answerNext(FakeResponse response)
{
    const auto open = pending();
    if (open.empty())
        return false;
    answer(*open.front(), std::move(response));
    return true;
}

int FakeBackend::answerPending(const Server &server)
{
    int answered = 0;
    for (const auto &exchange : pending()) {
        if (exchange->answered || exchange->cancelled)
            continue;
        answer(*exchange, server(exchange->request));
        ++answered;
    }
    return answered;
}

void FakeBackend::answer(Exchange &exchange, FakeResponse response)
{
    if (exchange.answered || exchange.cancelled)
        return;
    exchange.answered = true;
    // Kept alive through the handler, which usually releases the exchange's transaction.
    const ResponseHandler handler = exchange.handler;
    const http::TransferCallbacks callbacks = exchange.callbacks;
    http::Reply reply(http::ReplyData {exchange.request, std::nullopt, std::nullopt,
                                       std::make_unique<BufferReader>(response.body), false});
    if (response.status)
        reply.setStatus(*response.status, std::move(response.headers));
    if (response.error)
        reply.setNetworkError(*response.error);
    const qint64 size = response.body.size();
    if (callbacks.progress)
        callbacks.progress(size, size);
    if (callbacks.downloadRead && reply.isSuccess())
        callbacks.downloadRead(reply.reader());
    handler(std::move(reply));
}

} // namespace httptest
