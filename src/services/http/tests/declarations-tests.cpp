#include "http/declarations.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using http::Header;

struct HeaderRow
{
    Header header;
    const char *enumerator;
    const char *wire;
};

void PrintTo(const HeaderRow &row, std::ostream *out)
{
    *out << row.enumerator << " <-> " << row.wire;
}

class HeaderTable : public ::testing::TestWithParam<HeaderRow>
{ };

TEST_P(HeaderTable, namesTheHeaderByEnumeratorAndWireNameBothWays)
{
    const HeaderRow &row = GetParam();
    EXPECT_EQ(fmt::format("{:s}", row.header), row.enumerator);
    EXPECT_EQ(http::headerName(row.header), row.wire);
    EXPECT_EQ(http::toQByteArray(row.header), QByteArray(row.wire));
    EXPECT_EQ(http::headerFromName(row.wire), row.header);
    std::string upper = row.wire;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(http::headerFromName(upper), row.header);
}

INSTANTIATE_TEST_SUITE_P(
    AllHeaders, HeaderTable,
    ::testing::Values(
        HeaderRow {Header::accept, "accept", "accept"},
        HeaderRow {Header::acceptRanges, "acceptRanges", "accept-ranges"},
        HeaderRow {Header::authority, "authority", "authority"},
        HeaderRow {Header::authorization, "authorization", "authorization"},
        HeaderRow {Header::cacheControl, "cacheControl", "cache-control"},
        HeaderRow {Header::contentLength, "contentLength", "content-length"},
        HeaderRow {Header::contentRange, "contentRange", "content-range"},
        HeaderRow {Header::contentType, "contentType", "content-type"},
        HeaderRow {Header::eTag, "eTag", "etag"}, HeaderRow {Header::expires, "expires", "expires"},
        HeaderRow {Header::host, "host", "host"},
        HeaderRow {Header::ifNoneMatch, "ifNoneMatch", "if-none-match"},
        HeaderRow {Header::location, "location", "location"},
        HeaderRow {Header::origin, "origin", "origin"}, HeaderRow {Header::range, "range", "range"},
        HeaderRow {Header::retryAfter, "retryAfter", "retry-after"},
        HeaderRow {Header::qzBatchNumber, "qzBatchNumber", "qz-batch-number"},
        HeaderRow {Header::qzExpectVersion, "qzExpectVersion", "qz-expect-version"},
        HeaderRow {Header::qzFileName, "qzFileName", "qz-filename"},
        HeaderRow {Header::qzHashValidationFailure, "qzHashValidationFailure",
                   "qz-sha256-mismatch"},
        HeaderRow {Header::qzMigrateAuthV2, "qzMigrateAuthV2", "qz-migrate-auth-v2"},
        HeaderRow {Header::qzParentHash, "qzParentHash", "qz-parent-hash"},
        HeaderRow {Header::qzPath, "qzPath", "qz-path"},
        HeaderRow {Header::qzRecoveredEmptyHash, "qzRecoveredEmptyHash", "qz-recovered-empty-hash"},
        HeaderRow {Header::qzRecoveredMissingHash, "qzRecoveredMissingHash",
                   "qz-recovered-missing-hash"},
        HeaderRow {Header::qzSyncID, "qzSyncID", "qz-sync-id"},
        HeaderRow {Header::qzTokenTtlHint, "qzTokenTtlHint", "qz-token-ttl-hint"},
        HeaderRow {Header::userAgent, "userAgent", "user-agent"},
        HeaderRow {Header::xGoogContentLengthRange, "xGoogContentLengthRange",
                   "x-goog-content-length-range"},
        HeaderRow {Header::xGoogGenerationRequest, "xGoogGenerationRequest",
                   "x-goog-if-generation-match"},
        HeaderRow {Header::xGoogHash, "xGoogHash", "x-goog-hash"},
        HeaderRow {Header::xRateLimitLimit, "xRateLimitLimit", "x-ratelimit-limit"},
        HeaderRow {Header::xRateLimitRemaining, "xRateLimitRemaining", "x-ratelimit-remaining"},
        HeaderRow {Header::qzTestData, "qzTestData", "qz-test-data"}),
    [](const auto &info) { return std::string(info.param.enumerator); });

TEST(HeaderTableSize, holdsThirtyFourHeadersAndNothingAroundThem)
{
    for (int value = 0; value < 34; ++value)
        EXPECT_FALSE(http::headerName(Header(value)).empty()) << value;
    EXPECT_TRUE(http::headerName(Header(34)).empty());
    EXPECT_TRUE(http::headerName(Header(-1)).empty());
    EXPECT_TRUE(http::toQByteArray(Header(34)).isEmpty());
    EXPECT_TRUE(http::toQByteArray(Header(-1)).isEmpty());
}

TEST(HeaderFromName, takesOnlyTheExactNameInAnyAsciiCase)
{
    struct Row
    {
        const char *name;
        std::optional<Header> expected;
    };
    const Row rows[] = {
        {"Content-Type", Header::contentType},
        {"cOnTeNt-TyPe", Header::contentType},
        {"content-type ", std::nullopt},
        {" content-type", std::nullopt},
        {"content", std::nullopt},
        {"x-unknown-header", std::nullopt},
        {"", std::nullopt},
        {"QZ-SHA256-MISMATCH", Header::qzHashValidationFailure},
    };
    for (const Row &row : rows)
        EXPECT_EQ(http::headerFromName(row.name), row.expected) << '"' << row.name << '"';
}

TEST(MethodName, namesTheVerbAndFallsBackToGet)
{
    using http::RequestMethod;
    const std::pair<RequestMethod, const char *> rows[] = {
        {RequestMethod::Get, "GET"},   {RequestMethod::Put, "PUT"},
        {RequestMethod::Post, "POST"}, {RequestMethod::Delete, "DELETE"},
        {RequestMethod::Head, "HEAD"}, {RequestMethod::Patch, "PATCH"},
        {RequestMethod(9), "GET"},     {RequestMethod(-1), "GET"},
    };
    for (const auto &[method, text] : rows)
        EXPECT_EQ(http::methodName(method), text) << static_cast<int>(method);
}

TEST(ErrorMessage, givesTheTextOfEachErrorAndANoticeOutsideTheTable)
{
    using http::Error;
    const std::pair<int, const char *> rows[] = {
        {0, "Operation cancelled (abort)"},
        {1, "Partial download error"},
        {2, "Host not found error"},
        {3, "Redirection error"},
        {4, "Token failure"},
        {5, "Error during response receipt"},
        {6, "SSL certificate time error"},
        {7, "SSL handshake failed"},
        {8, "Connecting timeout"},
        {9, "Send failed"},
        {10, "Unspecified network error"},
        {11, "Unknown error!"},
        {-1, "Unknown error!"},
    };
    for (const auto &[value, text] : rows)
        EXPECT_EQ(http::errorMessage(Error(value)), text) << value;
}

TEST(RequestIdFormat, printsTheNumberBehindItsName)
{
    EXPECT_EQ(fmt::format("{}", http::RequestId(42)), "RequestId=42");
    EXPECT_EQ(http::formatRequestId(http::RequestId(4294967295u)), "RequestId=4294967295");
}

TEST(StatusFormat, writesNumberTextOrBoth)
{
    using http::StatusCode;
    struct Row
    {
        const char *format;
        int code;
        const char *expected;
    };
    const Row rows[] = {
        {"{}", 418, "418 Teapot"},
        {"{:f}", 426, "426 Upgrade requred"},
        {"{}", 277, "277 Generated test error"},
        {"{}", 299, "299 "},
        {"{}", 200, "200 OK"},
        {"{}", 511, "511 Net auth required"},
        {"{:n}", 404, "404"},
        {"{:t}", 404, "Not found"},
        {"{:t}", 299, ""},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(fmt::format(fmt::runtime(row.format), StatusCode(row.code)), row.expected)
            << row.format << ' ' << row.code;
    }
    try {
        (void)fmt::format(fmt::runtime("{:x}"), StatusCode(200));
        FAIL() << "a letter other than f, n and t formats";
    } catch (const fmt::format_error &error) {
        EXPECT_STREQ(error.what(), "invalid qfmt format");
    }
}

TEST(StatusClasses, haveInclusiveBoundsAndNoneForAnAbsentStatus)
{
    struct Row
    {
        std::optional<int> status;
        bool success, redirect, clientError, serverError, error;
    };
    const Row rows[] = {
        {std::nullopt, false, false, false, false, false},
        {199, false, false, false, false, false},
        {200, true, false, false, false, false},
        {299, true, false, false, false, false},
        {300, false, true, false, false, false},
        {399, false, true, false, false, false},
        {400, false, false, true, false, true},
        {499, false, false, true, false, true},
        {500, false, false, false, true, true},
        {599, false, false, false, true, true},
        {600, false, false, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.status ? std::to_string(*row.status) : "none");
        EXPECT_EQ(http::isSuccessStatus(row.status), row.success);
        EXPECT_EQ(http::isRedirectStatus(row.status), row.redirect);
        EXPECT_EQ(http::isClientErrorStatus(row.status), row.clientError);
        EXPECT_EQ(http::isServerErrorStatus(row.status), row.serverError);
        EXPECT_EQ(http::isErrorStatus(row.status), row.error);
    }
}

TEST(EnumNames, printQualifiedBareAndAsNumber)
{
    EXPECT_EQ(fmt::format("{}", http::Retry::None), "Retry::None");
    EXPECT_EQ(fmt::format("{:s}", http::HttpVersion::Http2Disabled), "Http2Disabled");
    EXPECT_EQ(fmt::format("{:n}", http::HttpVersion::Http2Disabled), "1");
    EXPECT_EQ(fmt::format("{}", http::ClearConnectionCacheReason::Cleanup),
              "ClearConnectionCacheReason::Cleanup");
}

} // namespace
