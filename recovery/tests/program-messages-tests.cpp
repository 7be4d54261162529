// What a person reads at the end of a run that failed: one sentence that says what failed
// and what to do, never the name of an error's variant; and what the command line and the
// verbosity count make of the console.

#include "program-fixture.h"

#include <regex>
#include <unistd.h>

namespace qzrecover {
namespace {

namespace fs = std::filesystem;

// Every variant name of the five error types, and the system error's diagnostic form. The
// word "Download" opens the human text of a download's failure, which the trace records
// carry, and is no variant's name there.
const std::regex kVariantName(
    R"(\b(NoDeviceInRecovery|MultipleDevicesInRecovery|DeadCode|BinaryDoesNotExist|SudoExitError|)"
    R"(BucketVersionNotFound|Io|Download(?! module error)|Flash|FlashArg|USBError|Http|Stream|Destination|)"
    R"(ErrorParsingMarker|Other|Message|UnExpectedDeviceMode|NoDevice|UUUFailure|)"
    R"(DeviceNotRestarted|IO|CommandNotSupported|NoObject|Json|Conversion|USBTreeSyntax|Fmt|)"
    R"(Regex)\b|Os \{)");

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

using Messages = ProgramTest;

TEST_F(Messages, EachFailureEndsWithASentenceForAPerson)
{
    struct Row
    {
        const char *name;
        std::vector<ScriptedDevice> devices;
        std::vector<std::string> arguments;
        // Written below the test's home before the run ("served/" is what the service
        // serves, "uuu/" steers the flashing program's stand-in), and undone after it.
        std::vector<std::pair<std::string, std::string>> files;
        std::string err; // all of standard error: what a person reads last
        int status;
        std::string outEnds = {}; // standard output ends so
        std::string outHolds = {};
        std::string outLacks = {};
    };
    const ScriptedDevice tablet {1, 4, {1, 10}, kMakerVendorId, 0x0150};
    const ScriptedDevice other {1, 5, {2}, kNxpVendorId, 0x0134};
    const ScriptedDevice running {1, 6, {3}, 0x04B3, 0x4010};
    const std::pair<std::string, std::string> restarts {
        "uuu/after-reset.json", usbListJson({{1, 4, {1, 10}, 0x04B3, 0x4010}})};
    const auto faulty = [this](const char *suffix, const char *how) {
        return std::pair<std::string, std::string> {
            "served/" + devicePath("tablet3", suffix) + ".fault", std::string(how) + "\n"};
    };
    const std::string image = "corvantine-production-image-3.1.0.5-tablet3-public";
    const std::string noDevice = "Error: No device in recovery mode detected, connect with "
                                 "usb-cable and push power button to enter recovery mode\n";
    const std::string network = ". Check the network connection and run the command again.\n";
    const std::string later = " instead of sending it. Try again later.\n";
    const std::string reconnect
        = ". Reconnect the tablet in recovery mode and run the command again.\n";
    const std::vector<Row> rows = {
        {"no device", {}, {"restore"}, {}, noDevice, 1},
        {"a device running its system", {running}, {"restore"}, {}, noDevice, 1},
        {"two devices in recovery",
         {other, tablet},
         {"restore"},
         {},
         "Error: Multiple devices in recovery mode detected, use usbpath argument to "
         "differentiate or disconnect!\n",
         1,
         "ERROR recovery_cli::recovery: Multiple devices in recovery mode detected, use usbpath "
         "argument to differentiate or disconnect!\n"},
        {"discover-device finds none",
         {},
         {"discover-device"},
         {},
         noDevice,
         1,
         "\nNo device detected, connect with usb-cable and push power button to enter recovery "
         "mode, status: FAIL\n"},
        {"a body shorter than announced",
         {tablet},
         {"restore"},
         {faulty(".ext4.verity.gz", "cut 5000")},
         "Error: The download of " + image + ".ext4.verity.gz broke off after 4.88 KiB of 195 KiB"
             + network,
         1},
        {"a body that stops coming",
         {tablet},
         {"reset"},
         {faulty(".wic.zst", "stall 70000")},
         "Error: The download of " + image + ".wic.zst stopped after 68.4 KiB of 195 KiB" + network,
         1},
        {"a body without a length",
         {tablet},
         {"reset"},
         {faulty(".wic.zst", "chunked")},
         "Error: The artifact service sent " + image
             + ".wic.zst without announcing its size, so it was not downloaded. Try again "
               "later.\n",
         1},
        {"a server error",
         {tablet},
         {"restore"},
         {faulty(".ext4.verity.gz", "status 500")},
         "Error: The artifact service answered HTTP status 500 for " + image + ".ext4.verity.gz"
             + later,
         1},
        {"a redirect",
         {tablet},
         {"restore"},
         {faulty("-imx-boot", "status 302")},
         "Error: The artifact service answered HTTP status 302 for " + image + "-imx-boot" + later,
         1},
        {"no flashing program to download",
         {tablet},
         {"restore"},
         {{"served/host/0.1.0/x86_64-unknown-linux-gnu-public/bin/uuu.fault", "status 404\n"}},
         "Error: The artifact service answered HTTP status 404 for uuu" + later,
         1},
        {"a device release that climbs folders",
         {tablet},
         {"restore"},
         {{"served/device/release-latest", "../../host\n"}},
         "Error: The artifact service's device/release-latest reads \"../../host\", which is not "
         "a release number. Try again later.\n",
         1},
        {"a host release that is no version",
         {},
         {"check-version"},
         {{"served/host/release-latest", "v0.1.0\n"}},
         "Error: The artifact service's host/release-latest reads \"v0.1.0\", which is not a "
         "release number. Try again later.\n",
         1},
        {"no host release",
         {},
         {"check-version"},
         {{"served/host/release-latest.fault", "status 404\n"}},
         "Error: The artifact service answered HTTP status 404 for host/release-latest" + later,
         1},
        {"a flashing step fails",
         {tablet},
         {"--delay", "1", "restore"},
         {restarts, {"uuu/codes", "4 1\n"}},
         "Error: The flashing program failed with exit code 1 (see the lines above)" + reconnect,
         1},
        {"the flashing program stops writing",
         {tablet},
         {"--delay", "1", "restore"},
         {restarts, {"uuu/codes", "2 stall\n"}},
         "Error: The flashing program wrote nothing for 2 s and was stopped" + reconnect,
         1},
        {"the flashing program cannot start",
         {tablet},
         {"--uuu", "<home>", "--delay", "1", "restore"},
         {restarts},
         "Error: Could not start the flashing program <home>: Permission denied. Check that it "
         "is a program you may run, then run the command again.\n",
         1},
        {"the tablet does not come back",
         {tablet},
         {"--delay", "1", "restore"},
         {{"uuu/after-reset.json", usbListJson({})}},
         "Error: The tablet did not come back after the restore. Restart it with its power "
         "button; if it does not start, run the command again.\n",
         1,
         ".\n"},
        {"no folder for the artifacts",
         {},
         {"artifacts"},
         {{"tmp/Corvantine-<uid>", "x"}, {"data", "x"}},
         "Error: No writable paths to store artifacts in: make <home>/tmp/Corvantine-<uid>/data "
         "or <home>/data a folder of your own that other users cannot open, then run the "
         "command again.\n",
         1},
        {"a missing block map is no failure",
         {tablet},
         {"--delay", "1", "reset"},
         {restarts, faulty(".wic.bmap", "status 404")},
         "",
         0,
         {},
         "\nbmap-download, Err(The artifact service answered HTTP status 404 for " + image
             + ".wic.bmap" + " instead of sending it. Try again later.)\n"},
        {"a subcommand it does not know",
         {},
         {"frobnicate"},
         {},
         "error: unrecognized subcommand 'frobnicate'\nRun with --help for more information.\n",
         2},
        {"an option it does not know, and no subcommand",
         {},
         {"--frobnicate"},
         {},
         "The following argument was not expected: --frobnicate\nRun with --help for more "
         "information.\n",
         2},
        {"a subcommand after the end of the options",
         {},
         {"--uuu", "uuu", "restore"},
         {},
         "The following argument was not expected: restore\nRun with --help for more "
         "information.\n",
         2},
        {"-vvv writes trace records", {}, {"-vvv", "check-version"}, {}, "", 0, {}, " TRACE "},
        {"-vv writes none", {}, {"-vv", "check-version"}, {}, "", 0, {}, " DEBUG ", " TRACE "},
    };
    const std::string uid = std::to_string(::geteuid());
    const auto expand = [&](const std::string &text) {
        return replaced(replaced(text, "<home>", home.path().string()), "<uid>", uid);
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(home / "uuu");
        fs::create_directories(home / "uuu");
        fs::remove_all(artifactsDirectory().parent_path());
        bus.set(row.devices);
        std::vector<std::pair<fs::path, std::optional<std::string>>> undo;
        for (const auto &[relative, content] : row.files) {
            const fs::path file = home / expand(relative);
            undo.emplace_back(file,
                              fs::exists(file) ? std::optional(readText(file)) : std::nullopt);
            home.write(expand(relative), content);
        }
        std::vector<std::string> arguments;
        for (const std::string &argument : row.arguments)
            arguments.push_back(expand(argument));
        const ProgramRun result = run(arguments);
        for (const auto &[file, content] : undo) {
            if (content)
                home.write(fs::relative(file, home.path()).string(), *content);
            else
                fs::remove(file);
        }

        EXPECT_EQ(result.status, row.status) << result.out;
        EXPECT_EQ(result.err, expand(row.err)) << result.out;
        if (!row.outEnds.empty()) {
            EXPECT_TRUE(result.out.ends_with(row.outEnds)) << result.out;
        }
        if (!row.outHolds.empty()) {
            EXPECT_NE(result.out.find(row.outHolds), std::string::npos) << result.out;
        }
        if (!row.outLacks.empty()) {
            EXPECT_EQ(result.out.find(row.outLacks), std::string::npos) << result.out;
        }
        // The device listing names modes and families; nothing else shows a variant's name.
        std::smatch found;
        EXPECT_FALSE(std::regex_search(result.err, found, kVariantName)) << found.str();
        for (const std::string &line : result.lines()) {
            if (!line.starts_with("Mode: ")) {
                EXPECT_FALSE(std::regex_search(line, found, kVariantName)) << line;
            }
        }
    }
}

} // namespace
} // namespace qzrecover
