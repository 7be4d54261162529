// "discover-device" of the whole program: its one counted record, its lines and statuses.

#include "program-fixture.h"

#include "recovery/core/usb.h"

namespace qzrecover {
namespace {

std::string afterTimestamp(const std::string &line)
{
    // {"timestamp":"2025-03-07T14:05:09.042117Z", is 43 characters.
    return line.substr(43);
}

using DiscoverDevice = ProgramTest;

TEST_F(DiscoverDevice, NoneOneAndTwoDevices)
{
    struct Row
    {
        const char *name;
        std::vector<ScriptedDevice> devices;
        std::vector<std::string> arguments;
        int status;
        std::string record; // after the timestamp
        std::string printed; // the plain lines
        const char *error;
    };
    const ScriptedDevice imx8 {1, 4, {1, 10}, kNxpVendorId, 0x0134};
    const ScriptedDevice family5 {2, 7, {3}, kMakerVendorId, 0x0150};
    const ScriptedDevice running {10, 5, {2, 3}, 0x04B3, 0x4010};
    const std::vector<Row> rows = {
        {"none",
         {},
         {},
         1,
         R"("level":"INFO","fields":{"message":"discover-device: no devices detected, connect and enter recovery mode","command":"discover-device","status":"FAIL"},"target":"recovery_cli::recovery"})",
         "\nNo device detected, connect with usb-cable and push power button to enter recovery "
         "mode, status: FAIL\n",
         "Error: No device in recovery mode detected, connect with usb-cable and push power button "
         "to enter recovery mode\n"},
        {"one in recovery",
         {imx8},
         {},
         0,
         R"("level":"INFO","fields":{"message":"discover-device","command":"discover-device","usb_id":"imx8","boot_mode":"IPL","status":"OK"},"target":"recovery_cli::recovery"})",
         "\nDetected a device in recovery mode, status: OK\n",
         ""},
        {"one of the imx93 family",
         {family5},
         {},
         0,
         R"("level":"INFO","fields":{"message":"discover-device","command":"discover-device","usb_id":"imx93","boot_mode":"IPL","status":"OK"},"target":"recovery_cli::recovery"})",
         "\nDetected a device in recovery mode, status: OK\n",
         ""},
        {"one running its system",
         {running},
         {},
         1,
         R"("level":"INFO","fields":{"message":"discover-device","command":"discover-device","usb_id":"UNKNOWN","boot_mode":"UNKNOWN","status":"FAIL"},"target":"recovery_cli::recovery"})",
         "\nNo device in recovery mode detected, status: FAIL\n",
         "Error: No device in recovery mode detected, connect with usb-cable and push power button "
         "to enter recovery mode\n"},
        {"two, one of them running",
         {imx8, running},
         {},
         1,
         R"("level":"INFO","fields":{"message":"discover-device: multiple devices detected, specify which device to recover by passing --usbpath <USBPATH> or disconnect the other devices","command":"discover-device","status":"FAIL"},"target":"recovery_cli::recovery"})",
         "Mode: ImxSdp, ProcessorFamily: NxpImx8, usb-path: 1:1a\n"
         "Mode: Linux, ProcessorFamily: None, usb-path: 16:23\n"
         "\n\tMultiple devices detected, specify which device to recover by passing --usbpath "
         "<USBPATH> or disconnect other devices, status: FAIL\n",
         "Error: Multiple devices in recovery mode detected, use usbpath argument to "
         "differentiate or disconnect!\n"},
        {"two, one chosen by path",
         {imx8, family5},
         {"--usbpath", "2:3"},
         0,
         R"("level":"INFO","fields":{"message":"discover-device","command":"discover-device","usb_id":"imx93","boot_mode":"IPL","status":"OK"},"target":"recovery_cli::recovery"})",
         "\nDetected a device in recovery mode, status: OK\n",
         ""},
        {"nothing on the path",
         {imx8},
         {"--usbpath", "1:1"},
         1,
         R"("level":"INFO","fields":{"message":"discover-device","command":"discover-device","usb_id":"UNKNOWN","boot_mode":"UNKNOWN","status":"FAIL"},"target":"recovery_cli::recovery"})",
         "Waiting\n\nNo device in recovery mode detected, status: FAIL\n",
         "Error: No device in recovery mode detected, connect with usb-cable and push power button "
         "to enter recovery mode\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        bus.set(row.devices);
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.begin(), "--trace-json");
        arguments.push_back("discover-device");
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.err, row.error);
        // Exactly one record carries the command, as the desktop program counts them.
        std::vector<std::string> records;
        for (const std::string &line : result.jsonLines()) {
            if (line.find(R"("command":"discover-device")") != std::string::npos)
                records.push_back(line);
        }
        ASSERT_EQ(records.size(), 1u) << result.out;
        EXPECT_EQ(afterTimestamp(records[0]), row.record);
        std::string printed;
        for (const std::string &line : result.lines()) {
            if (line.rfind("{\"timestamp\"", 0) != 0)
                printed += line + "\n";
        }
        EXPECT_EQ(printed, row.printed);
    }
}

// What a person sees on the console for each -v count and with or without a terminal: the
// levels the help names, never fewer records for more v's, and colour only on a terminal
// and never with NO_COLOR set.
TEST_F(DiscoverDevice, ConsoleLevelsAndColour)
{
    bus.set({{1, 4, {1, 10}, kNxpVendorId, 0x0134}});
    const std::string verdict = "\nDetected a device in recovery mode, status: OK\n";
    const std::string infoRecord = " INFO recovery_cli::recovery: discover-device "
                                   "command=\"discover-device\" usb_id=\"imx8\" "
                                   "boot_mode=\"IPL\" status=\"OK\"";
    const std::string deviceRecord = "DEBUG recovery_core::usb: Bus 001 Device 004: ID 1fc9:0134";
    const std::string found = "DEBUG recovery_core::usb: Found USB device by enumeration "
                              "usb_vendor_id=\"8137\" usb_product_id=\"308\"";
    const std::string greenInfo = "\x1b[32m INFO\x1b[0m";
    struct Row
    {
        const char *name;
        std::vector<std::string> arguments;
        RunSetting setting;
        std::map<std::string, std::string> environment = {};
        std::vector<std::string> holds = {};
        std::vector<std::string> lacks = {};
        std::string out = "-"; // all of standard output, when not "-"
    };
    const std::vector<std::string> withPath = {"--usbpath", "1:1a"};
    const auto verbose = [&](const char *v, const char *command = "discover-device") {
        std::vector<std::string> arguments = {v};
        if (std::string_view(command) == "discover-device")
            arguments.insert(arguments.end(), withPath.begin(), withPath.end());
        arguments.push_back(command);
        return arguments;
    };
    const std::vector<Row> rows = {
        // The levels: no -v only warnings, -v info, -vv debug, -vvv trace, and more v's
        // stay at trace.
        {"no -v", {"discover-device"}, {}, {}, {}, {}, verdict},
        {"-v", verbose("-v"), {}, {}, {infoRecord}, {deviceRecord, "TRACE "}},
        {"-vv", verbose("-vv"), {}, {}, {infoRecord, deviceRecord, found}, {" TRACE "}},
        {"-vvv", verbose("-vvv", "check-version"), {}, {}, {" TRACE "}},
        {"-vvvv", verbose("-vvvv"), {}, {}, {infoRecord, deviceRecord, found}},
        {"-vvvv, trace records", verbose("-vvvv", "check-version"), {}, {}, {" TRACE "}},
        {"-v eight times", verbose("-vvvvvvvv", "check-version"), {}, {}, {" TRACE ", " DEBUG "}},
        // The help says what the counts do.
        {"--help", {"--help"}, {}, {}, {"Be more verbose. (-v=INFO -vv=DEBUG -vvv=TRACE)"}},
        // Colour: never into a pipe (which these runs write to unless on a terminal).
        {"a pipe, NO_COLOR unset",
         verbose("-v"),
         {false, {"NO_COLOR"}},
         {},
         {infoRecord},
         {"\x1b"}},
        {"a pipe, NO_COLOR empty",
         verbose("-v"),
         {false, {}},
         {{"NO_COLOR", ""}},
         {infoRecord},
         {"\x1b"}},
        {"a terminal, NO_COLOR unset", verbose("-v"), {true, {"NO_COLOR"}}, {}, {greenInfo}},
        {"a terminal, NO_COLOR empty", verbose("-v"), {true, {}}, {{"NO_COLOR", ""}}, {greenInfo}},
        {"a terminal, NO_COLOR set",
         verbose("-v"),
         {true, {}},
         {{"NO_COLOR", "1"}},
         {"INFO recovery_cli::recovery"},
         {"\x1b"}},
        {"a terminal, JSON lines",
         {"--trace-json", "discover-device"},
         {true, {"NO_COLOR"}},
         {},
         {R"("level":"INFO")"},
         {"\x1b"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun result = run(row.arguments, row.environment, row.setting);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        if (row.out != "-") {
            EXPECT_EQ(result.out, row.out);
        }
        for (const std::string &text : row.holds)
            EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
        for (const std::string &text : row.lacks)
            EXPECT_EQ(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

// A USB layer that fails is said as every failed command is: "Error: ", what failed with the
// USB error's name, and what to do about it; exit status 1, not an internal failure.
TEST_F(DiscoverDevice, AFailingUsbLayerIsSaidWithWhatToDo)
{
    struct Row
    {
        const char *name;
        std::string bus;
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string access
        = "This user may not read the USB devices: run the command as a user who may, or add a "
          "udev rule that gives you the tablet's USB devices, then reconnect the tablet and run "
          "the command again.\n";
    const std::vector<Row> rows = {
        {"the list, no access",
         R"({"listError": -3})",
         {"discover-device"},
         "Error: Could not read the USB devices (device list: Access). " + access},
        {"the list, no access, while restoring",
         R"({"listError": -3})",
         {"--delay", "1", "restore"},
         "Error: Could not read the USB devices (device list: Access). " + access},
        {"a descriptor, device gone",
         R"([{"bus": 1, "ports": [1], "vendor": 8137, "product": 308, "descriptorError": -4}])",
         {"--trace-json", "discover-device"},
         "Error: Could not read the USB devices (device descriptor: NoDevice). A device went "
         "away while it was read: reconnect the tablet and run the command again.\n"},
        {"the ports, busy",
         R"([{"bus": 1, "ports": [1], "vendor": 8137, "product": 308, "portError": -6}])",
         {"--usbpath", "1:1", "discover-device"},
         "Error: Could not read the USB devices (port numbers: Busy). Another program is using "
         "the USB devices: close it, reconnect the tablet and run the command again.\n"},
        {"the list, an input/output error",
         R"({"listError": -1})",
         {"discover-device"},
         "Error: Could not read the USB devices (device list: Io). Reconnect the tablet, or try "
         "another USB port or cable, and run the command again.\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        bus.setRaw(row.bus);
        const ProgramRun result = run(row.arguments);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_EQ(result.err, row.err) << result.out;
    }
}

} // namespace
} // namespace qzrecover
