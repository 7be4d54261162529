// The plans of a flash run, the progress each step reports, the failure text, and the
// relay's cleaning of the flashing program's output.

#include "flash.h"
#include "relay.h"

#include "recovery/core/text.h"

#include <gtest/gtest.h>

namespace qzrecover {
namespace {

using S = FlashStep;

TEST(FlashPlans, ByOperationAndProduct)
{
    struct Row
    {
        FlashOperation operation;
        DetectedDevice device;
        std::vector<S> plan;
        std::optional<std::string> error;
    };
    const std::vector<S> imx8Restore = {S::SDPBoot,        S::SDPVWRite,     S::SDPVJump,
                                        S::FBWriteUBootA,  S::FBWriteUBootB, S::FBFlashRootfsA,
                                        S::FBFlashRootfsB, S::FBLockUnlock,  S::FBReset};
    const std::vector<S> imx8Reset
        = {S::SDPBoot,    S::SDPVWRite,   S::SDPVJump,     S::FBWriteUBootA, S::FBWriteUBootB,
           S::FBFlashAll, S::FBSSHPubKey, S::FBLockUnlock, S::FBReset};
    const std::vector<S> imx93Restore
        = {S::SDPSBoot,       S::FBWriteUBootA, S::FBWriteUBootB, S::FBFlashRootfsA,
           S::FBFlashRootfsB, S::FBLockUnlock,  S::FBReset};
    const std::vector<S> imx93Reset
        = {S::SDPSBoot,    S::FBWriteUBootA, S::FBWriteUBootB, S::FBFlashAllCha,
           S::FBSSHPubKey, S::FBLockUnlock,  S::FBReset};
    const auto R = FlashOperation::Restore;
    const auto X = FlashOperation::Reset;
    const BootMode sdp = BootMode::ImxSdp;
    const std::vector<Row> rows = {
        {R, {sdp, Product::NxpImx8}, imx8Restore, {}},
        {X, {sdp, Product::NxpImx8}, imx8Reset, {}},
        {R, {sdp, Product::NxpImx93}, imx93Restore, {}},
        {X, {sdp, Product::Family4}, imx93Reset, {}},
        {R, {sdp, Product::Family5}, imx93Restore, {}},
        {X, {sdp, Product::Family5}, imx93Reset, {}},
        {R, {}, {}, "NoDevice"},
        {R, {BootMode::UBootFB, Product::Family4}, {}, "UnExpectedDeviceMode(\"U-Boot FB\")"},
        {X, {BootMode::SplSdp, std::nullopt}, {}, "UnExpectedDeviceMode(\"U-Boot SPL\")"},
        {R, {BootMode::Linux, Product::Family5}, {}, "UnExpectedDeviceMode(\"Linux\")"},
        {R, {sdp, Product::GenericGadget}, {}, "UnExpectedDeviceMode(\"IMX IPL/SDP\")"},
        {X, {sdp, Product::Family3}, {}, "UnExpectedDeviceMode(\"IMX IPL/SDP\")"},
        {X, {sdp, std::nullopt}, {}, "UnExpectedDeviceMode(\"IMX IPL/SDP\")"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        auto plan = choosePlan(rows[i].operation, rows[i].device);
        if (rows[i].error) {
            ASSERT_FALSE(plan);
            EXPECT_EQ(plan.error().diagnostic(), *rows[i].error);
        } else {
            ASSERT_TRUE(plan);
            EXPECT_EQ(plan.value(), rows[i].plan);
        }
    }
}

TEST(FlashPlans, CommandLines)
{
    const StepPaths paths {"/a/uuu-scripts", "/a/boot", "/a/sys.wic.zst"};
    const std::vector<std::pair<S, std::vector<std::string>>> rows = {
        {S::SDPBoot, {"SDP:", "boot", "-f", "/a/boot"}},
        {S::SDPSBoot, {"SDPS:", "boot", "-scanterm", "-f", "/a/boot", "-scanlimited", "0x800000"}},
        {S::SDPVWRite, {"SDPV:", "write", "-f", "/a/boot", "-skipspl"}},
        {S::SDPVJump, {"SDPV:", "jump"}},
        {S::FBWriteUBootA, {"-b", "/a/uuu-scripts/flash-imxbootx-fb.uuu", "/a/boot", "bootloader"}},
        {S::FBWriteUBootB,
         {"-b", "/a/uuu-scripts/flash-imxbootx-fb.uuu", "/a/boot", "bootloader_b"}},
        {S::FBFlashAll,
         {"-bmap", "-b", "/a/uuu-scripts/flash-all.uuu", "/a/boot", "/a/sys.wic.zst/*",
          "-raw2sparse"}},
        {S::FBFlashAllCha,
         {"-bmap", "-b", "/a/uuu-scripts/flash-all-sdps.uuu", "/a/boot", "/a/sys.wic.zst/*",
          "-raw2sparse"}},
        {S::FBFlashRootfsA,
         {"-dm", "-b", "/a/uuu-scripts/flash-rootfs.uuu", "root_a", "/a/sys.wic.zst/*",
          "-raw2sparse"}},
        {S::FBFlashRootfsB,
         {"-dm", "-b", "/a/uuu-scripts/flash-rootfs.uuu", "root_b", "/a/sys.wic.zst/*",
          "-raw2sparse"}},
        {S::FBLockUnlock, {"FB:", "oem", "lock-reset"}},
        {S::FBReset, {"FB:", "acmd", "reset"}},
        {S::FBSSHPubKey, {}},
    };
    for (const auto &[step, arguments] : rows)
        EXPECT_EQ(stepArguments(step, paths), arguments) << stepName(step);
    // Settings without a system image give "/*" alone.
    EXPECT_EQ(stepArguments(S::FBFlashRootfsA, {"/s", "/b", ""})[4], "/*");
}

TEST(FlashPlans, ProgressValues)
{
    const std::vector<std::string> seven = {"14.285714285714286",
                                            "28.571428571428573",
                                            "42.857142857142854",
                                            "57.142857142857146",
                                            "71.42857142857143",
                                            "85.71428571428571",
                                            "100.0"};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(numberText(stepProgress(i, 7)), seven[i]) << "step " << i << " of 7";
    const std::vector<std::string> nine
        = {"11.11111111111111", "22.22222222222222", "33.333333333333336",
           "44.44444444444444", "55.55555555555556", "66.66666666666667",
           "77.77777777777777", "88.88888888888889", "100.0"};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(numberText(stepProgress(i, 9)), nine[i]) << "step " << i << " of 9";
}

TEST(FlashPlans, FailureText)
{
    EXPECT_EQ(failureText({"-m", "1:1a", "FB:", "say \"hi\"", "C:\\x"}, 1),
              "uuu call failed for [\"-m\", \"1:1a\", \"FB:\", \"say \\\"hi\\\"\", \"C:\\\\x\"] "
              "with code: 1");
    EXPECT_EQ(failureText({}, static_cast<std::int32_t>(0xC0000409u)),
              "uuu call failed for [] with code: -1073740791");
}

TEST(OutputRelay, CleansStandardOutputLines)
{
    struct Row
    {
        const char *name;
        bool relay;
        std::string line;
        std::optional<std::string> printed;
    };
    const std::vector<Row> rows = {
        {"progress display", true, "\x1b[?25l 45%\r", "uuu.stdout: 45%\n"},
        {"tab joins words", true, "two\twords", "uuu.stdout: twowords\n"},
        {"only blanks and controls", true, "  \x1b\t\r ", std::nullopt},
        {"cursor sequences", true, "\x1b[?25hdone\x1b[1F", "uuu.stdout: done\n"},
        {"non-ASCII stays", true, "\xc3\xa9t\xc3\xa9\x7f", "uuu.stdout: \xc3\xa9t\xc3\xa9\n"},
        {"unicode blanks trimmed", true, "\xc2\xa0x\xe3\x80\x80", "uuu.stdout: x\n"},
        {"switch off", false, "45%", std::nullopt},
        {"one pass each", true, "[?2[?25l5l", "uuu.stdout: [?25l\n"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(relayUuuOutput(row.relay, row.line), row.printed) << row.name;
}

} // namespace
} // namespace qzrecover
