/*
 * Holds the outcome of one exchange, an HTTP status with headers or a network error, and gives
 * access to the body through a reader. The first status stays, while a network error set later
 * displaces it. For an error reply, parseErrorBody() fills the problem details that
 * cloudErrorIdOf() reads afterwards.
 */
#include "http/reply.h"

#include "http-log.h"
#include "log-url.h"

#include "http/request.h"

namespace http {

namespace {

// Enough for any problem-details body the cloud sends; the rest stays for the caller.
constexpr qint64 kErrorBodyPeekSize = 2000;

} // namespace

ReplyReader::~ReplyReader() = default;

// The base reader is a body without bytes; it stands in when a reply is made without a reader.
qint64 ReplyReader::bytesAvailable()
{
    return 0;
}

QByteArray ReplyReader::readAll()
{
    return {};
}

QByteArray ReplyReader::read(qint64)
{
    return {};
}

QByteArray ReplyReader::peek(qint64)
{
    return {};
}

// A missing reader is replaced by the empty one, so m_reader is not null after construction and
// reading needs no check.
Reply::Reply(ReplyData data)
    : m_requestId(data.request.id()),
      m_status(data.status),
      m_error(data.error),
      m_url(data.request.url()),
      m_reader(data.reader ? std::move(data.reader) : std::make_unique<ReplyReader>()),
      m_fromCache(data.fromCache)
{ }

Reply::Reply(const Request &request, Error error)
    : Reply(ReplyData {request, std::nullopt, error, nullptr, false})
{ }

// Works once: with a status or an error already there, the new status is dropped together with its
// headers. A 200 that follows a 404 changes nothing.
void Reply::setStatus(int status, ReplyHeaders headers)
{
    if (m_status || m_error)
        return;
    m_status = status;
    m_headers = std::move(headers);
}

void Reply::setNetworkError(Error error)
{
    // Logged before the members change, so the message shows the reply as it was and the new error
    // beside it.
    if (m_error || isErrorStatus(m_status)) {
        LOG_WARNING(detail::lcHttpReply, "Error already set: {}, changed to {}", *this,
                    errorMessage(error));
    } else {
        LOG_DEBUG(detail::lcHttpReply, "Set error for reply: {}", *this);
    }
    m_error = error;
    // Without this, formatReply(), which looks at the status first, would go on showing the status
    // and hide the error. The headers stay.
    m_status.reset();
}

bool Reply::hasHeader(Header header) const
{
    return m_headers.contains(header);
}

// An absent header and one with an empty value both give an empty array; hasHeader() tells them
// apart.
QByteArray Reply::header(Header header) const
{
    const auto it = m_headers.find(header);
    return it == m_headers.end() ? QByteArray() : it->second;
}

void Reply::parseErrorBody()
{
    if (!isError())
        return;
    // Exactly the problem type: a content type with parameters does not qualify.
    if (header(Header::contentType) != "application/problem+json")
        return;
    // Peeked, not read, so that the caller can still read the body from its start.
    const QByteArray start = peek(kErrorBodyPeekSize);
    auto parsed = parseCloudError(std::string_view(start.constData(), start.size()));
    if (parsed)
        m_errorBody = std::move(parsed).unwrap_as();
    else
        LOG_WARNING(detail::lcHttpReply, "{}: {}", m_requestId, parsed.unwrap_error_as());
}

std::string_view cloudErrorIdOf(const Reply &reply)
{
    const std::optional<CloudError> &body = reply.errorBody();
    // The order matters: the type URL is asked for only when there is a body with a type field. It
    // must be longer than the base URL, or nothing would be left for the id.
    if (!body || body->count(Field::type) == 0
        || cloudErrorTypeUrl(*body).size() <= kCloudErrorTypeBaseUrl.size())
        return {};
    return cloudErrorId(*body);
}

bool isCloudStorageFull(const Reply &reply)
{
    // 507 is the HTTP status Insufficient Storage.
    return reply.hasStatus(507);
}

std::string formatReply(const Reply &reply)
{
    if (const auto status = reply.statusCode()) {
        return fmt::format("{} {}{} {}{}\n{}", reply.requestId(), StatusCode(*status),
                           reply.fromCache() ? " [cached[)]" : "", detail::loggableUrl(reply.url()),
                           "", "<not rendered>");
    }
    if (const auto error = reply.error()) {
        return fmt::format("{} Network error: {} {}", reply.requestId(), static_cast<int>(*error),
                           errorMessage(*error));
    }
    return fmt::format("{} No status!", reply.requestId());
}

} // namespace http
