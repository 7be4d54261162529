// "restore" and "reset" of the whole program against the stand-ins, to the tablet's restart
// or to the failure that ends them.

#include "program-fixture.h"

#include "recovery/core/usb.h"

#include <algorithm>
#include <regex>

namespace qzrecover {
namespace {

namespace fs = std::filesystem;

struct Counted
{
    std::string task;
    std::string progress;
    std::string status;
};

// The records the desktop program counts: those whose "command" is the subcommand.
std::vector<Counted> countedRecords(const ProgramRun &result, const std::string &command)
{
    std::vector<Counted> counted;
    const std::regex task(R"re("task":"([^"]*)")re");
    const std::regex progress(R"re("progress":([0-9.]+))re");
    const std::regex status(R"re("status":"([^"]*)")re");
    for (const std::string &line : result.jsonLines()) {
        if (line.find("\"command\":\"" + command + "\"") == std::string::npos)
            continue;
        std::smatch m;
        Counted record;
        if (std::regex_search(line, m, task))
            record.task = m[1];
        if (std::regex_search(line, m, progress))
            record.progress = m[1];
        if (std::regex_search(line, m, status))
            record.status = m[1];
        counted.push_back(record);
    }
    return counted;
}

// A process that has ended but was not yet reaped by whoever adopted it counts as ended.
bool processRuns(int pid)
{
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

using Recovery = ProgramTest;

TEST_F(Recovery, EachFamilyToTheRestart)
{
    struct Row
    {
        const char *name;
        ScriptedDevice device;
        const char *command;
        const char *product;
        std::vector<Counted> records;
        std::vector<std::string> firstArguments; // of each flashing-program run
    };
    const ScriptedDevice imx8 {1, 4, {1, 10}, kNxpVendorId, 0x0134};
    const ScriptedDevice imx93 {1, 4, {1, 10}, kNxpVendorId, 0x014E};
    const ScriptedDevice family4 {1, 4, {1, 10}, kMakerVendorId, 0x0140};
    const ScriptedDevice family5 {1, 4, {1, 10}, kMakerVendorId, 0x0150};
    const std::vector<Counted> sevenRestore = {{"SDPSBoot", "14.285714285714286", "PENDING"},
                                               {"FBWriteUBootA", "28.571428571428573", "PENDING"},
                                               {"FBWriteUBootB", "42.857142857142854", "PENDING"},
                                               {"FBFlashRootfsA", "57.142857142857146", "PENDING"},
                                               {"FBFlashRootfsB", "71.42857142857143", "PENDING"},
                                               {"FBLockUnlock", "85.71428571428571", "PENDING"},
                                               {"FBReset", "100.0", "PENDING"},
                                               {"", "100.0", "OK"}};
    const std::vector<Counted> sevenReset = {{"SDPSBoot", "14.285714285714286", "PENDING"},
                                             {"FBWriteUBootA", "28.571428571428573", "PENDING"},
                                             {"FBWriteUBootB", "42.857142857142854", "PENDING"},
                                             {"FBFlashAllCha", "57.142857142857146", "PENDING"},
                                             {"FBLockUnlock", "85.71428571428571", "PENDING"},
                                             {"FBReset", "100.0", "PENDING"},
                                             {"", "100.0", "OK"}};
    const std::vector<std::string> imx93RestoreRuns
        = {"SDPS:", "-b", "-b", "-dm", "-dm", "FB:", "FB:"};
    const std::vector<std::string> imx93ResetRuns = {"SDPS:", "-b", "-b", "-bmap", "FB:", "FB:"};
    const std::vector<Row> rows = {
        {"restore imx8",
         imx8,
         "restore",
         "tablet1",
         {{"SDPBoot", "11.11111111111111", "PENDING"},
          {"SDPVWRite", "22.22222222222222", "PENDING"},
          {"SDPVJump", "33.333333333333336", "PENDING"},
          {"FBWriteUBootA", "44.44444444444444", "PENDING"},
          {"FBWriteUBootB", "55.55555555555556", "PENDING"},
          {"FBFlashRootfsA", "66.66666666666667", "PENDING"},
          {"FBFlashRootfsB", "77.77777777777777", "PENDING"},
          {"FBLockUnlock", "88.88888888888889", "PENDING"},
          {"FBReset", "100.0", "PENDING"},
          {"", "100.0", "OK"}},
         {"SDP:", "SDPV:", "SDPV:", "-b", "-b", "-dm", "-dm", "FB:", "FB:"}},
        {"reset imx8",
         imx8,
         "reset",
         "tablet1",
         {{"SDPBoot", "11.11111111111111", "PENDING"},
          {"SDPVWRite", "22.22222222222222", "PENDING"},
          {"SDPVJump", "33.333333333333336", "PENDING"},
          {"FBWriteUBootA", "44.44444444444444", "PENDING"},
          {"FBWriteUBootB", "55.55555555555556", "PENDING"},
          {"FBFlashAll", "66.66666666666667", "PENDING"},
          {"FBLockUnlock", "88.88888888888889", "PENDING"},
          {"FBReset", "100.0", "PENDING"},
          {"", "100.0", "OK"}},
         {"SDP:", "SDPV:", "SDPV:", "-b", "-b", "-bmap", "FB:", "FB:"}},
        {"restore imx93", imx93, "restore", "tablet3", sevenRestore, imx93RestoreRuns},
        {"reset imx93", imx93, "reset", "tablet3", sevenReset, imx93ResetRuns},
        {"restore family 4", family4, "restore", "tablet2", sevenRestore, imx93RestoreRuns},
        {"reset family 4", family4, "reset", "tablet2", sevenReset, imx93ResetRuns},
        {"restore family 5", family5, "restore", "tablet3", sevenRestore, imx93RestoreRuns},
        {"reset family 5", family5, "reset", "tablet3", sevenReset, imx93ResetRuns},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(home / "uuu");
        fs::create_directories(home / "uuu");
        bus.set({row.device});
        afterReset({{1, 4, {1, 10}, 0x04B3, 0x4010}});
        const ProgramRun result = run({"--trace-json", "--delay", "1", row.command});
        ASSERT_EQ(result.status, 0) << result.err << result.out;
        EXPECT_EQ(result.err, "");
        const std::vector<Counted> records = countedRecords(result, row.command);
        ASSERT_EQ(records.size(), row.records.size()) << result.out;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].task, row.records[i].task) << "record " << i;
            EXPECT_EQ(records[i].progress, row.records[i].progress) << "record " << i;
            EXPECT_EQ(records[i].status, row.records[i].status) << "record " << i;
        }
        EXPECT_NE(result.out.find(
                      ".\n\nDevice has restarted, it seems like the recovery was successful!\n"),
                  std::string::npos);
        const std::string last = result.jsonLines().back();
        EXPECT_NE(last.find(std::string(R"("fields":{"message":")") + row.command
                            + R"(","command":")" + row.command
                            + R"(","progress":100.0,"status":"OK","uuu_usbpath":"1:1a"})"),
                  std::string::npos)
            << last;

        // Each run of the downloaded stand-in got "-m", the path and its step's arguments.
        const auto calls = uuuCalls();
        ASSERT_EQ(calls.size(), row.firstArguments.size());
        const fs::path artifacts = artifactsDirectory();
        const std::string system
            = (artifacts
               / ("corvantine-production-image-3.1.0.5-" + std::string(row.product) + "-public"
                  + (std::string(row.command) == "restore" ? ".ext4.verity.gz" : ".wic.zst")))
                  .string();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            ASSERT_GE(calls[i].size(), 3u);
            EXPECT_EQ(calls[i][0], "-m");
            EXPECT_EQ(calls[i][1], "1:1a");
            EXPECT_EQ(calls[i][2], row.firstArguments[i]) << "run " << i;
            for (const std::string &argument : calls[i]) {
                if (argument.ends_with("/*")) {
                    EXPECT_EQ(argument, system + "/*");
                }
            }
        }
        EXPECT_EQ(
            readText(system),
            imageContent(row.product,
                         std::string(row.command) == "restore" ? ".ext4.verity.gz" : ".wic.zst"));
        // The relayed output of the stand-in, cleaned, and its standard error as it was.
        EXPECT_NE(result.out.find("\nuuu.stdout: 45%\n"), std::string::npos);
        EXPECT_NE(result.out.find("\nuuu.stdout: step1\n"), std::string::npos);
        EXPECT_NE(result.out.find("\nuuu.stderr: a note on standard error\n"), std::string::npos);
        EXPECT_NE(result.out.find("\nuuu.stderr: \n"), std::string::npos);
        EXPECT_NE(result.out.find("\nuuu.stdout: done\n"), std::string::npos);
        EXPECT_NE(result.out.find("Command completed in "), std::string::npos);
        EXPECT_NE(result.out.find("Downloaded: 195 KiB to " + system + " in "), std::string::npos);
    }
}

TEST_F(Recovery, AFailingStepEndsTheRun)
{
    bus.set({{1, 4, {1, 10}, kNxpVendorId, 0x014E}});
    afterReset({{1, 4, {1, 10}, 0x04B3, 0x4010}});
    uuuExitCodes("4 1\n");
    const ProgramRun result = run({"--trace-json", "--delay", "1", "restore"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: The flashing program failed with exit code 1 (see the lines "
              "above). Reconnect the tablet in recovery mode and run the command "
              "again.\n");
    EXPECT_EQ(uuuCalls().size(), 4u);
    EXPECT_EQ(countedRecords(result, "restore").size(), 3u);
    EXPECT_NE(
        result.out.find(
            R"("level":"ERROR","fields":{"message":"uuu call failed for [\"-m\", \"1:1a\", \"-dm\", \"-b\")"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(R"(\"root_a\")"), std::string::npos);
    EXPECT_EQ(result.out.find("Device has restarted"), std::string::npos);
    EXPECT_EQ(result.out.find(R"("status":"FAIL")"), std::string::npos);
}

TEST_F(Recovery, TheSecondBootPartitionMayFail)
{
    bus.set({{1, 4, {1, 10}, kNxpVendorId, 0x014E}});
    afterReset({{1, 4, {1, 10}, 0x04B3, 0x4010}});
    uuuExitCodes("3 1\n");
    const ProgramRun result = run({"--trace-json", "--delay", "1", "restore"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(uuuCalls().size(), 7u);
    EXPECT_NE(result.out.find(R"("level":"INFO","fields":{"message":"uuu call failed for [)"),
              std::string::npos);
    EXPECT_NE(
        result.out.find(R"(\"bootloader_b\"] with code: 1"},"target":"recovery_cli::flash"})"),
        std::string::npos);
    EXPECT_EQ(countedRecords(result, "restore").size(), 8u);
}

TEST_F(Recovery, ADeviceThatNeverComesBack)
{
    bus.set({{1, 4, {1, 10}, kNxpVendorId, 0x014E}});
    // The tablet leaves the bus at its restart and never shows up again.
    afterReset({});
    const ProgramRun result = run({"--delay", "1", "restore"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: The tablet did not come back after the restore. Restart it with "
              "its power button; if it does not start, run the command again.\n");
    // 55 ticks, a detection after 1, 3, 6, ... 55 of them, and the closing dot.
    const std::size_t lastStep = result.out.rfind("[uuu -m 1:1a FB: acmd reset]");
    ASSERT_NE(lastStep, std::string::npos) << result.out;
    const std::string tail = result.out.substr(lastStep);
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '.'), 56);
    std::size_t waiting = 0;
    for (std::size_t at = tail.find("Waiting\n"); at != std::string::npos;
         at = tail.find("Waiting\n", at + 1))
        ++waiting;
    EXPECT_EQ(waiting, 10u);
    EXPECT_TRUE(tail.ends_with(".\n"));
    // Without -v the flashing program's standard output is not relayed; its standard error is.
    EXPECT_EQ(result.out.find("uuu.stdout: "), std::string::npos);
    EXPECT_NE(result.out.find("\nuuu.stderr: a note on standard error\nuuu.stderr: \n"),
              std::string::npos);
}

TEST_F(Recovery, AWatchWithoutAnExitFailsAndStopsTheProgram)
{
    struct Row
    {
        const char *name;
        const char *behaviour;
        const char *error;
    };
    const std::vector<Row> rows = {
        {"stalled", "stall", "Error: The flashing program wrote nothing for 2 s and was stopped."},
        {"output that is not text", "badtext",
         "Error: The flashing program wrote output that is not text and was stopped."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(home / "uuu");
        fs::create_directories(home / "uuu");
        bus.set({{1, 4, {1, 10}, kNxpVendorId, 0x014E}});
        afterReset({{1, 4, {1, 10}, 0x04B3, 0x4010}});
        uuuExitCodes(std::string("2 ") + row.behaviour + "\n");
        const ProgramRun result = run({"--delay", "1", "restore"});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with(row.error)) << result.err;
        // No further step started, and the program that was left running has been ended.
        EXPECT_EQ(uuuCalls().size(), 2u);
        EXPECT_FALSE(processRuns(std::stoi(readText(home / "uuu" / "pid"))));
        // The first step's timing line, and none for the step that was stopped.
        EXPECT_NE(result.out.find("[uuu -m 1:1a SDPS: boot"), std::string::npos);
        EXPECT_EQ(result.out.find("[uuu -m 1:1a -b"), std::string::npos);
    }
}

TEST_F(Recovery, TheArtifactServiceFails)
{
    struct Row
    {
        const char *name;
        const char *command;
        const char *suffix;
        const char *fault;
        int status;
        const char *error; // "" for success
    };
    const std::vector<Row> rows = {
        {"missing boot image", "restore", "-imx-boot", "status 404", 1,
         "Error: The artifact service answered HTTP status 404 for "
         "corvantine-production-image-3.1.0.5-tablet3-public-imx-boot instead of sending it. Try "
         "again later.\n"},
        {"server error for the system image", "restore", ".ext4.verity.gz", "status 500", 1,
         "Error: The artifact service answered HTTP status 500 for "
         "corvantine-production-image-3.1.0.5-tablet3-public.ext4.verity.gz instead of sending "
         "it. Try again later.\n"},
        {"cut download", "restore", ".ext4.verity.gz", "cut 5000", 1,
         "Error: The download of corvantine-production-image-3.1.0.5-tablet3-public.ext4.verity.gz "
         "broke off after 4.88 KiB of 195 KiB. Check the network connection and run the command "
         "again.\n"},
        {"stalled download", "reset", ".wic.zst", "stall 70000", 1,
         "Error: The download of corvantine-production-image-3.1.0.5-tablet3-public.wic.zst "
         "stopped after 68.4 KiB of 195 KiB. Check the network connection and run the command "
         "again.\n"},
        {"no announced length", "reset", ".wic.zst", "chunked", 1,
         "Error: The artifact service sent "
         "corvantine-production-image-3.1.0.5-tablet3-public.wic.zst "
         "without announcing its size, so it was not downloaded. Try again later.\n"},
        {"block map without a length", "reset", ".wic.bmap", "chunked", 0, ""},
        {"missing block map", "reset", ".wic.bmap", "status 404", 0, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(home / "uuu");
        fs::create_directories(home / "uuu");
        fs::remove_all(artifactsDirectory());
        bus.set({{1, 4, {1, 10}, kMakerVendorId, 0x0150}});
        afterReset({{1, 4, {1, 10}, 0x04B3, 0x4010}});
        fault("tablet3", row.suffix, row.fault);
        const ProgramRun result = run({"--trace-json", "--delay", "1", row.command});
        fs::remove(home / ("served/" + devicePath("tablet3", row.suffix) + ".fault"));
        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_EQ(result.err, row.error);
        const fs::path local = artifactsDirectory()
            / ("corvantine-production-image-3.1.0.5-tablet3-public" + std::string(row.suffix));
        if (row.status != 0) {
            // Nothing but a whole 200 answer of its length lands, and no flashing starts.
            EXPECT_FALSE(fs::exists(local));
            EXPECT_TRUE(uuuCalls().empty());
            EXPECT_NE(
                result.out.find(R"("level":"ERROR","fields":{"message":"Download module error"})"),
                std::string::npos);
            EXPECT_EQ(result.out.find("Downloaded: 195 KiB to " + local.string()),
                      std::string::npos);
            for (const auto &entry : fs::directory_iterator(artifactsDirectory()))
                EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos);
        } else {
            EXPECT_NE(result.out.find("bmap-download, Err("), std::string::npos) << result.out;
            EXPECT_FALSE(fs::exists(local));
        }
    }
}

TEST_F(Recovery, AReleaseThatIsNoVersionIsRefused)
{
    bus.set({{1, 4, {1, 10}, kMakerVendorId, 0x0150}});
    home.write("served/device/release-latest", "../../host\n");
    const ProgramRun result = run({"--delay", "1", "restore"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: The artifact service's device/release-latest reads \"../../host\", "
              "which is not a release number. Try again later.\n");
    EXPECT_TRUE(uuuCalls().empty());
}

TEST_F(Recovery, ANamedFlashingProgramAndTheBlockMapLine)
{
    bus.set({{1, 4, {1, 10}, kMakerVendorId, 0x0140}});
    afterReset({{1, 4, {1, 10}, 0x04B3, 0x4010}});
    const ProgramRun result = run({"--uuu", QZ_UUU_STANDIN, "-vv", "--delay", "1", "reset"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Will use uuu from override: " + std::string(QZ_UUU_STANDIN)),
              std::string::npos);
    EXPECT_FALSE(fs::exists(artifactsDirectory() / "uuu"));
    const std::string bmap
        = (artifactsDirectory() / "corvantine-production-image-3.1.0.5-tablet2-public.wic.bmap")
              .string();
    EXPECT_NE(result.out.find("bmap-download, Ok(\"" + bmap + "\")\n"), std::string::npos);
    EXPECT_NE(result.out.find(" INFO recovery_cli::flash: Lock-unlock action: lock-reset\n"),
              std::string::npos);
}

TEST_F(Recovery, NoDeviceOrSeveral)
{
    struct Row
    {
        const char *name;
        std::vector<ScriptedDevice> devices;
        const char *error;
        const char *lines;
    };
    const ScriptedDevice sdp1 {1, 4, {1}, kNxpVendorId, 0x0134};
    const ScriptedDevice sdp2 {1, 5, {2}, kMakerVendorId, 0x0150};
    const ScriptedDevice running {1, 6, {3}, 0x04B3, 0x4010};
    const std::vector<Row> rows = {
        {"none",
         {},
         "Error: No device in recovery mode detected, connect with usb-cable and push power button "
         "to enter recovery mode\n",
         ""},
        {"one running",
         {running},
         "Error: No device in recovery mode detected, connect with usb-cable and push power button "
         "to enter recovery mode\n",
         ""},
        {"two in recovery",
         {sdp1, sdp2},
         "Error: Multiple devices in recovery mode detected, use usbpath argument to "
         "differentiate or disconnect!\n",
         "Mode: ImxSdp, ProcessorFamily: NxpImx8, usb-path: 1:1\n"
         "Mode: ImxSdp, ProcessorFamily: Family5, usb-path: 1:2\n"},
        {"neither in recovery",
         {running, {1, 7, {4}, kMakerVendorId, 0x0142}},
         "Error: No device in recovery mode detected, connect with usb-cable and push power button "
         "to enter recovery mode\n",
         "Mode: Linux, ProcessorFamily: None, usb-path: 1:3\n"
         "Mode: UBootFB, ProcessorFamily: Family4, usb-path: 1:4\n"
         "Waiting\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        bus.set(row.devices);
        const ProgramRun result = run({"restore"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, row.error);
        EXPECT_NE(result.out.find(row.lines), std::string::npos) << result.out;
        EXPECT_TRUE(uuuCalls().empty());
    }
}

} // namespace
} // namespace qzrecover

namespace qzrecover {
namespace {

TEST_F(Recovery, ChoosingTheFlashingProgram)
{
    bus.set({{1, 4, {1, 10}, kMakerVendorId, 0x0150}});
    afterReset({{1, 4, {1, 10}, 0x04B3, 0x4010}});
    // A named program that does not exist: the service's is downloaded and run instead.
    const ProgramRun missing
        = run({"--uuu", (home / "nowhere").string(), "--delay", "1", "restore"});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_TRUE(fs::exists(artifactsDirectory() / "uuu"));
    // A folder passes as the program, and cannot be started.
    bus.set({{1, 4, {1, 10}, kMakerVendorId, 0x0150}});
    const ProgramRun folder = run({"--uuu", home.path().string(), "--delay", "1", "restore"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err,
              "Error: Could not start the flashing program " + home.path().string()
                  + ": Permission denied. Check that it is a program you may run, "
                    "then run the command again.\n");
}

TEST_F(Recovery, NoFlashingProgramToDownload)
{
    bus.set({{1, 4, {1, 10}, kMakerVendorId, 0x0150}});
    fs::remove(home / "served/host/0.1.0/x86_64-unknown-linux-gnu-public/bin/uuu");
    const std::vector<std::pair<const char *, const char *>> rows
        = {{"restore", "INFO"}, {"reset", "ERROR"}};
    for (const auto &[command, level] : rows) {
        SCOPED_TRACE(command);
        const ProgramRun result = run({"--trace-json", command});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Error: The artifact service answered HTTP status 404 for uuu instead of "
                  "sending it. Try again later.\n");
        EXPECT_NE(
            result.out.find(
                std::string("\"level\":\"") + level
                + R"(","fields":{"message":"No uuu in path error Download module error"},"target":"recovery_cli::recovery"})"),
            std::string::npos)
            << result.out;
        // The scripts are made ready all the same.
        EXPECT_TRUE(fs::exists(artifactsDirectory() / "uuu-scripts" / "flash-qzB.uuu"));
    }
}

} // namespace
} // namespace qzrecover
