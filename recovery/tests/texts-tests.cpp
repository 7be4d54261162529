// Size texts, the progress lines, text objects' decoding, object paths and the release
// token check.

#include "recovery/core/artifacts.h"
#include "recovery/core/product.h"
#include "recovery/core/progress.h"
#include "recovery/core/public_access.h"
#include "recovery/core/text.h"

#include <gtest/gtest.h>

namespace qzrecover {
namespace {

TEST(SizeText, PowerOfTwoUnits)
{
    const std::vector<std::pair<std::int64_t, const char *>> rows = {
        {0, "0 bytes"},          {1, "1 byte"},           {2, "2 bytes"},
        {1023, "1023 bytes"},    {1024, "1.00 KiB"},      {1536, "1.50 KiB"},
        {10239, "10.00 KiB"},    {10240, "10.0 KiB"},     {102400, "100 KiB"},
        {1048575, "1024 KiB"},   {1048576, "1.00 MiB"},   {5LL << 30, "5.00 GiB"},
        {3LL << 40, "3.00 TiB"}, {1LL << 50, "1.00 PiB"}, {1LL << 60, "1 EiB"},
        {3LL << 59, "1.5 EiB"},  {-1536, "-1.50 KiB"},
    };
    for (const auto &[bytes, text] : rows)
        EXPECT_EQ(sizeText(bytes), text) << bytes << " bytes";
}

TEST(Progress, Lines)
{
    EXPECT_EQ(progressText(1536, 5LL << 30, 1048576),
              "\rDownloaded 1.50 KiB / 5.00 GiB [1.00 MiB/s]");
    EXPECT_EQ(closingText(0, "/a/b", 0.04), "Downloaded: 0 bytes to /a/b in 0.0 seconds\n");
    EXPECT_EQ(closingText(1, "/a/b", 12.34), "Downloaded: 1 byte to /a/b in 12.3 seconds\n");
}

TEST(Progress, RunningAverageOverThreeSeconds)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    RunningAverage average;
    // 3 MiB a second in 10 ms pieces.
    const std::uint64_t piece = 3 * 1048576 / 100;
    std::uint64_t after1 = 0;
    for (int i = 1; i <= 300; ++i) {
        average.add(piece, start + milliseconds(10 * i));
        if (i == 100)
            after1 = average.rate(start + milliseconds(1000));
    }
    EXPECT_NEAR(static_cast<double>(after1), 1048576.0, 0.02 * 1048576);
    EXPECT_NEAR(static_cast<double>(average.rate(start + milliseconds(3000))), 3 * 1048576.0,
                0.1 * 3 * 1048576);
    // After a long pause the window is empty.
    EXPECT_EQ(average.rate(start + seconds(60)), 0u);
}

TEST(TextObjects, DecodingAndTrimming)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"2.5.3\r\n", "2.5.3"},
        {" \t\n", ""},
        {"", ""},
        {"\xEF\xBB\xBF"
         "2.5.3",
         "2.5.3"},
        {"\xC2\xA0 3.1.0\xE3\x80\x80", "3.1.0"},
        {std::string("\xFF\xFE"
                     "2\0.\0"
                     "5\0",
                     8),
         "2.5"},
        {std::string("\xFE\xFF\0"
                     "2\0.\0"
                     "5",
                     8),
         "2.5"},
        {"1.0\xFF", "1.0\xEF\xBF\xBD"},
    };
    for (const auto &[body, text] : rows)
        EXPECT_EQ(decodeTextBody(body), text) << testing::PrintToString(body);
}

TEST(ObjectPaths, HostAndDevice)
{
    const PlatformConfig windows {"Windows", "x86_64-pc-windows-msvc", "Windows x86_64", "uuu.exe"};
    EXPECT_EQ(flashingProgramObjectPath("2.5.3", windows),
              "host/2.5.3/x86_64-pc-windows-msvc-public/bin/uuu.exe");
    EXPECT_EQ(deviceImageObjectPath("3.1.0.5", "tablet1", ".wic.zst"),
              "device/3.1.0.5/public/tablet1/corvantine-production-image-3.1.0.5-tablet1-public/"
              "corvantine-production-image-3.1.0.5-tablet1-public.wic.zst");
    EXPECT_EQ(releaseOf("2.5.3-dev"), "2.5.3");
    EXPECT_EQ(releaseOf("2.5.3+7"), "2.5.3");
    EXPECT_EQ(userAgent("2.5.3-dev", "Windows x86_64"), "qz_recover/2.5.3-dev (Windows x86_64)");
    const std::vector<std::pair<const char *, std::optional<std::string>>> names
        = {{"a/b", "b"},       {"a/b/", "b"},          {"b", "b"},
           {"", std::nullopt}, {"a/..", std::nullopt}, {"/", std::nullopt}};
    for (const auto &[path, name] : names)
        EXPECT_EQ(objectFileName(path), name) << path;
}

TEST(ObjectPaths, OnlyVersionLikeReleasesReachPaths)
{
    const std::vector<std::pair<const char *, bool>> rows = {
        {"3.1.0.5", true},
        {"3.14.1-rc_2", true},
        {"10", true},
        {"", false},
        {"../x", false},
        {"3.1/../../etc", false},
        {"3..1", false},
        {"v3.1", false},
        {"3.1 0", false},
        {"3.1\n", false},
        {"<html>", false},
        {"1234567890123456789012345678901234567890123456789012345678901234", true},
        {"12345678901234567890123456789012345678901234567890123456789012345", false},
    };
    for (const auto &[text, accepted] : rows)
        EXPECT_EQ(isVersionLikeRelease(text), accepted) << testing::PrintToString(text);
}

TEST(ImageProducts, FromTheDetectedProduct)
{
    const std::vector<std::pair<Product, ImageProduct>> rows = {
        {Product::GenericGadget, ImageProduct::Gadget}, {Product::NxpImx8, ImageProduct::Tablet1},
        {Product::NxpImx93, ImageProduct::Tablet3},     {Product::Family3, ImageProduct::Tablet1},
        {Product::Family4, ImageProduct::Tablet2},      {Product::Family5, ImageProduct::Tablet3}};
    for (const auto &[product, image] : rows)
        EXPECT_EQ(imageProductFor(product), image) << productName(product);
}

} // namespace
} // namespace qzrecover
