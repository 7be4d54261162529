// The five built-in flashing scripts, byte for byte with their digests, and their
// extraction into the scripts folder.

#include "recovery/core/scripts.h"
#include "recovery/core/trace.h"

#include "recovery-test-support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace qzrecover {
namespace {

namespace fs = std::filesystem;

// Rows are compared by index, so the test fixes the order of the scripts as well as their content.
// The order is by byte value: '-' comes before '.', which puts flash-all-sdps.uuu ahead of
// flash-all.uuu.
TEST(BuiltinScripts, SortedWithSizesEndingsAndDigests)
{
    struct Row
    {
        const char *name;
        std::size_t size;
        const char *lastLine;
        const char *firstLine;
    };
    const std::vector<Row> rows = {
        {"flash-all-sdps.uuu", 608, "FB: done\n", "uuu_version 1.4.149\n"},
        {"flash-all.uuu", 522, "FB: Done\n", "uuu_version 1.4.149\n"},
        {"flash-imxbootx-fb.uuu", 232, "FB: Done\n", "# @_imxboot    | bootloader\n"},
        {"flash-qzB.uuu", 248, "FB: Done\n", "uuu_version 1.5.165\n"},
        {"flash-rootfs.uuu", 262, "FB: Done\n", "uuu_version 1.4.149\n"},
    };
    std::size_t count = 0;
    const BuiltinScript *scripts = builtinScripts(&count);
    // Has to stop the test on a mismatch, since the loop below indexes scripts by the number of
    // rows.
    ASSERT_EQ(count, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(scripts[i].name, rows[i].name);
        EXPECT_EQ(scripts[i].content.size(), rows[i].size);
        // The newline in front makes lastLine match a whole line, not merely the tail of a longer
        // one.
        EXPECT_TRUE(scripts[i].content.ends_with(std::string("\n") + rows[i].lastLine));
        EXPECT_TRUE(scripts[i].content.starts_with(rows[i].firstLine));
        EXPECT_EQ(scripts[i].content.find('\r'), std::string_view::npos);
        EXPECT_EQ(scripts[i].digest, sha256(scripts[i].content));
    }
    // The parts of the scripts the plans rely on, as the tablet's side reads them.
    const auto has = [](const char *name, const char *line) {
        // Newlines on both sides demand a whole-line match, so a script's very first line can't be
        // found this way. The name must be that of a built-in script, because the lookup result is
        // dereferenced unchecked.
        return std::string(findBuiltinScript(name)->content).find(std::string("\n") + line + "\n")
            != std::string::npos;
    };
    EXPECT_TRUE(
        has("flash-all-sdps.uuu", "SDPS: boot -scanterm -f _imxboot -scanlimited 0x800000"));
    EXPECT_TRUE(has("flash-all-sdps.uuu", "FB[-t 300000]: flash _option all _wic"));
    EXPECT_TRUE(has("flash-all.uuu", "FB: ucmd mmc partconf ${emmc_dev} ${emmc_ack} 1 0"));
    EXPECT_TRUE(has("flash-all.uuu",
                    "FB: ucmd if env exists emmc_ack; then ; else setenv emmc_ack 0; fi;"));
    EXPECT_TRUE(has("flash-imxbootx-fb.uuu",
                    "FB: flash -scanterm -scanlimited 0x800000 _partition _imxboot"));
    EXPECT_TRUE(has("flash-qzB.uuu", "FB: acmd reset"));
    EXPECT_TRUE(has("flash-rootfs.uuu", "FB[-t 60000]: flash _option _part _img"));
    EXPECT_TRUE(has("flash-rootfs.uuu", "# @_img     | wic image burn to emmc."));
}

TEST(BuiltinScripts, Lookup)
{
    EXPECT_TRUE(findBuiltinScript("flash-qzB.uuu"));
    // Differs from the name above only in the case of one letter: the lookup is case-sensitive.
    EXPECT_FALSE(findBuiltinScript("flash-qzb.uuu"));
    EXPECT_FALSE(findBuiltinScript("missing.uuu"));
    EXPECT_FALSE(findBuiltinScript(""));
    EXPECT_FALSE(findBuiltinScript("dir\\flash-all.uuu"));
    EXPECT_EQ(findBuiltinScript("flash-all.uuu")->content.size(), 522u);
}

class ScriptExtraction : public testing::Test
{
protected:
    // The member folder is created before SetUp runs, so it lies in the usual temporary folder,
    // while code that asks for the temporary folder during the test gets this one. It is removed
    // after TearDown, when the fixture is destroyed.
    void SetUp() override { setenv("TMPDIR", temporary.path().c_str(), 1); }
    void TearDown() override { unsetenv("TMPDIR"); }
    TestFolder temporary;
};

TEST_F(ScriptExtraction, WritesMissingOrChangedFilesOnly)
{
    auto first = extractUuuScripts();
    ASSERT_TRUE(first);
    const fs::path folder = first.value();
    EXPECT_EQ(folder.filename(), "uuu-scripts");
    std::size_t count = 0;
    const BuiltinScript *scripts = builtinScripts(&count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(readText(folder / std::string(scripts[i].name)), scripts[i].content);
        EXPECT_TRUE(fileMatchesDigest(folder / std::string(scripts[i].name), scripts[i].digest));
    }
    // An edited and an emptied file are written again; their neighbours are left alone.
    std::ofstream(folder / "flash-all.uuu", std::ios::app) << "FB: extra\n";
    // Opening with trunc and closing at once leaves the file there with zero bytes, which differs
    // from a missing file.
    std::ofstream(folder / "flash-rootfs.uuu", std::ios::trunc);
    const auto untouched = fs::last_write_time(folder / "flash-qzB.uuu");
    // Setting the time back an hour makes a rewrite visible even where file times are coarse:
    // writing the file again would move its time to the present, and the comparison after the
    // second extraction would fail.
    fs::last_write_time(folder / "flash-qzB.uuu", untouched - std::chrono::hours(1));
    ASSERT_TRUE(extractUuuScripts());
    EXPECT_EQ(readText(folder / "flash-all.uuu"), findBuiltinScript("flash-all.uuu")->content);
    EXPECT_EQ(readText(folder / "flash-rootfs.uuu"),
              findBuiltinScript("flash-rootfs.uuu")->content);
    EXPECT_EQ(fs::last_write_time(folder / "flash-qzB.uuu"), untouched - std::chrono::hours(1));
    // A path that doesn't exist and a path that is a folder must both give a plain false, not an
    // exception.
    EXPECT_FALSE(fileMatchesDigest(folder / "missing", scripts[0].digest));
    EXPECT_FALSE(fileMatchesDigest(folder, scripts[0].digest));
}

} // namespace
} // namespace qzrecover
