// What a transfer tells about its finished exchange, and the connection and trace lines it
// writes while it runs.

#include "curl-transfer.h"

#include "http-log.h"
#include "log-redact.h"

#include <openssl/ssl.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstring>

namespace http::curl {

namespace {

using http::detail::lcHttpCurl;
using http::detail::lcHttpCurlTrace;

// Folds only the ASCII letters, so the result does not depend on the locale: 'G' - 'A' + 'a' gives
// 'g', and "Get" equals "GET".
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower
            = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// "[a, b]": the items unquoted, as a certificate text reads best.
std::string unquotedList(const std::vector<std::string> &items)
{
    return fmt::format("[{}]", fmt::join(items, ", "));
}

} // namespace

// Value must be exactly the type libcurl writes for the given info, such as long or a pointer,
// because curl_easy_getinfo takes its target as an unchecked variadic argument. A failed query is
// logged and yields the default, so callers cannot tell it from a real answer of that value.
template<typename Value>
Value getinfo(CurlHandle handle, CURLINFO info, Value defaultValue)
{
    Value value = defaultValue;
    const CURLcode code = curl_easy_getinfo(handle.get(), info, &value);
    if (code != CURLE_OK) {
        LOG_CRITICAL(lcHttpCurl, "Error with curl_easy_getinfo({}): {}", static_cast<int>(info),
                     codeText(code));
        return defaultValue;
    }
    return value;
}

// The template's body is visible only here, so code elsewhere relies on this instantiation for
// long. The pointer types are used within this file.
template long getinfo<long>(CurlHandle, CURLINFO, long);

std::optional<int> CurlTransfer::responseCode() const
{
    // Before any status line has arrived libcurl reports 0, which the test below treats like an
    // interim status: 0 and 100 give no value, 204 gives 204.
    const long code = getinfo<long>(m_handle, CURLINFO_RESPONSE_CODE, 0);
    // libcurl keeps the "100 Continue" that came before an upload's body until the answer:
    // no answer has arrived then, as the Qt transport sees it.
    if (code < 200)
        return std::nullopt;
    return static_cast<int>(code);
}

// Collects the headers of the last response only: -1 selects the final request of the handle, and
// CURLH_HEADER leaves out trailers and interim headers. Names that headerFromName does not know
// are dropped, and of a repeated header the first value stays, since try_emplace does not
// overwrite.
std::unordered_map<Header, QByteArray> CurlTransfer::responseHeaders() const
{
    std::unordered_map<Header, QByteArray> headers;
    curl_header *previous = nullptr;
    while (curl_header *header = curl_easy_nextheader(m_handle.get(), CURLH_HEADER, -1, previous)) {
        // libcurl continues from the header passed back to it. The header's text belongs to the
        // handle, which is why the value is copied into a QByteArray.
        previous = header;
        if (const std::optional<Header> known = headerFromName(header->name))
            headers.try_emplace(*known, QByteArray(header->value));
    }
    return headers;
}

std::string CurlTransfer::errorText(CURLcode code) const
{
    // libcurl's own message may quote the URL.
    const std::string message = http::detail::redactLogText(m_errorBuffer.data());
    // The certificates are added just for a failed verification, where they show which chain the
    // server presented. They are available because setupStandardOptions turns on CURLOPT_CERTINFO.
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        return fmt::format("{} - {} : certificates: {}", codeText(code), message,
                           unquotedList(certificates()));
    }
    return fmt::format("{} - {}", codeText(code), message);
}

// Asks libcurl which method it used instead of remembering the request's. Gives no value when the
// query fails or the name matches no entry of the enumeration.
std::optional<RequestMethod> CurlTransfer::method() const
{
    // The text belongs to the handle and must not be freed here.
    char *text = nullptr;
    const CURLcode code = curl_easy_getinfo(m_handle.get(), CURLINFO_EFFECTIVE_METHOD, &text);
    if (code != CURLE_OK) {
        LOG_CRITICAL(lcHttpCurl, "Error with curl_easy_getinfo(CURLINFO_EFFECTIVE_METHOD): {}",
                     codeText(code));
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    for (const auto &entry : qzEnumNames(RequestMethod {}).entries) {
        if (equalsIgnoringCase(text, entry.name))
            return entry.value;
    }
    return std::nullopt;
}

long CurlTransfer::redirectCount() const
{
    return getinfo<long>(m_handle, CURLINFO_REDIRECT_COUNT, 0);
}

// The result is the TLS library's own verification code, where 0 stands for success; 0 is also the
// default when the query fails.
long CurlTransfer::sslVerifyResult() const
{
    return getinfo<long>(m_handle, CURLINFO_SSL_VERIFYRESULT, 0);
}

bool CurlTransfer::isHttp2() const
{
    // setupHttpVersion asks with CURL_HTTP_VERSION_2TLS, but libcurl reports a negotiated HTTP/2
    // with this constant.
    return getinfo<long>(m_handle, CURLINFO_HTTP_VERSION, 0) == CURL_HTTP_VERSION_2_0;
}

// Returns one text per certificate, its entries joined by line breaks, or an empty list when
// libcurl has no certificate information. The structure read here stays the handle's property.
std::vector<std::string> CurlTransfer::certificates() const
{
    std::vector<std::string> texts;
    curl_certinfo *info = getinfo<curl_certinfo *>(m_handle, CURLINFO_CERTINFO, nullptr);
    if (!info)
        return texts;
    for (int i = 0; i < info->num_of_certs; ++i) {
        std::vector<std::string> entries;
        for (curl_slist *entry = info->certinfo[i]; entry; entry = entry->next)
            entries.emplace_back(entry->data);
        texts.push_back(fmt::format("{}", fmt::join(entries, "\n")));
    }
    return texts;
}

TlsInfo CurlTransfer::tlsInfo() const
{
    curl_tlssessioninfo *session
        = getinfo<curl_tlssessioninfo *>(m_handle, CURLINFO_TLS_SSL_PTR, nullptr);
    // The internals are an SSL pointer only with the OpenSSL backend, so the cast below depends on
    // this test. They are null when no connection is active, and the result is then empty.
    if (!session || session->backend != CURLSSLBACKEND_OPENSSL || !session->internals)
        return {};
    SSL *ssl = static_cast<SSL *>(session->internals);
    const char *cipher = SSL_CIPHER_get_name(SSL_get_current_cipher(ssl));
    return {SSL_get_version(ssl), cipher ? cipher : ""};
}

void CurlTransfer::writeConnectionLine(const char *remoteAddress, const char *localAddress,
                                       int remotePort, int localPort) const
{
    // Leaves early so that the TLS details and the certificate chain are not gathered for a line
    // nobody will see.
    if (!lcHttpCurl().isDebugEnabled())
        return;
    const TlsInfo tls = tlsInfo();
    // The count is of connections newly made for this transfer. With 0 an existing one was reused,
    // no handshake took place, and a fixed text replaces the chain.
    const std::vector<std::string> chain = getinfo<long>(m_handle, CURLINFO_NUM_CONNECTS, 0) != 0
        ? certificates()
        : std::vector<std::string> {"cached connection"};
    LOG_DEBUG(lcHttpCurl,
              "{}: Connected remote={}:{}, local={}:{} SSL: version={} cipher={}, "
              "certificates: {}",
              label(), remoteAddress, remotePort, localAddress, localPort, tls.version, tls.cipher,
              unquotedList(chain));
}

// Installed by setupCallbacks only when the trace category is enabled. Bodies and raw TLS data are
// logged by size alone; text and headers are logged with their content after redaction.
int CurlTransfer::traceCallback(CURL *, curl_infotype type, char *data, size_t size, void *transfer)
{
    const auto *self = static_cast<CurlTransfer *>(transfer);
    const std::string label = self->label();
    switch (type) {
    case CURLINFO_TEXT:
    case CURLINFO_HEADER_IN:
    case CURLINFO_HEADER_OUT: {
        // Tokens, proxy passwords and signed links never reach the log.
        const std::string text = http::detail::redactLogText(std::string_view(data, size));
        const char *kind = type == CURLINFO_TEXT ? "= INFO"
            : type == CURLINFO_HEADER_IN         ? "< HEADER IN"
                                                 : "> HEADER OUT";
        // The debug format {:?} escapes line breaks, so a header that ends in a carriage return
        // and line feed stays on one log line.
        LOG_INFO(lcHttpCurlTrace, "{}: {}: {:?}", label, kind, text);
        break;
    }
    case CURLINFO_DATA_IN:
        LOG_DEBUG(lcHttpCurlTrace, "{}: < DATA IN: {} bytes", label, size);
        break;
    case CURLINFO_DATA_OUT:
        LOG_DEBUG(lcHttpCurlTrace, "{}: > DATA OUT: {} bytes", label, size);
        break;
    case CURLINFO_SSL_DATA_IN:
        LOG_DEBUG(lcHttpCurlTrace, "{}: < SSL IN: {} bytes", label, size);
        break;
    case CURLINFO_SSL_DATA_OUT:
        LOG_DEBUG(lcHttpCurlTrace, "{}: > SSL OUT: {} bytes", label, size);
        break;
    default:
        LOG_DEBUG(lcHttpCurlTrace, "{}: ?: {} bytes", label, size);
        break;
    }
    // libcurl expects 0 from a debug callback, whatever was logged.
    return 0;
}

} // namespace http::curl
