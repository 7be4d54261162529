#pragma once

// A transport that answers as a server would, without a network: each request becomes an
// exchange that the test answers by hand, or that a server function answers on the next
// turn of the event loop. Like a real transport it never calls back from inside
// sendRequest, and an aborted or released exchange is never answered.

#include "http/backend.h"
#include "http/reply.h"
#include "http/request.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace httptest {

struct FakeResponse
{
    std::optional<int> status;
    std::optional<http::Error> error;
    http::ReplyHeaders headers;
    QByteArray body;

    static FakeResponse withStatus(int status, QByteArray body = {},
                                   http::ReplyHeaders headers = {});
    static FakeResponse failure(http::Error error);
    FakeResponse &header(http::Header header, const QByteArray &value);
};

// A body in memory.
class BufferReader : public http::ReplyReader
{
public:
    explicit BufferReader(QByteArray body) : m_body(std::move(body)) { }
    qint64 bytesAvailable() override { return m_body.size(); }
    QByteArray readAll() override { return std::exchange(m_body, QByteArray()); }
    QByteArray read(qint64 maxSize) override;
    QByteArray peek(qint64 maxSize) override { return m_body.left(maxSize); }

private:
    QByteArray m_body;
};

class FakeBackend : public http::Backend
{
public:
    struct Exchange
    {
        http::Request request;
        ResponseHandler handler;
        http::TransferCallbacks callbacks;
        // Aborted, or released by its owner.
        bool cancelled = false;
        bool answered = false;
    };
    using Server = std::function<FakeResponse(const http::Request &)>;

    std::unique_ptr<Transaction> sendRequest(const http::Request &request,
                                             const ResponseHandler &handler,
                                             const http::TransferCallbacks &callbacks) override;
    void clearConnectionCache(http::ClearConnectionCacheReason reason) override;
    void enableCache(bool enable) override { cacheEnabled = enable; }
    quint64 cacheSize() const override { return cacheEnabled ? 52428800 : 0; }

    // Answers every new request on the next turn of the event loop.
    void setServer(Server server) { m_server = std::move(server); }
    // Exchanges neither answered nor cancelled, oldest first.
    std::vector<std::shared_ptr<Exchange>> pending() const;
    // Answers the oldest pending exchange; false when there is none.
    bool answerNext(FakeResponse response);
    void answer(Exchange &exchange, FakeResponse response);
    // Answers every exchange pending now with the server's response; returns how many.
    int answerPending(const Server &server);

    // Every request as it went out, in order, while keepSent is set.
    std::vector<http::Request> sent;
    bool keepSent = true;
    std::vector<http::ClearConnectionCacheReason> clearReasons;
    bool refuse = false;
    bool cacheEnabled = false;

private:
    std::deque<std::shared_ptr<Exchange>> m_exchanges;
    Server m_server;
};

} // namespace httptest
