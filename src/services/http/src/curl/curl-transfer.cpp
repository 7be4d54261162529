/*
 * Configures one libcurl easy handle from a request and the shared options, gives it to the
 * network manager and turns libcurl's callbacks into calls on the owner. The constructor works in
 * a fixed order, with the method options after the payload they depend on and the hand-over to the
 * manager last. Static callbacks recover the object from their user pointer and pass on to member
 * functions, whose return values let the transfer go on or stop it. Aborting and stalling are
 * therefore flags: they are set at one point and take effect through a callback's result. The end
 * arrives through onTransferDone, which finds the object by the handle's private pointer and
 * informs the owner unless the transfer was aborted.
 */
#include "curl-transfer.h"

#include "cookie-jar.h"
#include "http-log.h"
#include "network-manager.h"
#include "transfer-options.h"

#include <fmt/format.h>

#include <exception>

namespace http::curl {

namespace {

using http::detail::lcHttpCurl;
using http::detail::lcHttpCurlTrace;

// In bytes, 100 * 1024. It is a long because curl_easy_setopt reads numeric options as long from
// its variadic arguments.
constexpr long kBufferSize = 102400;

std::string userAgentWithCurl(const std::string &value)
{
    return fmt::format("{} curl/{}", value, curlVersion());
}

} // namespace

// Formats the version of the libcurl loaded at run time, once; later calls return the same string.
const std::string &curlVersion()
{
    static const std::string version = [] {
        const unsigned int number = curl_version_info(CURLVERSION_NOW)->version_num;
        // The number holds one byte each for major, minor and patch: 0x010203 gives "1.2.3".
        return fmt::format("{}.{}.{}", (number >> 16) & 0xff, (number >> 8) & 0xff, number & 0xff);
    }();
    return version;
}

// Appends one line per header and returns the head of the list, which the caller must store
// because appending to a null list creates it. The caller owns the result, also when an append
// fails and the lines added so far come back.
curl_slist *appendHeaderLines(curl_slist *list, const std::map<Header, std::string> &headers,
                              bool withRewriters)
{
    for (const auto &[header, value] : headers) {
        // The curl version is added only to a user agent from a list passed with withRewriters,
        // which setupHeaders does for the request's own headers.
        const std::string shown
            = withRewriters && header == Header::userAgent ? userAgentWithCurl(value) : value;
        // libcurl sends no line whose value is empty, and leaves out its own of that name.
        const std::string line = fmt::format("{}: {}", headerName(header), shown);
        // A failed append returns null and leaves the old list intact. Assigning the result
        // straight to list would lose the only pointer to it.
        curl_slist *appended = curl_slist_append(list, line.c_str());
        if (!appended)
            return list;
        list = appended;
    }
    return list;
}

// The manager, the cookie jar and the owner are kept as plain pointers. The first two must outlive
// the transfer, the owner must last until Discard runs.
CurlTransfer::CurlTransfer(const Request &request, NetworkManager &networkManager,
                           const TransferOptions &options,
                           const std::map<Header, std::string> &extraHeaders, TransferOwner &owner)
    : m_handle(curl_easy_init()),
      m_requestId(request.id()),
      m_networkManager(&networkManager),
      m_cookieJar(options.cookieJar.get()),
      m_owner(&owner)
{
    try {
        if (!m_handle)
            throw TransferError("Failed to initialise curl transfer");
        setupStandardOptions(options);
        setupRequestOptions(request, extraHeaders);
        if (!setupPayload(request))
            throw TransferError("Failed to prepare payload");
        // Needs m_body from setupPayload, since a form is sent with other options than plain bytes
        // or a file.
        setupMethodOptions(request);
        if (!m_networkManager->add(m_handle))
            throw TransferError("Unable start transfer");
        // Set only after the manager has accepted the handle, so that the destructor never removes
        // one that was not added.
        m_added = true;
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle, the
        // lists and the body are freed here.
        release();
        throw;
    }
}

CurlTransfer::~CurlTransfer()
{
    // A handle still in use has to leave the manager before release() cleans it up, or libcurl
    // would go on working with freed memory.
    if (!m_finished && m_added)
        m_networkManager->remove(m_handle);
    release();
}

// Runs when the owner drops its pointer, possibly from inside one of this transfer's own
// callbacks. Deletion therefore waits until the manager is outside libcurl. Until then m_aborted
// keeps the callbacks from using the owner, which may be gone: they test the flag before they
// touch m_owner.
void CurlTransfer::Discard::operator()(CurlTransfer *transfer) const
{
    transfer->m_owner = nullptr;
    transfer->m_aborted = true;
    transfer->m_networkManager->whenOutsideLibcurl([transfer] { delete transfer; });
}

// libcurl keeps only pointers to the lists and the MIME structure, so this must run when the
// handle is no longer being driven. The members are reset, which makes a second call harmless.
void CurlTransfer::release()
{
    m_body = std::monostate();
    curl_slist_free_all(m_resolveList);
    m_resolveList = nullptr;
    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    if (m_handle)
        curl_easy_cleanup(m_handle.get());
    m_handle = CurlHandle();
}

std::string CurlTransfer::label() const
{
    return fmt::format("{}", m_requestId);
}

// Each setter is called before "&& ok", so a failure does not skip the remaining options. A single
// exception at the end covers them all.
void CurlTransfer::setupStandardOptions(const TransferOptions &options)
{
    // onTransferDone and the static label() get from a bare handle back to this object through
    // this pointer.
    bool ok = setopt(m_handle, CURLOPT_PRIVATE, static_cast<void *>(this));
    ok = setupCallbacks() && ok;
    ok = setupResolve(options.resolveEntries) && ok;
    ok = setupProtocols() && ok;
    ok = setupMaxReceiveSpeed(options.maxReceiveSpeed) && ok;
    ok = setupMaxSendSpeed(options.maxSendSpeed) && ok;
    ok = setupCertificates(options.caBundle) && ok;
    ok = setopt(m_handle, CURLOPT_ACCEPT_ENCODING, "") && ok;
    ok = setopt(m_handle, CURLOPT_BUFFERSIZE, kBufferSize) && ok;
    // Sets the lowest version accepted, not the only one: TLS 1.3 can still be negotiated.
    ok = setopt(m_handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) && ok;
    ok = setopt(m_handle, CURLOPT_CERTINFO, 1L) && ok;
    // libcurl writes into this member for as long as the handle lives, and errorText reads it.
    ok = setopt(m_handle, CURLOPT_ERRORBUFFER, static_cast<void *>(m_errorBuffer.data())) && ok;
    ok = setupCookies() && ok;
    if (!ok)
        throw TransferError("Unable to configure standard curl options");
}

// Every callback receives the same wrapped this pointer and casts it back to CurlTransfer, so the
// type put in here and the casts there have to agree.
bool CurlTransfer::setupCallbacks()
{
    const CallbackData self {this};
    bool ok = setopt(m_handle, CURLOPT_READFUNCTION, &CurlTransfer::outboundCallback);
    ok = setopt(m_handle, CURLOPT_READDATA, self) && ok;
    ok = setopt(m_handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::inboundCallback) && ok;
    ok = setopt(m_handle, CURLOPT_WRITEDATA, self) && ok;
    ok = setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::transferInfoCallback) && ok;
    ok = setopt(m_handle, CURLOPT_XFERINFODATA, self) && ok;
    // libcurl calls no progress function by default. Without this line a quiet transfer would
    // notice neither an abort nor a stall.
    ok = setopt(m_handle, CURLOPT_NOPROGRESS, 0L) && ok;
    ok = setopt(m_handle, CURLOPT_PREREQFUNCTION, &CurlTransfer::connectCallback) && ok;
    ok = setopt(m_handle, CURLOPT_PREREQDATA, self) && ok;
    // Decided once per transfer: switching the trace category on later affects only transfers
    // created after that.
    if (lcHttpCurlTrace().isInfoEnabled() || lcHttpCurlTrace().isDebugEnabled()) {
        ok = setopt(m_handle, CURLOPT_VERBOSE, 1L) && ok;
        ok = setopt(m_handle, CURLOPT_DEBUGFUNCTION, &CurlTransfer::traceCallback) && ok;
        ok = setopt(m_handle, CURLOPT_DEBUGDATA, self) && ok;
    }
    return ok;
}

// libcurl does not copy the list, so it stays in m_resolveList until release(). After a failed
// append the entries added so far are still there to be freed. With no entries the option is not
// set.
bool CurlTransfer::setupResolve(const std::vector<std::string> &entries)
{
    for (const std::string &entry : entries) {
        if (curl_slist *appended = curl_slist_append(m_resolveList, entry.c_str()))
            m_resolveList = appended;
        else
            return false;
    }
    return !m_resolveList || setopt(m_handle, CURLOPT_RESOLVE, m_resolveList);
}

// A URL without a scheme is taken as https, and one with any other scheme makes the transfer fail.
bool CurlTransfer::setupProtocols()
{
    bool ok = setopt(m_handle, CURLOPT_DEFAULT_PROTOCOL, "https");
    return setopt(m_handle, CURLOPT_PROTOCOLS_STR, "https") && ok;
}

// The limit is in bytes per second; anything below 1 means no limit and leaves libcurl's default
// in place. OffT marks the value for an option that takes a curl_off_t instead of a long.
bool CurlTransfer::setupMaxReceiveSpeed(qint64 limit)
{
    if (limit < 1)
        return true;
    LOG_INFO(lcHttpCurl, "{}: Restricting receive speed to {} bytes/sec", label(), limit);
    return setopt(m_handle, CURLOPT_MAX_RECV_SPEED_LARGE, OffT {limit});
}

bool CurlTransfer::setupMaxSendSpeed(qint64 limit)
{
    if (limit < 1)
        return true;
    LOG_INFO(lcHttpCurl, "{}: Restricting send speed to {} bytes/sec", label(), limit);
    return setopt(m_handle, CURLOPT_MAX_SEND_SPEED_LARGE, OffT {limit});
}

bool CurlTransfer::setupCertificates(std::string_view caBundle)
{
    // With no bundle supplied, the operating system's own certificate store is used.
    if (caBundle.empty())
        return setopt(m_handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    // The transport keeps the bundle alive and unchanged, so libcurl need not copy it. The
    // bundle replaces the system's authorities, the folder of them included.
    curl_blob blob {const_cast<char *>(caBundle.data()), caBundle.size(), CURL_BLOB_NOCOPY};
    // The blob record may be a local variable because libcurl copies the record; CURL_BLOB_NOCOPY
    // concerns only the bytes it points to.
    const bool ok = setopt(m_handle, CURLOPT_CAINFO_BLOB, &blob);
    return setopt(m_handle, CURLOPT_CAPATH, static_cast<const char *>(nullptr)) && ok;
}

// Without a jar the transfer runs with no cookie handling. With one, the share handle gives this
// transfer the cookies of the others that use the jar, and it must not be cleaned up while this
// handle is attached.
bool CurlTransfer::setupCookies()
{
    if (!m_cookieJar || !m_cookieJar->handle())
        return true;
    const bool ok = setopt(m_handle, CURLOPT_SHARE, static_cast<void *>(m_cookieJar->handle()));
    // An empty name switches on the cookie engine without reading a file.
    return setopt(m_handle, CURLOPT_COOKIEFILE, "") && ok;
}

void CurlTransfer::setupRequestOptions(const Request &request,
                                       const std::map<Header, std::string> &extraHeaders)
{
    bool ok = setupUrl(request);
    ok = setupHttpVersion(request) && ok;
    ok = setupHeaders(request, extraHeaders) && ok;
    ok = setupTimeout(request) && ok;
    ok = setupProxy(request) && ok;
    if (!ok)
        throw TransferError("Unable to configure request curl options");
}

bool CurlTransfer::setupUrl(const Request &request)
{
    const QByteArray url = request.url().toEncoded(QUrl::FullyEncoded);
    // libcurl copies string options, so the local byte array may go out of scope afterwards.
    return setopt(m_handle, CURLOPT_URL, url.constData());
}

bool CurlTransfer::setupHttpVersion(const Request &request)
{
    switch (request.httpVersion()) {
    case HttpVersion::AllowHttp2: {
        // HTTP/2 is negotiated during the TLS handshake, and a server without it is served over
        // HTTP/1.1.
        const bool ok
            = setopt(m_handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        // Lets the transfer wait for a connection being set up to the same host, to share it if it
        // can multiplex, instead of opening another at once.
        return setopt(m_handle, CURLOPT_PIPEWAIT, 1L) && ok;
    }
    case HttpVersion::Http2Disabled:
        return setopt(m_handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    }
    return true;
}

// Puts the request's headers first and the extra ones after them, the latter without the user
// agent rewriting. The list is handed over by pointer and stays alive in m_headerList until
// release().
bool CurlTransfer::setupHeaders(const Request &request,
                                const std::map<Header, std::string> &extraHeaders)
{
    m_headerList = appendHeaderLines(m_headerList, request.headers(), true);
    m_headerList = appendHeaderLines(m_headerList, extraHeaders, false);
    return setopt(m_handle, CURLOPT_HTTPHEADER, m_headerList);
}

// No time-out given means the default limit, and zero means no limit at all. Other values are cut
// to whole seconds but not below 1: 2500 ms gives 2, and 400 ms gives 1 rather than a limit of 0.
std::optional<long> stallLimitSeconds(std::optional<std::chrono::milliseconds> transferTimeout)
{
    if (!transferTimeout)
        return long(
            std::chrono::duration_cast<std::chrono::seconds>(http::detail::DefaultStallLimit)
                .count());
    if (transferTimeout->count() == 0)
        return std::nullopt;
    return std::max<long>(1, static_cast<long>(transferTimeout->count() / 1000));
}

bool CurlTransfer::setupTimeout(const Request &request)
{
    const std::optional<long> seconds = stallLimitSeconds(request.transferTimeout());
    // With stall detection off there is no watch, and libcurl keeps its own defaults for
    // connecting and for low speed.
    if (!seconds)
        return true;
    // The stall watch decides, as in the Qt transport: libcurl's own low-speed limit counts
    // the wait for an upload's answer as a stall. Its limit stays set, beyond any stall the
    // watch allows, because libcurl looks at a quiet transfer once a second only while one
    // is, and that look is the progress callback where the watch ends it.
    m_stallSeconds = *seconds;
    m_stallWatch.emplace(std::chrono::seconds(*seconds), http::detail::StallWatch::Clock::now());
    // libcurl keeps a few connections to a host and holds the other transfers for it until
    // one is free: the watch runs once this transfer has its connection (connectCallback),
    // and the connect time-out, as long as the watch lets an exchange wait for its
    // connection, bounds the making of it: libcurl looks at no progress during a handshake.
    m_stallWatch->waitForConnection();
    const long connectSeconds = *seconds * http::detail::StallWatch::ConnectionWaitLimits;
    // Thirty days, 2,592,000 seconds. Both low-speed options must be above zero for libcurl to
    // make the check at all, hence the limit of 1 byte per second next to it.
    constexpr long QuietLookOnlySeconds = 30L * 24 * 3600;
    const bool ok = setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, 1L)
        && setopt(m_handle, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    return setopt(m_handle, CURLOPT_LOW_SPEED_TIME, QuietLookOnlySeconds) && ok;
}

// Asks for the proxy that applies to this particular URL, so two requests may take different ways.
bool CurlTransfer::setupProxy(const Request &request)
{
    const std::optional<ProxyInfo> proxy = getProxy(request.url());
    if (!proxy) {
        // An empty proxy keeps libcurl from taking one from the environment on its own: the
        // system's answer, direct, holds.
        return setopt(m_handle, CURLOPT_PROXY, "");
    }
    bool ok = setopt(m_handle, CURLOPT_PROXY, proxy->url.c_str());
    // libcurl picks the method from those the proxy offers, which can cost an extra round trip.
    ok = setopt(m_handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY)) && ok;
    if (!proxy->user.empty() || !proxy->password.empty()) {
        ok = setopt(m_handle, CURLOPT_PROXYUSERNAME, proxy->user.c_str()) && ok;
        ok = setopt(m_handle, CURLOPT_PROXYPASSWORD, proxy->password.c_str()) && ok;
    } else {
        // A lone colon means an empty name and password. It still turns authentication on, so that
        // libcurl can use the logged-on user's credentials where its build supports that.
        ok = setopt(m_handle, CURLOPT_PROXYUSERPWD, ":") && ok;
    }
    return ok;
}

// Chooses the options that make libcurl send the right method and fetch the body from the right
// place. It must run after setupPayload; the MIME structure passed on here remains the property of
// m_body.
void CurlTransfer::setupMethodOptions(const Request &request)
{
    const bool multipart = std::holds_alternative<MultipartBody>(m_body);
    curl_mime *mime = multipart ? std::get<MultipartBody>(m_body).mime.get() : nullptr;
    // An unknown payload size counts as 0, and so does a request without a payload.
    const OffT size {request.payloadSize().value_or(0)};
    bool ok = true;
    switch (request.method()) {
    case RequestMethod::Get:
        break;
    case RequestMethod::Put:
        if (multipart) {
            ok = setopt(m_handle, CURLOPT_MIMEPOST, static_cast<void *>(mime));
            // A MIME body makes libcurl send a POST. This replaces just the method's name and
            // keeps the form as the body.
            ok = setopt(m_handle, CURLOPT_CUSTOMREQUEST, "PUT") && ok;
        } else {
            // Upload mode means PUT, with the body pulled through outboundCallback up to the size
            // set next.
            ok = setopt(m_handle, CURLOPT_UPLOAD, 1L);
            ok = setopt(m_handle, CURLOPT_INFILESIZE_LARGE, size) && ok;
        }
        break;
    case RequestMethod::Post:
    case RequestMethod::Patch:
        if (multipart) {
            ok = setopt(m_handle, CURLOPT_MIMEPOST, static_cast<void *>(mime));
        } else {
            // With no post fields set, libcurl fetches the body through the read callback. For a
            // PATCH of 300 bytes this sets a POST of size 300, and the name is changed below.
            ok = setopt(m_handle, CURLOPT_POST, 1L);
            ok = setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, size) && ok;
        }
        if (request.method() == RequestMethod::Patch)
            ok = setopt(m_handle, CURLOPT_CUSTOMREQUEST, "PATCH") && ok;
        break;
    case RequestMethod::Delete:
        // Only the method's name changes; otherwise libcurl handles the exchange like a GET.
        ok = setopt(m_handle, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    case RequestMethod::Head:
        // Besides sending HEAD, this tells libcurl not to wait for the body that the reply's
        // content length announces.
        ok = setopt(m_handle, CURLOPT_NOBODY, 1L);
        break;
    }
    if (!ok) {
        throw TransferError(fmt::format("Unable to configure {} request curl options",
                                        methodName(request.method())));
    }
}

// Only sets a flag. The transfer stops when the next callback sees it, and the owner then gets no
// onFinished call. After the end it does nothing.
void CurlTransfer::abort()
{
    if (m_finished)
        return;
    LOG_DEBUG(lcHttpCurl, "{}: Aborting", label());
    m_aborted = true;
}

void CurlTransfer::onFinished(CURLcode code)
{
    // Ended by the stall watch: as libcurl ends a transfer that stalled.
    if (m_stalled && code == CURLE_ABORTED_BY_CALLBACK)
        code = CURLE_OPERATION_TIMEDOUT;
    LOG_DEBUG(lcHttpCurl, "{}: transfer finished, code:{}", label(), codeText(code));
    // Set before the owner is told, because the owner may discard the transfer in its handler and
    // the destructor must then not remove the handle again.
    m_finished = true;
    if (m_aborted) {
        LOG_DEBUG(lcHttpCurl, "{}: transfer finished ignored due to abort", label());
        return;
    }
    m_owner->onFinished(code);
}

// libcurl reports the end for a handle, not for an object. The private pointer set in
// setupStandardOptions leads back to the transfer, and a handle without one is ignored.
void CurlTransfer::onTransferDone(CurlHandle handle, CURLcode code)
{
    char *pointer = nullptr;
    if (curl_easy_getinfo(handle.get(), CURLINFO_PRIVATE, &pointer) == CURLE_OK && pointer)
        reinterpret_cast<CurlTransfer *>(pointer)->onFinished(code);
}

std::string CurlTransfer::label(CurlHandle handle)
{
    char *pointer = nullptr;
    if (curl_easy_getinfo(handle.get(), CURLINFO_PRIVATE, &pointer) == CURLE_OK && pointer)
        return reinterpret_cast<CurlTransfer *>(pointer)->label();
    return "unknown";
}

size_t CurlTransfer::outboundCallback(char *buffer, size_t size, size_t count, void *transfer)
{
    auto *self = static_cast<CurlTransfer *>(transfer);
    // An exception must not pass through libcurl's C code, so it is caught here, logged and turned
    // into the code that stops the transfer. The inbound and progress callbacks do the same with
    // their own codes.
    try {
        return self->outboundCallbackImpl(buffer, size * count);
    } catch (const std::exception &error) {
        LOG_CRITICAL(lcHttpCurl,
                     "{}: Unhandled exception in outboundCallback ({}), aborting "
                     "transfer",
                     self->label(), error.what());
    } catch (...) {
        LOG_CRITICAL(lcHttpCurl, "{}: Unhandled exception in outboundCallback, aborting transfer",
                     self->label());
    }
    return CURL_READFUNC_ABORT;
}

size_t CurlTransfer::outboundCallbackImpl(char *buffer, size_t capacity)
{
    if (m_aborted) {
        LOG_INFO(lcHttpCurl, "{}: Aborting in outbound callback", label());
        return CURL_READFUNC_ABORT;
    }
    return readBody(buffer, capacity);
}

// libcurl takes any result other than the number of bytes offered as a failed write, apart from
// its special codes, so the whole chunk has to be accepted or the transfer ends.
size_t CurlTransfer::inboundCallback(char *buffer, size_t size, size_t count, void *transfer)
{
    auto *self = static_cast<CurlTransfer *>(transfer);
    try {
        return self->inboundCallbackImpl(buffer, size * count);
    } catch (const std::exception &error) {
        LOG_CRITICAL(lcHttpCurl,
                     "{}: Unhandled exception in inboundCallback ({}), aborting "
                     "transfer",
                     self->label(), error.what());
    } catch (...) {
        LOG_CRITICAL(lcHttpCurl, "{}: Unhandled exception in inboundCallback, aborting transfer",
                     self->label());
    }
    return CURL_WRITEFUNC_ERROR;
}

size_t CurlTransfer::inboundCallbackImpl(char *buffer, size_t size)
{
    if (m_aborted) {
        LOG_INFO(lcHttpCurl, "{}: Aborting in inbound callback", label());
        return CURL_WRITEFUNC_ERROR;
    }
    if (!m_owner->onInboundData(std::span<const char>(buffer, size)))
        return CURL_WRITEFUNC_ERROR;
    // The owner may have aborted or discarded the transfer while it handled the chunk. The object
    // still exists at this point because Discard postpones the deletion.
    if (m_aborted) {
        LOG_INFO(lcHttpCurl, "{}: Aborting in inbound callback", label());
        return CURL_WRITEFUNC_ERROR;
    }
    return size;
}

int CurlTransfer::transferInfoCallback(void *transfer, curl_off_t downloadTotal,
                                       curl_off_t downloadNow, curl_off_t uploadTotal,
                                       curl_off_t uploadNow)
{
    auto *self = static_cast<CurlTransfer *>(transfer);
    try {
        return self->transferInfoCallbackImpl(downloadTotal, downloadNow, uploadTotal, uploadNow);
    } catch (const std::exception &error) {
        LOG_CRITICAL(lcHttpCurl,
                     "{}: Unhandled exception in transferInfoCallback ({}), aborting "
                     "transfer",
                     self->label(), error.what());
    } catch (...) {
        LOG_CRITICAL(lcHttpCurl,
                     "{}: Unhandled exception in transferInfoCallback, aborting "
                     "transfer",
                     self->label());
    }
    return 1;
}

// Reports progress first and feeds the stall watch afterwards. Any result other than 0 ends the
// transfer with CURLE_ABORTED_BY_CALLBACK, which onFinished turns into a time-out if the watch was
// the cause.
int CurlTransfer::transferInfoCallbackImpl(curl_off_t downloadTotal, curl_off_t downloadNow,
                                           curl_off_t uploadTotal, curl_off_t uploadNow)
{
    if (m_aborted) {
        LOG_DEBUG(lcHttpCurl, "{}: Aborting in transfer callback", label());
        return 1;
    }
    // A direction counts only when its total is known and bytes have moved while the other total
    // is 0. With 200 of 500 bytes sent and no download total, the owner gets onProgress(200, 500);
    // a download of unknown length reports nothing.
    const bool uploading = downloadTotal == 0 && uploadTotal != 0 && uploadNow != 0;
    const bool downloading = uploadTotal == 0 && downloadTotal != 0 && downloadNow != 0;
    // Upload progress is passed on only for a transfer with a body, download progress only for one
    // without.
    const bool hasBody = !std::holds_alternative<std::monostate>(m_body);
    // One stored pair serves both directions: a transfer reports only one of them.
    if (uploading && hasBody) {
        // libcurl calls this function repeatedly even when nothing has moved, so an unchanged pair
        // is not reported again.
        if (uploadTotal != m_reportedTotal || uploadNow != m_reportedDone) {
            m_reportedTotal = uploadTotal;
            m_reportedDone = uploadNow;
            LOG_DEBUG(lcHttpCurl, "{}: XFER > {}/{}", label(), uploadNow, uploadTotal);
            m_owner->onProgress(uploadNow, uploadTotal);
        }
    } else if (downloading && !hasBody) {
        if (downloadTotal != m_reportedTotal || downloadNow != m_reportedDone) {
            m_reportedTotal = downloadTotal;
            m_reportedDone = downloadNow;
            LOG_DEBUG(lcHttpCurl, "{}: XFER < {}/{}", label(), downloadNow, downloadTotal);
            m_owner->onProgress(downloadNow, downloadTotal);
        }
    }
    // The progress handler may have aborted the transfer, and the watch need not be asked then.
    if (m_aborted) {
        LOG_INFO(lcHttpCurl, "{}: Aborting in transfer callback", label());
        return 1;
    }
    if (m_stallWatch) {
        const auto now = http::detail::StallWatch::Clock::now();
        m_stallWatch->sent(uploadNow, uploadTotal, now);
        // Headers do not raise the download count, so the first final status also counts as
        // something received. It counts once: after that only a changed byte count restarts the
        // wait.
        if (downloadNow != m_lastDownloaded || (!m_answerBegan && responseCode())) {
            m_lastDownloaded = downloadNow;
            m_answerBegan = true;
            m_stallWatch->received(now);
        }
        if (m_stallWatch->stalled(now)) {
            LOG_WARNING(lcHttpCurl, "{}: nothing moved for {} s; cancelling", label(),
                        m_stallSeconds);
            // Remembered for onFinished, which sees just the abort code that the return value
            // below produces.
            m_stalled = true;
            return 1;
        }
    }
    return 0;
}

// Called once the connection is ready, new or reused, and before the request goes out.
int CurlTransfer::connectCallback(void *transfer, char *remoteAddress, char *localAddress,
                                  int remotePort, int localPort)
{
    return static_cast<CurlTransfer *>(transfer)->connectCallbackImpl(remoteAddress, localAddress,
                                                                      remotePort, localPort);
}

int CurlTransfer::connectCallbackImpl(const char *remoteAddress, const char *localAddress,
                                      int remotePort, int localPort)
{
    writeConnectionLine(remoteAddress, localAddress, remotePort, localPort);
    // Ends the waiting state that setupTimeout put the watch into, so time spent queuing for a
    // connection is not held against the exchange.
    if (m_stallWatch)
        m_stallWatch->connected(http::detail::StallWatch::Clock::now());
    // The last chance to stop before anything of the request has been sent.
    if (m_aborted) {
        LOG_INFO(lcHttpCurl, "{}: Aborting in connect callback", label());
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

} // namespace http::curl
