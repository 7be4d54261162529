// Semantic versions and the verdicts of "check-version".

#include "recovery.h"

#include "recovery/core/semver.h"

#include <gtest/gtest.h>

namespace qzrecover {
namespace {

TEST(SemVer, ParsesOnlyTheStrictForm)
{
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"2.5.3", "2.5.3"},
        {"2.5.3-rc.1", "2.5.3-rc.1"},
        {"2.5.3+5", "2.5.3+5"},
        {"1.0.0-alpha-1+build.7", "1.0.0-alpha-1+build.7"},
        {"v2.5.3", nullptr},
        {"", nullptr},
        {"2.5", nullptr},
        {"02.5.3", nullptr},
        {"2.5.3-", nullptr},
        {"2.5.3-01", nullptr},
        {"2.5.3 ", nullptr},
        {"2.5.3-a..b", nullptr},
        {"99999999999999999999.0.0", nullptr},
    };
    for (const auto &[text, canonical] : rows) {
        const auto version = SemVer::parse(text);
        EXPECT_EQ(version.has_value(), canonical != nullptr) << text;
        if (version && canonical) {
            EXPECT_EQ(version->text(), canonical);
        }
    }
}

TEST(VersionCheck, Verdicts)
{
    struct Row
    {
        const char *own;
        const char *latest;
        const char *verdict;
    };
    const std::vector<Row> rows = {
        {"2.5.3-local", "2.5.3", "this version has changes compared to latest release"},
        {"2.5.3-local", "2.6.0",
         "this version has changes based on a version older than the latest release"},
        {"2.5.3-local", "3.0.0",
         "this version has changes based on a version older than the latest release"},
        {"2.5.3-local", "2.5.2",
         "this version has changes based on a version newer than the latest release"},
        {"2.5.3-local", "2.5.3-rc.1",
         "this version has changes based on a version newer than the latest release"},
        {"2.5.3-local", "2.5.3+5",
         "this version has changes based on a version older than the latest release"},
        {"2.5.3", "2.5.3", "this version is up-to-date"},
        {"2.5.3", "2.6.0", "an update is available"},
        {"2.5.3", "2.5.2", "this version is newer than latest release"},
        {"2.5.3", "2.5.3-rc.1", "this version is newer than latest release"},
        {"2.5.3", "2.5.3-rc.1+x", "this version is newer than latest release"},
        {"2.5.10", "2.5.9", "this version is newer than latest release"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.own << " against " << row.latest);
        EXPECT_EQ(versionVerdict(*SemVer::parse(row.own), *SemVer::parse(row.latest)), row.verdict);
    }
}

TEST(VersionCheck, PreReleasePrecedence)
{
    const char *ordered[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(compare(*SemVer::parse(ordered[i]), *SemVer::parse(ordered[i + 1])) < 0)
            << ordered[i] << " < " << ordered[i + 1];
        EXPECT_TRUE(compare(*SemVer::parse(ordered[i + 1]), *SemVer::parse(ordered[i])) > 0);
    }
}

TEST(DeviceVerdict, ByModeAndProduct)
{
    struct Row
    {
        DetectedDevice device;
        const char *usbId;
        const char *status;
    };
    const BootMode sdp = BootMode::ImxSdp;
    const std::vector<Row> rows = {
        {{sdp, Product::NxpImx8}, "imx8", "OK"},
        {{sdp, Product::NxpImx93}, "imx93", "OK"},
        {{sdp, Product::Family4}, "imx93", "OK"},
        {{sdp, Product::Family5}, "imx93", "OK"},
        {{sdp, Product::GenericGadget}, "UNKNOWN", "FAIL"},
        {{sdp, Product::Family3}, "UNKNOWN", "FAIL"},
        {{sdp, std::nullopt}, "UNKNOWN", "FAIL"},
        {{BootMode::Linux, Product::Family5}, "UNKNOWN", "FAIL"},
        {{BootMode::UBootFB, Product::NxpImx8}, "UNKNOWN", "FAIL"},
        {{}, "UNKNOWN", "FAIL"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceVerdict verdict = deviceVerdict(rows[i].device);
        EXPECT_EQ(verdict.usbId, rows[i].usbId) << "row " << i;
        EXPECT_EQ(verdict.bootMode, verdict.status == "OK" ? "IPL" : "UNKNOWN") << "row " << i;
        EXPECT_EQ(verdict.status, rows[i].status) << "row " << i;
    }
}

} // namespace
} // namespace qzrecover
