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
         "Mode: ImxSdp, ProcessorFamily: Some(NxpImx8), usb-path: 1:1a\n"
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

TEST_F(DiscoverDevice, ConsoleLevelsAndColour)
{
    bus.set({{1, 4, {1, 10}, kNxpVendorId, 0x0134}});
    // Without -v no INFO record is written; -v writes them; -vvvv only warnings again.
    EXPECT_EQ(run({"discover-device"}).out, "\nDetected a device in recovery mode, status: OK\n");
    const ProgramRun info = run({"-v", "discover-device"});
    EXPECT_NE(
        info.out.find(" INFO recovery_cli::recovery: discover-device command=\"discover-device\" "
                      "usb_id=\"imx8\" boot_mode=\"IPL\" status=\"OK\"\n"),
        std::string::npos)
        << info.out;
    EXPECT_EQ(run({"-vvvv", "discover-device"}).out,
              "\nDetected a device in recovery mode, status: OK\n");
    const ProgramRun debug = run({"-vv", "--usbpath", "1:1a", "discover-device"});
    EXPECT_NE(debug.out.find("DEBUG recovery_core::usb: Bus 001 Device 004: ID 1fc9:0134\n"),
              std::string::npos)
        << debug.out;
    EXPECT_NE(debug.out.find("DEBUG recovery_core::usb: Found USB device by enumeration "
                             "usb_vendor_id=\"8137\" usb_product_id=\"308\""),
              std::string::npos);
    EXPECT_NE(run({"-v", "discover-device"}, {{"NO_COLOR", ""}}).out.find("\x1b[32m INFO\x1b[0m"),
              std::string::npos);
    EXPECT_EQ(run({"-v", "discover-device"}, {{"NO_COLOR", "1"}}).out.find('\x1b'),
              std::string::npos);
}

} // namespace
} // namespace qzrecover
