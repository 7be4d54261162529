#pragma once

// The vocabulary that requests, replies, the manager and the transports share: methods,
// the closed table of headers, transport errors, request ids, status texts and the small
// per-request settings. Constant data and pure functions only.

#include "shared/enum-names.h"
#include "shared/formatters.h"

#include <QByteArray>
#include <QtGlobal>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Enumerators from the X-lists of names (shared/enum-names.h) with their values spelt out:
// moc reads these headers and knows no __VA_OPT__.
#define QZ_HTTP_ENUMERATOR(name, value) name = value,

namespace http {

class ReplyReader;

#define QZ_HTTP_REQUEST_METHODS(X)                                                                 \
    X(Get, 0) X(Put, 1) X(Post, 2) X(Delete, 3) X(Head, 4) X(Patch, 5)
enum class RequestMethod : int { QZ_HTTP_REQUEST_METHODS(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(RequestMethod, QZ_HTTP_REQUEST_METHODS)
#undef QZ_HTTP_REQUEST_METHODS

// Enumerator and wire name, in the order of the ids. Two enumerators do not spell their
// wire names (qzHashValidationFailure, xGoogGenerationRequest): the names are the peer's.
#define QZ_HTTP_HEADERS(X)                                                                         \
    X(accept, "accept")                                                                            \
    X(acceptRanges, "accept-ranges")                                                               \
    X(authority, "authority")                                                                      \
    X(authorization, "authorization")                                                              \
    X(cacheControl, "cache-control")                                                               \
    X(contentLength, "content-length")                                                             \
    X(contentRange, "content-range")                                                               \
    X(contentType, "content-type")                                                                 \
    X(eTag, "etag")                                                                                \
    X(expires, "expires")                                                                          \
    X(host, "host")                                                                                \
    X(ifNoneMatch, "if-none-match")                                                                \
    X(location, "location")                                                                        \
    X(origin, "origin")                                                                            \
    X(range, "range")                                                                              \
    X(retryAfter, "retry-after")                                                                   \
    X(qzBatchNumber, "qz-batch-number")                                                            \
    X(qzExpectVersion, "qz-expect-version")                                                        \
    X(qzFileName, "qz-filename")                                                                   \
    X(qzHashValidationFailure, "qz-sha256-mismatch")                                               \
    X(qzMigrateAuthV2, "qz-migrate-auth-v2")                                                       \
    X(qzParentHash, "qz-parent-hash")                                                              \
    X(qzPath, "qz-path")                                                                           \
    X(qzRecoveredEmptyHash, "qz-recovered-empty-hash")                                             \
    X(qzRecoveredMissingHash, "qz-recovered-missing-hash")                                         \
    X(qzSyncID, "qz-sync-id")                                                                      \
    X(qzTokenTtlHint, "qz-token-ttl-hint")                                                         \
    X(userAgent, "user-agent")                                                                     \
    X(xGoogContentLengthRange, "x-goog-content-length-range")                                      \
    X(xGoogGenerationRequest, "x-goog-if-generation-match")                                        \
    X(xGoogHash, "x-goog-hash")                                                                    \
    X(xRateLimitLimit, "x-ratelimit-limit")                                                        \
    X(xRateLimitRemaining, "x-ratelimit-remaining")                                                \
    X(qzTestData, "qz-test-data")
#define QZ_HTTP_HEADER_ENUMERATOR(name, wire) name,
enum class Header : int { QZ_HTTP_HEADERS(QZ_HTTP_HEADER_ENUMERATOR) };
#undef QZ_HTTP_HEADER_ENUMERATOR
QZ_ENUM_NAMES(Header, QZ_HTTP_HEADERS)

#define QZ_HTTP_ERRORS(X)                                                                          \
    X(OperationCanceledError, 0)                                                                   \
    X(PartialDownloadError, 1)                                                                     \
    X(HostNotFoundError, 2)                                                                        \
    X(RedirectionError, 3)                                                                         \
    X(TokenFailureError, 4)                                                                        \
    X(ResponseReceiptError, 5)                                                                     \
    X(SslCertificateTimeError, 6)                                                                  \
    X(SslHandshakeFailedError, 7)                                                                  \
    X(ConnectingTimeoutError, 8)                                                                   \
    X(SendFailedError, 9)                                                                          \
    X(UnspecifiedNetworkError, 10)
enum class Error : int { QZ_HTTP_ERRORS(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(Error, QZ_HTTP_ERRORS)
#undef QZ_HTTP_ERRORS

// One request for its whole life, retries and redirects included; printed "RequestId=<n>".
enum class RequestId : std::uint32_t {};

// Any HTTP status number; printed "<number> <short text>" ("{:n}" the number, "{:t}" the
// text).
enum class StatusCode : int {};

#define QZ_HTTP_VERSIONS(X) X(AllowHttp2, 0) X(Http2Disabled, 1)
enum class HttpVersion : int { QZ_HTTP_VERSIONS(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(HttpVersion, QZ_HTTP_VERSIONS)
#undef QZ_HTTP_VERSIONS

#define QZ_HTTP_RETRIES(X) X(None, 0) X(Default, 1)
enum class Retry : int { QZ_HTTP_RETRIES(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(Retry, QZ_HTTP_RETRIES)
#undef QZ_HTTP_RETRIES

// Whether the manager puts the account's bearer token on the request.
#define QZ_HTTP_AUTH_MODES(X) X(None, 0) X(Token, 1)
enum class AuthMode : int { QZ_HTTP_AUTH_MODES(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(AuthMode, QZ_HTTP_AUTH_MODES)
#undef QZ_HTTP_AUTH_MODES

// What a 3xx reply does; a 304 is delivered in every mode.
#define QZ_HTTP_REDIRECT_MODES(X) X(Fail, 0) X(Deliver, 1) X(Follow, 2)
enum class RedirectMode : int { QZ_HTTP_REDIRECT_MODES(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(RedirectMode, QZ_HTTP_REDIRECT_MODES)
#undef QZ_HTTP_REDIRECT_MODES

enum class Scheme : int { Https = 0 };

// The content type of a file body.
enum class ContentType : int { Text = 0, OctetStream = 1, Pdf = 2 };

// How a transport is built: 0 with a disk cache, any other value without one.
enum class CacheUsage : int { DiskCache = 0, NoDiskCache = 1 };

#define QZ_HTTP_CLEAR_REASONS(X)                                                                   \
    X(NetworkConnectivityChange, 0) X(Cleanup, 1) X(HttpVersionChange, 2)
enum class ClearConnectionCacheReason : int { QZ_HTTP_CLEAR_REASONS(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(ClearConnectionCacheReason, QZ_HTTP_CLEAR_REASONS)
#undef QZ_HTTP_CLEAR_REASONS

// Travel with a request to the transport; either may be empty.
struct TransferCallbacks
{
    // Called while the body arrives; a caller that sets it reads the body itself.
    std::function<void(ReplyReader &)> downloadRead;
    // Bytes transferred, bytes total.
    std::function<void(qint64, qint64)> progress;
};

// "GET" for Get and for every value outside the table.
std::string_view methodName(RequestMethod method);
// The wire name; empty for an id outside the table.
std::string_view headerName(Header header);
QByteArray toQByteArray(Header header);
// The only way from a received header name to an id: ASCII case is ignored, nothing else.
std::optional<Header> headerFromName(std::string_view name);
// "Unknown error!" for a value outside the table.
std::string_view errorMessage(Error error);
std::string formatRequestId(RequestId id);
// Empty for a code without a text.
std::string_view statusText(int code);

bool isSuccessStatus(std::optional<int> status);
bool isRedirectStatus(std::optional<int> status);
bool isClientErrorStatus(std::optional<int> status);
bool isServerErrorStatus(std::optional<int> status);
bool isErrorStatus(std::optional<int> status);

// "optional(<status>)" or "none", as a log argument.
std::string formatOptionalStatus(std::optional<int> status);

namespace detail {

// The formatter of a type whose log text one function writes.
template<typename T, std::string (*FormatFunction)(const T &)>
struct LogTextFormatter : fmt::formatter<fmt::string_view>
{
    auto format(const T &value, fmt::format_context &context) const
    {
        return fmt::formatter<fmt::string_view>::format(FormatFunction(value), context);
    }
};

} // namespace detail

} // namespace http

template<>
struct fmt::formatter<http::RequestId>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    auto format(http::RequestId id, format_context &context) const
    {
        return fmt::format_to(context.out(), "RequestId={}", static_cast<std::uint32_t>(id));
    }
};

template<>
struct fmt::formatter<http::StatusCode>
{
    // 'f' (the default): number and text; 'n': number; 't': text.
    char presentation = 'f';

    constexpr auto parse(format_parse_context &context)
    {
        auto it = context.begin();
        if (it == context.end() || *it == '}')
            return it;
        if (*it != 'f' && *it != 'n' && *it != 't')
            throw format_error("invalid qfmt format");
        presentation = *it++;
        if (it != context.end() && *it != '}')
            throw format_error("invalid qfmt format");
        return it;
    }

    auto format(http::StatusCode code, format_context &context) const
    {
        const int number = static_cast<int>(code);
        if (presentation == 'n')
            return fmt::format_to(context.out(), "{}", number);
        if (presentation == 't')
            return fmt::format_to(context.out(), "{}", http::statusText(number));
        return fmt::format_to(context.out(), "{} {}", number, http::statusText(number));
    }
};
