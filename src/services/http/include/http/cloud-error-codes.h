#pragma once

// The problem-details body with which the cloud refuses a request: the members kept, the
// error id taken from the "type" URL, and the debug text of a parsed body.

#include "http/declarations.h"

#include "pestd/expected.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// Each enumerator's name is its JSON member's name.
#define QZ_HTTP_CLOUD_ERROR_FIELDS(X)                                                              \
    X(type, 0) X(title, 1) X(detail, 2) X(message, 3) X(instance, 4) X(minVersion, 5)
enum class Field : std::int32_t { QZ_HTTP_CLOUD_ERROR_FIELDS(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(Field, QZ_HTTP_CLOUD_ERROR_FIELDS)
#undef QZ_HTTP_CLOUD_ERROR_FIELDS

// The members the body held, in Field order. A parsed one always holds `type`, which starts
// with the error-type base URL, a separator and at least one more character.
class CloudError : public std::map<Field, std::string>
{
public:
    using std::map<Field, std::string>::map;
};

// The base URL of every error type the cloud names, without a trailing slash.
inline constexpr std::string_view kCloudErrorTypeBaseUrl = "https://errors.corvantine.no";

pestd::expected<CloudError, std::string> parseCloudError(std::string_view body);
// Both throw std::out_of_range for a map without `type`; the id also for a `type` that is
// no longer than the base URL.
std::string_view cloudErrorTypeUrl(const CloudError &error);
std::string_view cloudErrorId(const CloudError &error);
std::optional<std::string> cloudErrorField(const CloudError &error, Field field);
std::string formatCloudError(const CloudError &error);

} // namespace http

template<>
struct fmt::formatter<http::CloudError>
    : http::detail::LogTextFormatter<http::CloudError, &http::formatCloudError>
{ };
