#include "http/cloud-error-codes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using http::Field;

const std::string kBase(http::kCloudErrorTypeBaseUrl);

struct FailureRow
{
    const char *name;
    std::string body;
    std::string error;
};

TEST(CloudErrorParse, refusesBodiesWithoutAUsableType)
{
    const FailureRow rows[] = {
        {"empty body", "", "json parse error in cloud error body: "},
        {"title only", R"({"title": "Nope"})", "cloud error body missing 'type'"},
        {"array", R"([1, 2])", "cloud error body missing 'type'"},
        {"numeric type", R"({"type": 5})", "cloud error body has unknown 'type' url: "},
        {"other host", R"({"type": "https://example.test/x/update-required"})",
         "cloud error body has unknown 'type' url: https://example.test/x/update-required"},
        {"upper case", "{\"type\": \"HTTPS" + kBase.substr(5) + "/x\"}",
         "cloud error body has unknown 'type' url: HTTPS" + kBase.substr(5) + "/x"},
        {"base only", "{\"type\": \"" + kBase + "\"}",
         "cloud error body lacks 'id' part of 'type' url: " + kBase},
        {"base and separator", "{\"type\": \"" + kBase + "/\"}",
         "cloud error body lacks 'id' part of 'type' url: " + kBase + "/"},
    };
    for (const FailureRow &row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = http::parseCloudError(row.body);
        ASSERT_FALSE(parsed);
        // The JSON parser's own words follow the prefix of a syntax error.
        if (std::string_view(row.name) == "empty body")
            EXPECT_TRUE(parsed.unwrap_error_as().starts_with(row.error))
                << parsed.unwrap_error_as();
        else
            EXPECT_EQ(parsed.unwrap_error_as(), row.error);
    }
}

TEST(CloudErrorParse, keepsTheKnownMembersAndTakesTheIdAfterTheSeparator)
{
    const std::string body = "{\"type\": \"" + kBase
        + "/update-required\", \"minVersion\": \"3.4.0\", \"status\": 426, "
          "\"title\": null, \"extra\": \"x\"}";
    const auto parsed = http::parseCloudError(body);
    ASSERT_TRUE(parsed) << parsed.unwrap_error_as();
    const http::CloudError &error = parsed.unwrap_as();
    EXPECT_EQ(http::cloudErrorId(error), "update-required");
    EXPECT_EQ(http::cloudErrorTypeUrl(error), kBase + "/update-required");
    EXPECT_EQ(http::cloudErrorField(error, Field::minVersion), "3.4.0");
    EXPECT_EQ(http::cloudErrorField(error, Field::title), "");
    EXPECT_EQ(http::cloudErrorField(error, Field::detail), std::nullopt);
    EXPECT_EQ(error.size(), 3u);
    EXPECT_EQ(http::formatCloudError(error),
              "{\n  \"Field::type\": \"optional(\"" + kBase
                  + "/update-required\")\",\n  \"Field::title\": \"optional(\"\")\",\n  "
                    "\"Field::minVersion\": \"optional(\"3.4.0\")\",\n}");
}

TEST(CloudErrorParse, takesAnIdThatHoldsSlashesAndAnySeparator)
{
    const auto nested = http::parseCloudError("{\"type\": \"" + kBase + "/sync/root-not-found\"}");
    ASSERT_TRUE(nested);
    EXPECT_EQ(http::cloudErrorId(nested.unwrap_as()), "sync/root-not-found");
    const auto colon = http::parseCloudError("{\"type\": \"" + kBase + ":ab\"}");
    ASSERT_TRUE(colon);
    EXPECT_EQ(http::cloudErrorId(colon.unwrap_as()), "ab");
}

TEST(CloudErrorAccess, throwsForAMapWithoutType)
{
    http::CloudError error;
    error.emplace(Field::title, "t");
    EXPECT_THROW((void)http::cloudErrorTypeUrl(error), std::out_of_range);
    EXPECT_THROW((void)http::cloudErrorId(error), std::out_of_range);
    error.emplace(Field::type, kBase);
    EXPECT_THROW((void)http::cloudErrorId(error), std::out_of_range);
}

TEST(CloudErrorFields, printTheirJsonNames)
{
    EXPECT_EQ(fmt::format("{:s}", Field::minVersion), "minVersion");
    EXPECT_EQ(fmt::format("{}", Field::minVersion), "Field::minVersion");
    EXPECT_EQ(fmt::format("{:n}", Field::minVersion), "5");
}

} // namespace
