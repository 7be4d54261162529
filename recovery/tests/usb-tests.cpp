// The USB paths, the device table and the two lookups over a scripted bus.

#include "recovery/core/usb.h"

#include "recovery-test-support.h"

#include <gtest/gtest.h>

#include <vector>

namespace qzrecover {
namespace {

TEST(UsbPaths, BusTextIsReadAsHexadecimal)
{
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"1", "1"},
        {"9", "9"},
        {"10", "16"},
        {"12", "18"},
        {"-a", "-10"},
        {"+F", "15"},
        {"usb1", "usb1"},
        {"+", "+"},
        {"", ""},
        {"-", "-"},
        {"7fffffffffffffff", "9223372036854775807"},
        {"-8000000000000000", "-9223372036854775808"},
        {"8000000000000000", "8000000000000000"},
    };
    for (const auto &[input, expected] : rows)
        EXPECT_EQ(normaliseBusText(input), expected) << "bus text " << input;
}

TEST(UsbPaths, PortChainsInLowerCaseHexadecimal)
{
    struct Row
    {
        const char *bus;
        std::vector<std::uint8_t> ports;
        const char *path;
    };
    const std::vector<Row> rows = {
        {"1", {1, 10}, "1:1a"},
        {"10", {2, 3}, "16:23"},
        {"1", {}, "1:"},
        {"2", {16, 255}, "2:10ff"},
        {"3", {1, 2, 3, 4, 5, 6, 7}, "3:1234567"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(formatUsbPath(row.bus, row.ports), row.path) << "bus " << row.bus;
}

TEST(UsbPaths, CommandLineRule)
{
    struct Row
    {
        const char *value;
        const char *stored; // nullptr: refused
    };
    const std::vector<Row> rows = {
        {"1:12", "1:12"},
        {"usb1:1a", "usb1:1a"},
        {"1:1A", "1:1a"},
        {"bus_2:fff", "bus_2:fff"},
        {"\xc3\xa9:1", "\xc3\xa9:1"},
        {"1:10", nullptr},
        {"1:12345678", nullptr},
        {"12", nullptr},
        {":1", nullptr},
        {"1:0", nullptr},
        {"1:", nullptr},
        {"a-b:1", nullptr},
        {"1:1 ", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        auto parsed = parseUsbPath(row.value);
        if (row.stored) {
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed.value(), row.stored);
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().kind, UsbPathError::Kind::USBTreeSyntax);
            // The refused value stands as written, not lower-cased.
            EXPECT_EQ(parsed.error().human(),
                      "USB tree input parameter " + std::string(row.value)
                          + ", does not conform to syntax, "
                            "<string>:[0-9a-fA-F]{1,7}");
        }
    }
}

TEST(UsbDevices, EveryKnownPairAndItsNeighbours)
{
    struct Row
    {
        std::uint16_t vendor;
        std::uint16_t product;
        int kind;
        std::optional<BootMode> mode;
        std::optional<Product> family;
    };
    using M = BootMode;
    using P = Product;
    const std::uint16_t maker = kMakerVendorId;
    const std::vector<Row> rows = {
        {0x04B3, 0x4010, 0, M::Linux, std::nullopt},
        {0x1FC9, 0x0151, 1, M::SplSdp, std::nullopt},
        {0x1FC9, 0x0152, 2, M::UBootFB, std::nullopt},
        {0x0525, 0xA4A5, 3, M::ImxSdp, P::GenericGadget},
        {0x1FC9, 0x0134, 4, M::ImxSdp, P::NxpImx8},
        {0x1FC9, 0x014E, 5, M::ImxSdp, P::NxpImx93},
        {maker, 0x0140, 6, M::ImxSdp, P::Family4},
        {maker, 0x0150, 7, M::ImxSdp, P::Family5},
        {maker, 0x0131, 8, M::SplSdp, P::Family3},
        {maker, 0x0141, 9, M::SplSdp, P::Family4},
        {maker, 0x0151, 10, M::SplSdp, P::Family5},
        {maker, 0x0132, 11, M::UBootFB, P::Family3},
        {maker, 0x0142, 12, M::UBootFB, P::Family4},
        {maker, 0x0152, 13, M::UBootFB, P::Family5},
        {maker, 0x1030, 14, M::Linux, P::Family3},
        {maker, 0x1031, 15, M::Linux, P::Family3},
        {maker, 0x1032, 16, M::Linux, P::Family3},
        {maker, 0x1040, 17, M::Linux, P::Family4},
        {maker, 0x1041, 18, M::Linux, P::Family4},
        {maker, 0x1042, 19, M::Linux, P::Family4},
        {maker, 0x1050, 20, M::Linux, P::Family5},
        {maker, 0x1051, 21, M::Linux, P::Family5},
        {maker, 0x1052, 22, M::Linux, P::Family5},
        // No entry for 0x0130, nor for NXP's ids under the maker's vendor id or the reverse.
        {maker, 0x0130, 23, std::nullopt, std::nullopt},
        {maker, 0x0134, 23, std::nullopt, std::nullopt},
        {0x1FC9, 0x0140, 23, std::nullopt, std::nullopt},
        {0x04B3, 0x4011, 23, std::nullopt, std::nullopt},
        {0x0000, 0x0000, 23, std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.vendor << ":" << row.product);
        const int kind = deviceKindForUsbId(row.vendor, row.product);
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(bootModeOfKind(kind), row.mode);
        EXPECT_EQ(productOfKind(kind), row.family);
    }
}

class ScriptedBus : public testing::Test
{
protected:
    ScriptedUsb bus;
};

TEST_F(ScriptedBus, FindAndDetect)
{
    bus.set({{1, 4, {1, 10}, 0x1FC9, 0x0134},
             {2, 5, {3}, kMakerVendorId, 0x0130},
             {10, 6, {2, 3}, 0x04B3, 0x4010},
             {3, 7, {1}, 0x1234, 0x5678}});
    const std::vector<RecoveryDevice> found = findRecoveryDevices();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].usbPath, "1:1a");
    EXPECT_EQ(found[0].mode, BootMode::ImxSdp);
    EXPECT_EQ(found[0].product, Product::NxpImx8);
    EXPECT_EQ(found[1].usbPath, "16:23");
    EXPECT_EQ(found[1].mode, BootMode::Linux);
    EXPECT_FALSE(found[1].product);

    struct Row
    {
        const char *path;
        std::optional<BootMode> mode;
        std::optional<Product> product;
        const char *printed;
    };
    const std::vector<Row> rows = {
        {"1:1a", BootMode::ImxSdp, Product::NxpImx8, ""},
        {"16:23", BootMode::Linux, std::nullopt, ""},
        // An unknown pair is no device, nor is a path that only differs in case.
        {"2:3", std::nullopt, std::nullopt, "Waiting\n"},
        {"3:1", std::nullopt, std::nullopt, "Waiting\n"},
        {"1:1A", std::nullopt, std::nullopt, "Waiting\n"},
        {"10:23", std::nullopt, std::nullopt, "Waiting\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        testing::internal::CaptureStdout();
        const DetectedDevice detected = detectDevice(row.path);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
        EXPECT_EQ(detected.mode, row.mode);
        EXPECT_EQ(detected.product, row.product);
    }
}

TEST_F(ScriptedBus, EmptyBus)
{
    bus.set({});
    EXPECT_TRUE(findRecoveryDevices().empty());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(detectDevice("1:1").mode);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Waiting\n");
}

TEST_F(ScriptedBus, DeviceLines)
{
    EXPECT_EQ(deviceLine({BootMode::ImxSdp, Product::NxpImx93, "1:2"}),
              "Mode: ImxSdp, ProcessorFamily: NxpImx93, usb-path: 1:2\n");
    EXPECT_EQ(deviceLine({BootMode::Linux, std::nullopt, "16:23"}),
              "Mode: Linux, ProcessorFamily: None, usb-path: 16:23\n");
}

using ScriptedBusDeathTest = ScriptedBus;

// A failing USB layer is the machine's or the cable's fault, not the program's: the run ends
// as a failed command does.
TEST_F(ScriptedBusDeathTest, AFailingUsbLayerEndsTheRun)
{
    bus.setRaw(R"({"listError": -3})");
    EXPECT_EXIT(findRecoveryDevices(), testing::ExitedWithCode(1), "^Error: .*Access");
    bus.setRaw(
        R"([{"bus": 1, "ports": [1], "vendor": 8137, "product": 308, "descriptorError": -99}])");
    EXPECT_EXIT(findRecoveryDevices(), testing::ExitedWithCode(1), "^Error: .*Other");
    bus.setRaw(R"([{"bus": 1, "ports": [1,2,3,4,5,6,7,8], "vendor": 8137, "product": 308}])");
    EXPECT_EXIT(findRecoveryDevices(), testing::ExitedWithCode(1), "^Error: .*Overflow");
}

} // namespace
} // namespace qzrecover
