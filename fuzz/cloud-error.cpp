// The cloud's problem-details body on arbitrary bytes, as an error reply hands it over: what
// the parser accepts must carry a type under the base URL with an id after it, and its
// debug text must be writable.

#include "http/cloud-error-codes.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A reply hands the parser at most its first 2000 bytes.
    const std::string_view body(reinterpret_cast<const char *>(data), size < 2000 ? size : 2000);
    const auto parsed = http::parseCloudError(body);
    if (!parsed)
        return 0;
    const http::CloudError &error = parsed.unwrap_as();
    if (!http::cloudErrorTypeUrl(error).starts_with(http::kCloudErrorTypeBaseUrl))
        std::abort();
    if (http::cloudErrorId(error).empty())
        std::abort();
    if (http::formatCloudError(error).empty())
        std::abort();
    return 0;
}
