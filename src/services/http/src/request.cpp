/*
 * Describes one request before it is sent: method, URL, headers, payload and transfer options. The
 * constructor sets the path and draws the id, and the setters fill in the rest, each returning the
 * request so that calls can be chained. Most payload setters also write the content type. The
 * payload is bytes, a file, a multipart body or nothing, and the typed getters may be called only
 * for the kind that is held.
 */
#include "http/request.h"

#include "http-log.h"
#include "log-url.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include "pestd/assert.h"

#include <atomic>

namespace http {

namespace {

// Requests are made on every thread that owns a manager; ids stay unique across them.
std::atomic<std::uint32_t> s_lastRequestId {0};

constexpr std::string_view kAuthorizationPlaceholder = "<redacted>";

std::string_view contentTypeText(ContentType type)
{
    switch (type) {
    case ContentType::Text:
        return "text/plain; charset=UTF-8";
    case ContentType::OctetStream:
        return "application/octet-stream";
    // Pdf shares the final return with any value outside the enum, so the function has a result on
    // every path.
    case ContentType::Pdf:
        break;
    }
    return "application/pdf";
}

} // namespace

// fetch_add() returns the value before the addition, so the first id is 1. The step is atomic, so
// two threads cannot draw the same number.
Request::Request(RequestMethod method, std::string_view endpoint, AuthMode authMode)
    : m_method(method), m_id(RequestId(s_lastRequestId.fetch_add(1) + 1)), m_authMode(authMode)
{
    QString path = QString::fromUtf8(endpoint.data(), static_cast<qsizetype>(endpoint.size()));
    // A URL with a host needs a path that starts with a slash. "v1/items" becomes "/v1/items", and
    // an empty endpoint becomes "/".
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // Decoded mode takes the endpoint as plain text: a "%" or "?" in it belongs to the path and
    // gets encoded. An endpoint must therefore not be percent-encoded beforehand, and a query goes
    // through setQuery().
    m_url.setPath(path, QUrl::DecodedMode);
}

QString Request::host() const
{
    return m_url.host(QUrl::FullyDecoded);
}

bool Request::hasNoScheme() const
{
    return m_url.scheme().isEmpty();
}

bool Request::hasHeader(Header header) const
{
    return m_headers.contains(header);
}

// Empty for an absent header as well as for an empty value; hasHeader() tells the two apart.
std::string Request::header(Header header) const
{
    const auto it = m_headers.find(header);
    return it == m_headers.end() ? std::string() : it->second;
}

// The reference points into the request and holds only until another payload is set.
const QByteArray &Request::payloadBytes() const
{
    PESTD_ASSERT(std::holds_alternative<QByteArray>(m_payload), "payload is not bytes");
    return std::get<QByteArray>(m_payload);
}

const std::shared_ptr<File> &Request::payloadFile() const
{
    PESTD_ASSERT(std::holds_alternative<std::shared_ptr<File>>(m_payload), "payload is no file");
    return std::get<std::shared_ptr<File>>(m_payload);
}

const std::shared_ptr<MultiPart> &Request::payloadMultiPart() const
{
    PESTD_ASSERT(std::holds_alternative<std::shared_ptr<MultiPart>>(m_payload),
                 "payload is not multipart");
    return std::get<std::shared_ptr<MultiPart>>(m_payload);
}

// None means that the size is not known, which is the case for multipart; a request without a
// payload has the known size 0. A file's size is looked up by name at each call, so it can differ
// between calls, and a null file counts as 0.
std::optional<qint64> Request::payloadSize() const
{
    if (const auto *bytes = std::get_if<QByteArray>(&m_payload))
        return bytes->size();
    if (const auto *file = std::get_if<std::shared_ptr<File>>(&m_payload))
        return *file ? FileSystem::instance().size((*file)->fileName()) : 0;
    if (std::holds_alternative<std::shared_ptr<MultiPart>>(m_payload))
        return std::nullopt;
    return 0;
}

// Replaces the whole URL, including the endpoint path from the constructor and any host, port,
// query or scheme set before. Setters for single parts must come after it.
Request &Request::setUrl(const QUrl &url)
{
    m_url = url;
    return *this;
}

Request &Request::setHost(const QString &host)
{
    m_url.setHost(host, QUrl::DecodedMode);
    return *this;
}

Request &Request::setPort(int port)
{
    m_url.setPort(port);
    return *this;
}

Request &Request::setQuery(const QUrlQuery &query)
{
    m_url.setQuery(query);
    return *this;
}

Request &Request::setScheme(Scheme scheme)
{
    // Any other value leaves the URL's scheme as it is, so hasNoScheme() can still be true
    // afterwards.
    if (scheme == Scheme::Https)
        m_url.setScheme(QStringLiteral("https"));
    return *this;
}

Request &Request::setHeader(Header header, std::string_view value)
{
    // A header has one value here: setting it again replaces the old one.
    m_headers.insert_or_assign(header, std::string(value));
    return *this;
}

Request &Request::setHttpVersion(HttpVersion version)
{
    m_httpVersion = version;
    return *this;
}

Request &Request::setRetry(Retry retry)
{
    m_retry = retry;
    return *this;
}

Request &Request::setMode(RedirectMode mode)
{
    m_mode = mode;
    return *this;
}

Request &Request::setReadBufferSize(qint64 bytes)
{
    m_readBufferSize = bytes;
    return *this;
}

Request &Request::setTransferTimeout(std::chrono::milliseconds timeout)
{
    m_transferTimeout = timeout;
    return *this;
}

Request &Request::setUseCache(bool useCache)
{
    m_useCache = useCache;
    return *this;
}

Request &Request::setPayload(const QByteArray &bytes)
{
    // Overwrites an earlier content type. A caller that wants another one for these bytes calls
    // setHeader() after this, not before.
    setHeader(Header::contentType, "text/plain; charset=UTF-8");
    m_payload = bytes;
    return *this;
}

Request &Request::setJsonPayload(const QJsonObject &object, QJsonDocument::JsonFormat format)
{
    setHeader(Header::contentType, "application/json");
    m_payload = QJsonDocument(object).toJson(format);
    return *this;
}

Request &Request::setProtobufPayload(std::string_view bytes)
{
    setHeader(Header::contentType, "application/protobuf");
    m_payload = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return *this;
}

Request &Request::setPayloadFile(std::shared_ptr<File> file, ContentType contentType)
{
    setHeader(Header::contentType, contentTypeText(contentType));
    // Copied, not moved, because the pointer is still needed for the checks below. A null file is
    // stored too: the payload then counts as a file of size 0.
    m_payload = file;
    if (!file) {
        LOG_WARNING(detail::lcHttpRequest, "resetting file for {}", detail::loggableUrl(m_url));
    } else if (const qint64 position = file->pos(); position != 0) {
        // Left where it is: the transport rewinds the file before every attempt.
        LOG_WARNING(detail::lcHttpRequest, "payload position for {} is {}",
                    detail::loggableUrl(m_url), position);
    }
    return *this;
}

Request &Request::setMultiPartPayload(std::unique_ptr<MultiPart> multiPart)
{
    // The request takes the body over from the caller and holds it as a shared pointer, which is
    // what payloadMultiPart() hands out. Unlike the other payload setters, this one sets no
    // content type.
    m_payload = std::shared_ptr<MultiPart>(std::move(multiPart));
    return *this;
}

Request &Request::removeAuthorization()
{
    // Authorization can come from the mode or from a header set by hand, so both are checked here
    // and both are cleared below. Clearing the mode alone would leave a header set by hand in the
    // request.
    if (m_authMode == AuthMode::None && !m_headers.contains(Header::authorization))
        return *this;
    LOG_DEBUG(detail::lcHttpRequest, "Remove authorization for request");
    m_authMode = AuthMode::None;
    m_headers.erase(Header::authorization);
    return *this;
}

Request &Request::requireToken()
{
    m_authMode = AuthMode::Token;
    return *this;
}

std::string formatRequest(const Request &request)
{
    std::vector<std::string> lines;
    // The skipped test header is not counted either, since the count comes from the collected
    // lines. The authorization value is replaced, so that credentials do not get into the text.
    for (const auto &[header, value] : request.headers()) {
        if (header == Header::qzTestData)
            continue;
        const std::string_view shown
            = header == Header::authorization ? kAuthorizationPlaceholder : value;
        lines.push_back(fmt::format("\t{}: {}", headerName(header), shown));
    }
    // Without headers this gives "\n0 headers"; with one it gives "\n1 headers:\n" and then the
    // header's line.
    const std::string headerSection = fmt::format(
        "\n{} headers{}{}", lines.size(), lines.empty() ? "" : ":\n", fmt::join(lines, "\n"));
    return fmt::format("{} HTTP {} {}{} {:s}{}\n{}\n", request.id(), methodName(request.method()),
                       request.useCache() ? "[useCache] " : "", detail::loggableUrl(request.url()),
                       request.httpVersion(), headerSection, "<not rendered>");
}

} // namespace http
