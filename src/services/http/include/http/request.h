#pragma once

// One HTTP call: method, URL, headers, body and the per-request settings. Built on one
// thread and handed on whole, by value; the manager fills in what the caller left out.

#include "http/declarations.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class File;

namespace http {

// A form-data body; the transports turn each part into one form-data part.
struct MultiPart
{
    struct FileBody
    {
        std::string fileName;
        std::shared_ptr<File> file;
    };

    struct Part
    {
        std::string name;
        std::optional<std::string> contentType;
        std::variant<std::string, FileBody> body;
    };

    std::vector<Part> parts;
};

class Request
{
public:
    // Numbered as payloadKind reports them. File and multipart bodies are shared by every
    // copy of the request (one file, one read position).
    using Payload = std::variant<std::monostate, QByteArray, std::shared_ptr<File>,
                                 std::shared_ptr<MultiPart>>;

    // The endpoint becomes the path; "/" is put in front when it lacks one.
    Request(RequestMethod method, std::string_view endpoint, AuthMode authMode);

    RequestMethod method() const { return m_method; }
    const QUrl &url() const { return m_url; }
    // Fully decoded.
    QString host() const;
    bool hasNoScheme() const;
    RequestId id() const { return m_id; }
    AuthMode authMode() const { return m_authMode; }
    bool requiresToken() const { return m_authMode == AuthMode::Token; }
    HttpVersion httpVersion() const { return m_httpVersion; }
    Retry retry() const { return m_retry; }
    RedirectMode mode() const { return m_mode; }
    qint64 readBufferSize() const { return m_readBufferSize; }
    std::optional<std::chrono::milliseconds> transferTimeout() const { return m_transferTimeout; }
    bool useCache() const { return m_useCache; }

    const std::map<Header, std::string> &headers() const { return m_headers; }
    bool hasHeader(Header header) const;
    // Empty when absent.
    std::string header(Header header) const;

    int payloadKind() const { return static_cast<int>(m_payload.index()); }
    // Each of these three may only be called when the payload holds that alternative.
    const QByteArray &payloadBytes() const;
    const std::shared_ptr<File> &payloadFile() const;
    const std::shared_ptr<MultiPart> &payloadMultiPart() const;
    // 0 without a body, the byte count, the file's size on disk; none for a multipart body.
    std::optional<qint64> payloadSize() const;

    Request &setUrl(const QUrl &url);
    // Hosts and paths are taken decoded: a "%" is a literal percent sign.
    Request &setHost(const QString &host);
    Request &setPort(int port);
    Request &setQuery(const QUrlQuery &query);
    Request &setScheme(Scheme scheme);
    Request &setHeader(Header header, std::string_view value);
    Request &setHttpVersion(HttpVersion version);
    Request &setRetry(Retry retry);
    Request &setMode(RedirectMode mode);
    Request &setReadBufferSize(qint64 bytes);
    Request &setTransferTimeout(std::chrono::milliseconds timeout);
    Request &setUseCache(bool useCache);

    Request &setPayload(const QByteArray &bytes);
    Request &setJsonPayload(const QJsonObject &object, QJsonDocument::JsonFormat format);
    Request &setProtobufPayload(std::string_view bytes);
    Request &setPayloadFile(std::shared_ptr<File> file, ContentType contentType);
    Request &setMultiPartPayload(std::unique_ptr<MultiPart> multiPart);

    // The only way to erase a header: the token never follows a redirect to another host.
    Request &removeAuthorization();
    Request &requireToken();

private:
    RequestMethod m_method;
    QUrl m_url;
    RequestId m_id;
    AuthMode m_authMode;
    HttpVersion m_httpVersion = HttpVersion::AllowHttp2;
    Payload m_payload;
    qint64 m_readBufferSize = 0;
    Retry m_retry = Retry::Default;
    RedirectMode m_mode = RedirectMode::Fail;
    std::map<Header, std::string> m_headers;
    std::optional<std::chrono::milliseconds> m_transferTimeout;
    bool m_useCache = false;
};

// The log text of a request: id, method, URL without its query, headers (the authorization
// value replaced, the test data left out) and never the body.
std::string formatRequest(const Request &request);

} // namespace http

template<>
struct fmt::formatter<http::Request>
    : http::detail::LogTextFormatter<http::Request, &http::formatRequest>
{ };
