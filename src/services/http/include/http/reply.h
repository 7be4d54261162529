#pragma once

// What one request produces: a status with the known response headers, or a transport error
// instead, the body behind a reader, and a parsed cloud error body when the cloud sent one.

#include "http/cloud-error-codes.h"
#include "http/declarations.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace http {

class Request;

// Access to a reply's body. The base class is the reader of a reply without a body.
class ReplyReader
{
public:
    virtual ~ReplyReader();
    virtual qint64 bytesAvailable();
    // Everything available, consumed.
    virtual QByteArray readAll();
    // Up to maxSize bytes, consumed.
    virtual QByteArray read(qint64 maxSize);
    // Up to maxSize bytes, left for later reads.
    virtual QByteArray peek(qint64 maxSize);
};

using ReplyHeaders = std::unordered_map<Header, QByteArray>;

struct ReplyData
{
    const Request &request;
    std::optional<int> status;
    std::optional<Error> error;
    std::unique_ptr<ReplyReader> reader;
    bool fromCache = false;
};

class Reply
{
public:
    explicit Reply(ReplyData data);
    // The manager or transaction's own reply for a request it answers itself.
    Reply(const Request &request, Error error);

    Reply(Reply &&) noexcept = default;
    Reply &operator=(Reply &&) noexcept = default;
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;

    std::optional<int> statusCode() const { return m_status; }
    bool hasStatus(int status) const { return m_status == status; }
    bool isSuccess() const { return isSuccessStatus(m_status); }
    bool isError() const { return !m_status || isErrorStatus(m_status); }
    bool isClientError() const { return isClientErrorStatus(m_status); }
    std::optional<Error> error() const { return m_error; }

    // Once, when the response head arrives; ignored after a status or an error.
    void setStatus(int status, ReplyHeaders headers);
    // Replaces the status, which makes the reply an error.
    void setNetworkError(Error error);

    bool hasHeader(Header header) const;
    // Empty when absent.
    QByteArray header(Header header) const;
    const ReplyHeaders &headers() const { return m_headers; }

    RequestId requestId() const { return m_requestId; }
    void setRequestId(RequestId id) { m_requestId = id; }
    const QUrl &url() const { return m_url; }
    bool fromCache() const { return m_fromCache; }

    ReplyReader &reader() const { return *m_reader; }
    qint64 bytesAvailable() const { return m_reader->bytesAvailable(); }
    QByteArray readAll() const { return m_reader->readAll(); }
    QByteArray read(qint64 maxSize) const { return m_reader->read(maxSize); }
    QByteArray peek(qint64 maxSize) const { return m_reader->peek(maxSize); }

    const std::optional<CloudError> &errorBody() const { return m_errorBody; }
    // For an error reply in the cloud's problem format: parses the start of the body, which
    // stays unread for the caller.
    void parseErrorBody();

private:
    ReplyHeaders m_headers;
    RequestId m_requestId;
    std::optional<int> m_status;
    std::optional<Error> m_error;
    std::optional<CloudError> m_errorBody;
    QUrl m_url;
    std::unique_ptr<ReplyReader> m_reader;
    bool m_fromCache = false;
};

// Id, status or error, URL without its query; never headers or body.
std::string formatReply(const Reply &reply);

// The error id of the reply's cloud error body; empty without one.
std::string_view cloudErrorIdOf(const Reply &reply);
// The cloud has no room for what it was sent: a 507 only. A 500 whose storage could not be
// written is a fault of the cloud, which may have all the room it needs.
bool isCloudStorageFull(const Reply &reply);

} // namespace http

template<>
struct fmt::formatter<http::Reply> : http::detail::LogTextFormatter<http::Reply, &http::formatReply>
{ };
