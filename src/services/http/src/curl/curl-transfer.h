#pragma once

// One HTTP exchange over libcurl: an easy handle configured from a request, the transport's
// shared options and extra headers, added to the transport's network manager. libcurl calls
// back into it with the response body, for the request body and with progress; an abort
// asked for by the owner is enforced by the next callback.

#include "../stall-watch.h"
#include "curl-options.h"

#include "http/declarations.h"
#include "http/request.h"

#include <QBuffer>
#include <QByteArray>

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

class File;

namespace http::curl {

class CookieJar;
class NetworkManager;
struct TransferOptions;

class TransferError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What a transfer reports to: its transaction.
class TransferOwner
{
public:
    virtual ~TransferOwner() = default;
    // False stops the transfer.
    virtual bool onInboundData(std::span<const char> chunk) = 0;
    virtual void onProgress(qint64 done, qint64 total) = 0;
    virtual void onFinished(CURLcode code) = 0;
};

struct TlsInfo
{
    std::string version;
    std::string cipher;
};

struct MimeDeleter
{
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};

// The request body as libcurl reads it.
struct MultipartBody
{
    std::shared_ptr<MultiPart> parts;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
};
using BodySource
    = std::variant<std::monostate, std::unique_ptr<QBuffer>, std::shared_ptr<File>, MultipartBody>;

// Header lines "name: value" in the map's order; the user agent names libcurl too when
// withRewriters is set.
curl_slist *appendHeaderLines(curl_slist *list, const std::map<Header, std::string> &headers,
                              bool withRewriters);
// Seconds of less than a byte a second after which a transfer ends: 30 without a timeout of
// the request's own, none for 0, else whole seconds and at least 1.
std::optional<long> stallLimitSeconds(std::optional<std::chrono::milliseconds> transferTimeout);
// "<major>.<minor>.<patch>" of the libcurl in use.
const std::string &curlVersion();

class CurlTransfer
{
public:
    CurlTransfer(const Request &request, NetworkManager &networkManager,
                 const TransferOptions &options, const std::map<Header, std::string> &extraHeaders,
                 TransferOwner &owner);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    // How the owner lets go of its transfer. The owner may go from inside one of this
    // transfer's callbacks, where libcurl forbids removing or cleaning up the easy handle: the
    // transfer then stays, calling nobody and aborting at its next callback, until libcurl's
    // call has returned.
    struct Discard
    {
        void operator()(CurlTransfer *transfer) const;
    };

    void abort();
    void onFinished(CURLcode code);

    // The completion and label functions that the transport gives its network manager.
    static void onTransferDone(CurlHandle handle, CURLcode code);
    static std::string label(CurlHandle handle);

    // About the finished exchange.
    std::optional<int> responseCode() const;
    std::unordered_map<Header, QByteArray> responseHeaders() const;
    std::string errorText(CURLcode code) const;
    std::optional<RequestMethod> method() const;
    long redirectCount() const;
    long sslVerifyResult() const;
    bool isHttp2() const;
    std::vector<std::string> certificates() const;
    TlsInfo tlsInfo() const;

    CurlHandle handle() const { return m_handle; }
    std::string label() const;

private:
    void setupStandardOptions(const TransferOptions &options);
    void setupRequestOptions(const Request &request,
                             const std::map<Header, std::string> &extraHeaders);
    void setupMethodOptions(const Request &request);
    bool setupCallbacks();
    bool setupResolve(const std::vector<std::string> &entries);
    bool setupProtocols();
    bool setupMaxReceiveSpeed(qint64 limit);
    bool setupMaxSendSpeed(qint64 limit);
    bool setupCertificates(std::string_view caBundle);
    bool setupCookies();
    bool setupUrl(const Request &request);
    bool setupHttpVersion(const Request &request);
    bool setupHeaders(const Request &request, const std::map<Header, std::string> &extraHeaders);
    bool setupTimeout(const Request &request);
    bool setupProxy(const Request &request);
    bool setupPayload(const Request &request);
    curl_mime *buildMultiPart(const MultiPart &multiPart);
    bool setupFilePart(curl_mimepart *mimePart, const MultiPart::FileBody &fileBody,
                       const std::string &partName);
    void release();

    static size_t outboundCallback(char *buffer, size_t size, size_t count, void *transfer);
    static size_t inboundCallback(char *buffer, size_t size, size_t count, void *transfer);
    static int transferInfoCallback(void *transfer, curl_off_t downloadTotal,
                                    curl_off_t downloadNow, curl_off_t uploadTotal,
                                    curl_off_t uploadNow);
    static int connectCallback(void *transfer, char *remoteAddress, char *localAddress,
                               int remotePort, int localPort);
    static int traceCallback(CURL *handle, curl_infotype type, char *data, size_t size,
                             void *transfer);
    size_t outboundCallbackImpl(char *buffer, size_t capacity);
    size_t inboundCallbackImpl(char *buffer, size_t size);
    int transferInfoCallbackImpl(curl_off_t downloadTotal, curl_off_t downloadNow,
                                 curl_off_t uploadTotal, curl_off_t uploadNow);
    int connectCallbackImpl(const char *remoteAddress, const char *localAddress, int remotePort,
                            int localPort);
    void writeConnectionLine(const char *remoteAddress, const char *localAddress, int remotePort,
                             int localPort) const;
    // Reads the request body into libcurl's buffer: the count, or CURL_READFUNC_ABORT.
    size_t readBody(char *buffer, size_t capacity);

    CurlHandle m_handle;
    RequestId m_requestId;
    curl_slist *m_headerList = nullptr;
    curl_slist *m_resolveList = nullptr;
    NetworkManager *m_networkManager;
    CookieJar *m_cookieJar;
    // None once discarded.
    TransferOwner *m_owner;
    bool m_finished = false;
    bool m_aborted = false;
    bool m_added = false;
    BodySource m_body;
    std::array<char, CURL_ERROR_SIZE> m_errorBuffer {};
    qint64 m_reportedTotal = 0;
    qint64 m_reportedDone = 0;
    std::optional<http::detail::StallWatch> m_stallWatch;
    bool m_stalled = false;
    long m_stallSeconds = 0;
    curl_off_t m_lastDownloaded = 0;
    bool m_answerBegan = false;
};

template<typename Value>
Value getinfo(CurlHandle handle, CURLINFO info, Value defaultValue);

} // namespace http::curl
