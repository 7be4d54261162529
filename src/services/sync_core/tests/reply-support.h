#pragma once

// Replies as the request layer hands them to a job, built without a transfer: for the
// decisions that a job takes from a reply alone.

#include "http/reply.h"
#include "http/request.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace synctest {

class BufferReader : public http::ReplyReader
{
public:
    explicit BufferReader(QByteArray body) : m_body(std::move(body)) { }
    qint64 bytesAvailable() override { return m_body.size(); }
    QByteArray readAll() override { return std::exchange(m_body, {}); }
    QByteArray read(qint64 maxSize) override
    {
        const QByteArray part = m_body.left(maxSize);
        m_body.remove(0, part.size());
        return part;
    }
    QByteArray peek(qint64 maxSize) override { return m_body.left(maxSize); }

private:
    QByteArray m_body;
};

inline http::Reply makeReply(std::optional<int> status, http::ReplyHeaders headers = {},
                             QByteArray body = {}, bool fromCache = false,
                             std::optional<http::Error> error = std::nullopt)
{
    const http::Request request(http::RequestMethod::Get, "/sync/v3/files/abc",
                                http::AuthMode::None);
    http::Reply reply(http::ReplyData {request, std::nullopt, error,
                                       std::make_unique<BufferReader>(std::move(body)), fromCache});
    if (status)
        reply.setStatus(*status, std::move(headers));
    return reply;
}

// A reply whose body broke off after the head arrived, as the request layer reports it.
inline http::Reply makeBrokenReply(http::ReplyHeaders headers)
{
    http::Reply reply = makeReply(200, std::move(headers));
    reply.setNetworkError(http::Error::ResponseReceiptError);
    return reply;
}

} // namespace synctest
