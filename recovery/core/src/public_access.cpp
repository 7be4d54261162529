#include "recovery/core/public_access.h"

#include "recovery/core/artifacts.h"
#include "recovery/core/progress.h"
#include "recovery/core/text.h"
#include "recovery/core/trace.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#ifndef QZ_RECOVER_DEFAULT_ARTIFACT_URL
#define QZ_RECOVER_DEFAULT_ARTIFACT_URL "https://recovery-artifacts.corvantine.invalid"
#endif

namespace qzrecover {

namespace fs = std::filesystem;

namespace {

// A text object is a version number; anything longer is not one.
constexpr std::size_t kTextObjectLimit = 64 * 1024;
constexpr long kDefaultStallSeconds = 60;

long stallSeconds()
{
    return positiveNumberFromEnvironment("QZ_RECOVER_STALL_SECONDS").value_or(kDefaultStallSeconds);
}

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// libcurl's informational texts (connecting, TLS, the answer's framing) as trace records.
// Header and data frames stay out: they can carry cookies and URL queries.
int forwardCurlText(CURL *, curl_infotype type, char *data, std::size_t size, void *)
{
    if (type != CURLINFO_TEXT)
        return 0;
    std::string_view text(data, size);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimWhiteSpace(text.substr(0, end));
        if (!line.empty())
            trace::emit(trace::Level::Trace, trace::kCurl, validUtf8(line));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return 0;
}

// The request's one setting is its user agent; the rest bounds it: HTTPS only, no
// redirects, and a stall limit so that a server that stops sending cannot hang the run.
Outcome<CurlHandle, DownloadError> newRequest(const std::string &url, const std::string &agent)
{
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return fail(DownloadError::withText(DownloadError::Kind::Http, "curl_easy_init failed"));
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, stallSeconds());
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, stallSeconds());
    // libcurl's own bundle path would hide OpenSSL's variables for the trust store.
    if (const char *file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, file);
    if (const char *dir = std::getenv("SSL_CERT_DIR"); dir && *dir)
        curl_easy_setopt(curl.get(), CURLOPT_CAPATH, dir);
    if (trace::enabled(trace::Level::Trace)) {
        curl_easy_setopt(curl.get(), CURLOPT_DEBUGFUNCTION, forwardCurlText);
        curl_easy_setopt(curl.get(), CURLOPT_VERBOSE, 1L);
    }
    return curl;
}

std::string curlErrorText(CURLcode code, const char *detail)
{
    return detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
}

long statusOf(CURL *curl)
{
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// The sentences below name the file or object a person would look for, and what to do.

DownloadError statusError(const std::string &what, long status)
{
    return DownloadError::withText(DownloadError::Kind::Message,
                                   "HTTP status " + std::to_string(status))
        .explained("The artifact service answered HTTP status " + std::to_string(status) + " for "
                   + what + " instead of sending it. Try again later.");
}

DownloadError requestFailed(const std::string &what, CURLcode code, const char *detail)
{
    const std::string text = curlErrorText(code, detail);
    const bool trust = code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE;
    return DownloadError::withText(DownloadError::Kind::Message, text)
        .explained(trust ? "Could not verify the artifact service for " + what + ": " + text
                           + ". Check the system's clock and its trusted certificates, then "
                             "run the command again."
                         : "Could not reach the artifact service for " + what + ": " + text
                           + ". Check the network connection and run the command again.");
}

DownloadError brokeOff(const std::string &fileName, std::uint64_t written, std::uint64_t length,
                       bool stalled)
{
    return DownloadError::plain(DownloadError::Kind::Stream)
        .explained("The download of " + fileName + (stalled ? " stopped" : " broke off") + " after "
                   + sizeText(written) + " of " + sizeText(length)
                   + ". Check the network connection and run the command again.");
}

DownloadError notWritten(const fs::path &file, std::error_code error)
{
    return DownloadError::ioError(error).explained(
        "Could not write " + file.string() + ": " + error.message()
        + ". Free some space in the artifacts folder, or empty it with the \"artifacts --clear\" "
          "command, then run the command again.");
}

// Outside text shown to a person: escaped, and no longer than a line.
std::string shownText(std::string_view text)
{
    constexpr std::size_t kLongest = 60;
    if (text.size() <= kLongest)
        return quotedText(text);
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return quotedText(std::string(text.substr(0, cut)) + "...");
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    if (i < bytes.size())
        appendUtf8(out, 0xFFFD);
    return out;
}

// What one object download holds while curl runs it.
struct Download
{
    CURL *curl = nullptr;
    std::string fileName;
    fs::path destination;
    fs::path partial;
    int fd = -1;
    std::uint64_t length = 0;
    std::uint64_t written = 0;
    bool bodyStarted = false;
    std::optional<DownloadError> failure;
    std::unique_ptr<ProgressReporter> reporter;

    ~Download()
    {
        if (fd >= 0)
            ::close(fd);
        if (!partial.empty()) {
            std::error_code ignored;
            fs::remove(partial, ignored);
        }
    }

    // At the end of a final answer's header: from here on only a 200 answer of known
    // length gets a file and a reporter.
    bool headersDone()
    {
        const long status = statusOf(curl);
        if (trace::enabled(trace::Level::Debug)) {
            char *url = nullptr;
            curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
            trace::emit(trace::Level::Debug, trace::kPublicAccess,
                        "Download object response: { url: " + quotedText(url ? url : "")
                            + ", status: " + std::to_string(status) + " }");
        }
        if (status != 200) {
            failure = statusError(fileName, status);
            return false;
        }
        curl_off_t announced = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced < 0) {
            failure = DownloadError::plain(DownloadError::Kind::Other)
                          .explained("The artifact service sent " + fileName
                                     + " without announcing its size, so it was not downloaded. "
                                       "Try again later.");
            return false;
        }
        length = static_cast<std::uint64_t>(announced);
        trace::emit(trace::Level::Debug, trace::kPublicAccess,
                    "Need to download " + sizeText(length) + ": " + fileName);
        reporter = startProgressReporter(destination.string(), length);
        std::string pattern
            = (destination.parent_path() / ("." + fileName + ".part-XXXXXX")).string();
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            failure = notWritten(destination, {errno, std::generic_category()});
            return false;
        }
        partial = pattern;
        bodyStarted = true;
        return true;
    }

    bool write(const char *data, std::size_t size)
    {
        if (!bodyStarted || written + size > length) {
            if (!failure)
                failure
                    = DownloadError::plain(DownloadError::Kind::Stream)
                          .explained("The artifact service sent more of " + fileName + " than the "
                                     + sizeText(length) + " it announced. Try again later.");
            return false;
        }
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failure = notWritten(destination, {errno, std::generic_category()});
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        written += size;
        reporter->feed().set(written);
        return true;
    }
};

// The partial files of the artifact that runs cut short left beside it (a run ended by a
// signal has no chance to remove its own): the artifact is whole now, so none is of use. A
// link or anything else of that name is left alone.
void removeLeftPartials(const fs::path &destination)
{
    const std::string prefix = "." + destination.filename().string() + ".part-";
    std::error_code error;
    for (fs::directory_iterator it(destination.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code status;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), status)))
            continue;
        std::error_code removed;
        if (fs::remove(it->path(), removed))
            trace::emit(trace::Level::Debug, trace::kPublicAccess,
                        "Removed what a cut download left: " + it->path().string());
    }
}

std::size_t downloadHeader(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *download = static_cast<Download *>(user);
    const std::string_view line(data, size * count);
    if (line == "\r\n" || line == "\n") {
        // An interim answer (100 Continue) is followed by the final one.
        if (statusOf(download->curl) / 100 == 1)
            return size * count;
        if (!download->headersDone())
            return 0;
    }
    return size * count;
}

std::size_t downloadBody(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *download = static_cast<Download *>(user);
    if (size * count == 0)
        return 0;
    return download->write(data, size * count) ? size * count : 0;
}

struct TextBody
{
    std::string bytes;
    bool tooLong = false;
};

std::size_t textBody(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *body = static_cast<TextBody *>(user);
    if (body->bytes.size() + size * count > kTextObjectLimit) {
        body->tooLong = true;
        return 0;
    }
    body->bytes.append(data, size * count);
    return size * count;
}

} // namespace

const PlatformConfig &platformConfig()
{
    static const PlatformConfig config {"Linux", "x86_64-unknown-linux-gnu", "Linux x86_64", "uuu"};
    return config;
}

std::string artifactServiceBaseUrl()
{
    std::string url = QZ_RECOVER_DEFAULT_ARTIFACT_URL;
    if (const char *value = std::getenv("QZ_RECOVER_ARTIFACT_URL"); value && *value)
        url = value;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

std::string userAgent(std::string_view version, std::string_view platformDescription)
{
    return "qz_recover/" + std::string(version) + " (" + std::string(platformDescription) + ")";
}

std::string releaseOf(std::string_view version)
{
    return std::string(version.substr(0, version.find_first_of("-+")));
}

std::string flashingProgramObjectPath(std::string_view release, const PlatformConfig &platform)
{
    return "host/" + std::string(release) + "/" + platform.targetTriple + "-public/bin/"
        + platform.uuuFileName;
}

std::string deviceImageObjectPath(std::string_view deviceRelease, std::string_view product,
                                  std::string_view suffix)
{
    const std::string release(deviceRelease);
    const std::string productText(product);
    const std::string buildName
        = "corvantine-production-image-" + release + "-" + productText + "-public";
    return "device/" + release + "/public/" + productText + "/" + buildName + "/" + buildName
        + std::string(suffix);
}

std::optional<std::string> objectFileName(std::string_view objectPath)
{
    if (!objectPath.empty() && objectPath.back() == '/')
        objectPath.remove_suffix(1);
    const std::size_t slash = objectPath.rfind('/');
    const std::string_view last
        = slash == std::string_view::npos ? objectPath : objectPath.substr(slash + 1);
    if (last.empty() || last == ".." || last == ".")
        return std::nullopt;
    return std::string(last);
}

DownloadError notAReleaseNumber(std::string_view objectPath, const std::string &text)
{
    return DownloadError::withText(DownloadError::Kind::ErrorParsingMarker, text)
        .explained("The artifact service's " + std::string(objectPath) + " reads " + shownText(text)
                   + ", which is not a release number. Try again later.");
}

std::string decodeTextBody(std::string_view body)
{
    std::string text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        text = validUtf8(body.substr(3));
    else if (body.substr(0, 2) == "\xFF\xFE")
        text = utf16ToUtf8(body.substr(2), false);
    else if (body.substr(0, 2) == "\xFE\xFF")
        text = utf16ToUtf8(body.substr(2), true);
    else
        text = validUtf8(body);
    return std::string(trimWhiteSpace(text));
}

Outcome<std::string, DownloadError> fetchText(const std::string &objectPath,
                                              const std::string &baseUrl, std::string_view version,
                                              std::string_view platformDescription)
{
    auto request = newRequest(baseUrl + "/" + objectPath, userAgent(version, platformDescription));
    if (!request)
        return fail(request.error());
    CURL *curl = request.value().get();
    TextBody body;
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, textBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    if (body.tooLong)
        return fail(DownloadError::withText(DownloadError::Kind::Message,
                                            "text object longer than "
                                                + std::to_string(kTextObjectLimit) + " bytes")
                        .explained("The artifact service answered " + objectPath
                                   + " with more than " + sizeText(std::uint64_t {kTextObjectLimit})
                                   + " instead of a short text. Try again later."));
    if (code != CURLE_OK)
        return fail(requestFailed(objectPath, code, detail));
    if (const long status = statusOf(curl); status != 200)
        return fail(statusError(objectPath, status));
    return decodeTextBody(body.bytes);
}

Outcome<fs::path, DownloadError> fetchPublicObject(std::string objectPath, std::string_view version,
                                                   std::string_view platformDescription,
                                                   const std::string &baseUrl)
{
    const auto fileName = objectFileName(objectPath);
    if (!fileName)
        return fail(DownloadError::plain(DownloadError::Kind::Other)
                        .explained("The object path " + shownText(objectPath)
                                   + " names no file to download. Run the command again."));
    auto destination = artifactPath(std::nullopt, *fileName);
    if (!destination)
        return fail(destination.error());
    auto request = newRequest(baseUrl + "/" + objectPath, userAgent(version, platformDescription));
    if (!request)
        return fail(request.error());
    Download download;
    download.curl = request.value().get();
    download.fileName = *fileName;
    download.destination = destination.value();
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(download.curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(download.curl, CURLOPT_HEADERFUNCTION, downloadHeader);
    curl_easy_setopt(download.curl, CURLOPT_HEADERDATA, &download);
    curl_easy_setopt(download.curl, CURLOPT_WRITEFUNCTION, downloadBody);
    curl_easy_setopt(download.curl, CURLOPT_WRITEDATA, &download);
    const CURLcode code = curl_easy_perform(download.curl);
    if (download.failure)
        return fail(*download.failure);
    if (code != CURLE_OK) {
        // Once the body has begun, a cut or stalled connection is a failed body.
        if (download.bodyStarted)
            return fail(brokeOff(*fileName, download.written, download.length,
                                 code == CURLE_OPERATION_TIMEDOUT));
        return fail(requestFailed(*fileName, code, detail));
    }
    if (!download.bodyStarted || download.written != download.length)
        return fail(brokeOff(*fileName, download.written, download.length, false));
    if (::fsync(download.fd) != 0 || ::close(download.fd) != 0) {
        download.fd = -1;
        return fail(notWritten(download.destination, {errno, std::generic_category()}));
    }
    download.fd = -1;
    std::error_code renamed;
    fs::rename(download.partial, download.destination, renamed);
    if (renamed)
        return fail(notWritten(download.destination, renamed));
    download.partial.clear();
    removeLeftPartials(download.destination);
    download.reporter->feed().finish();
    download.reporter->join();
    return download.destination;
}

} // namespace qzrecover
