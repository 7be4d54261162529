#include "http/declarations.h"

#include <array>
#include <utility>

namespace http {

namespace {

struct HeaderWireName
{
    Header header;
    std::string_view name;
};

#define QZ_HTTP_HEADER_WIRE_ENTRY(enumerator, wire) HeaderWireName {Header::enumerator, wire},
constexpr std::array kHeaderWireNames {QZ_HTTP_HEADERS(QZ_HTTP_HEADER_WIRE_ENTRY)};
#undef QZ_HTTP_HEADER_WIRE_ENTRY
static_assert(kHeaderWireNames.size() == 34);

constexpr bool wireNamesAreLowerCase()
{
    for (const HeaderWireName &entry : kHeaderWireNames) {
        for (const char c : entry.name) {
            if (c >= 'A' && c <= 'Z')
                return false;
        }
    }
    return true;
}
// The reverse lookup lowercases what it receives and compares it with these.
static_assert(wireNamesAreLowerCase());

struct StatusTextEntry
{
    int code;
    std::string_view text;
};

constexpr std::array<StatusTextEntry, 64> kStatusTexts {{
    {100, "Continue"},
    {101, "Switching protocols"},
    {102, "Processing"},
    {103, "Early hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-auth info"},
    {204, "No content"},
    {205, "Reset content"},
    {206, "Partial content"},
    {207, "Multi-status"},
    {208, "Already reported"},
    {226, "IM used"},
    {300, "Multiple choices"},
    {301, "Moved permanently"},
    {302, "Found"},
    {303, "See other"},
    {304, "Not modified"},
    {305, "Use proxy"},
    {306, "Switch proxy"},
    {307, "Temporary redirect"},
    {308, "Permanent redirect"},
    {400, "Bad request"},
    {401, "Unauthorized"},
    {402, "Payment required"},
    {403, "Forbidden"},
    {404, "Not found"},
    {405, "Method not allowed"},
    {406, "Not acceptable"},
    {407, "Proxy auth req"},
    {408, "Request timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length required"},
    {412, "Precond failed"},
    {413, "Payload too large"},
    {414, "Uri long long"},
    {415, "Unsupp media type"},
    {416, "Range not satisfiable"},
    {417, "Expectation failed"},
    {418, "Teapot"},
    {421, "Misdir request"},
    {422, "Unprocessable"},
    {423, "Locked"},
    {424, "Failed dep"},
    {425, "Too early"},
    {426, "Upgrade requred"},
    {428, "Precond required"},
    {429, "Too many requests"},
    {431, "Request hdr too large"},
    {451, "Legally unavailable"},
    {500, "Internal error"},
    {501, "Not implemented"},
    {502, "Bad gateway"},
    {503, "Service unavail"},
    {504, "Gateway timeout"},
    {505, "Unsupp http ver"},
    {506, "Variant also negotiates"},
    {507, "Insufficient storage"},
    {508, "Loop"},
    {510, "Not extended"},
    {511, "Net auth required"},
    // Outside the registry: reserved for generated test failures.
    {277, "Generated test error"},
}};

bool inRange(std::optional<int> status, int low, int high)
{
    return status && *status >= low && *status <= high;
}

} // namespace

std::string_view methodName(RequestMethod method)
{
    switch (method) {
    case RequestMethod::Put:
        return "PUT";
    case RequestMethod::Post:
        return "POST";
    case RequestMethod::Delete:
        return "DELETE";
    case RequestMethod::Head:
        return "HEAD";
    case RequestMethod::Patch:
        return "PATCH";
    case RequestMethod::Get:
        break;
    }
    return "GET";
}

std::string_view headerName(Header header)
{
    for (const HeaderWireName &entry : kHeaderWireNames) {
        if (entry.header == header)
            return entry.name;
    }
    return {};
}

QByteArray toQByteArray(Header header)
{
    const std::string_view name = headerName(header);
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<Header> headerFromName(std::string_view name)
{
    std::string lower(name);
    // Byte by byte as the C locale does it: only ASCII letters change.
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (const HeaderWireName &entry : kHeaderWireNames) {
        if (entry.name.size() == lower.size() && entry.name == lower)
            return entry.header;
    }
    return std::nullopt;
}

std::string_view errorMessage(Error error)
{
    switch (error) {
    case Error::OperationCanceledError:
        return "Operation cancelled (abort)";
    case Error::PartialDownloadError:
        return "Partial download error";
    case Error::HostNotFoundError:
        return "Host not found error";
    case Error::RedirectionError:
        return "Redirection error";
    case Error::TokenFailureError:
        return "Token failure";
    case Error::ResponseReceiptError:
        return "Error during response receipt";
    case Error::SslCertificateTimeError:
        return "SSL certificate time error";
    case Error::SslHandshakeFailedError:
        return "SSL handshake failed";
    case Error::ConnectingTimeoutError:
        return "Connecting timeout";
    case Error::SendFailedError:
        return "Send failed";
    case Error::UnspecifiedNetworkError:
        return "Unspecified network error";
    }
    return "Unknown error!";
}

std::string formatRequestId(RequestId id)
{
    return fmt::format("{}", id);
}

std::string_view statusText(int code)
{
    for (const StatusTextEntry &entry : kStatusTexts) {
        if (entry.code == code)
            return entry.text;
    }
    return {};
}

bool isSuccessStatus(std::optional<int> status)
{
    return inRange(status, 200, 299);
}

bool isRedirectStatus(std::optional<int> status)
{
    return inRange(status, 300, 399);
}

bool isClientErrorStatus(std::optional<int> status)
{
    return inRange(status, 400, 499);
}

bool isServerErrorStatus(std::optional<int> status)
{
    return inRange(status, 500, 599);
}

bool isErrorStatus(std::optional<int> status)
{
    return inRange(status, 400, 599);
}

std::string formatOptionalStatus(std::optional<int> status)
{
    return status ? fmt::format("optional({})", *status) : std::string("none");
}

} // namespace http
