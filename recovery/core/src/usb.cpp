/*
 * Recognises tablets and boards in their boot modes by USB vendor and product id, and names them
 * by where they are plugged in. enumerateUsbDevices() turns the raw device list into checked
 * entries with a path text, and ends the run if any entry could not be read. findRecoveryDevices()
 * keeps the entries whose ids are in the device table, while detectDevice() looks for one of them
 * at a given path. That comparison is exact, which is why parseUsbPath() returns lower case, the
 * form formatUsbPath() gives port digits.
 */
#include "recovery/core/usb.h"

#include "recovery/core/console.h"
#include "recovery/core/text.h"
#include "recovery/core/trace.h"

#include <re2/re2.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace qzrecover {

namespace {

// The product is empty where the id pair tells the boot mode but not the processor family.
struct KnownDevice
{
    std::uint16_t vendorId;
    std::uint16_t productId;
    BootMode mode;
    std::optional<Product> product;
};

// Indexed by DeviceKind; kind 23 is every other pair.
const std::array<KnownDevice, 23> kDeviceTable = {{
    {0x04B3, 0x4010, BootMode::Linux, std::nullopt},
    {kNxpVendorId, 0x0151, BootMode::SplSdp, std::nullopt},
    {kNxpVendorId, 0x0152, BootMode::UBootFB, std::nullopt},
    {0x0525, 0xA4A5, BootMode::ImxSdp, Product::GenericGadget},
    {kNxpVendorId, 0x0134, BootMode::ImxSdp, Product::NxpImx8},
    {kNxpVendorId, 0x014E, BootMode::ImxSdp, Product::NxpImx93},
    {kMakerVendorId, 0x0140, BootMode::ImxSdp, Product::Family4},
    {kMakerVendorId, 0x0150, BootMode::ImxSdp, Product::Family5},
    {kMakerVendorId, 0x0131, BootMode::SplSdp, Product::Family3},
    {kMakerVendorId, 0x0141, BootMode::SplSdp, Product::Family4},
    {kMakerVendorId, 0x0151, BootMode::SplSdp, Product::Family5},
    {kMakerVendorId, 0x0132, BootMode::UBootFB, Product::Family3},
    {kMakerVendorId, 0x0142, BootMode::UBootFB, Product::Family4},
    {kMakerVendorId, 0x0152, BootMode::UBootFB, Product::Family5},
    {kMakerVendorId, 0x1030, BootMode::Linux, Product::Family3},
    {kMakerVendorId, 0x1031, BootMode::Linux, Product::Family3},
    {kMakerVendorId, 0x1032, BootMode::Linux, Product::Family3},
    {kMakerVendorId, 0x1040, BootMode::Linux, Product::Family4},
    {kMakerVendorId, 0x1041, BootMode::Linux, Product::Family4},
    {kMakerVendorId, 0x1042, BootMode::Linux, Product::Family4},
    {kMakerVendorId, 0x1050, BootMode::Linux, Product::Family5},
    {kMakerVendorId, 0x1051, BootMode::Linux, Product::Family5},
    {kMakerVendorId, 0x1052, BootMode::Linux, Product::Family5},
}};

// No partial list may be used, so the run stops here; it ends as a failed command does,
// since the cause lies in the machine's setup or the cable, not in the program.
[[noreturn]] void usbLayerFailed(const char *what, int code)
{
    // These follow libusb's error numbers, as usbErrorName() does: -3 is its third name, Access.
    constexpr int kAccess = -3;
    constexpr int kNoDevice = -4;
    constexpr int kBusy = -6;
    constexpr int kNoMem = -11;
    std::string advice;
    switch (code) {
    case kAccess:
        advice = "This user may not read the USB devices: run the command as a user who may, or "
                 "add a udev rule that gives you the tablet's USB devices, then reconnect the "
                 "tablet and run the command again.";
        break;
    case kNoDevice:
        advice = "A device went away while it was read: reconnect the tablet and run the "
                 "command again.";
        break;
    case kBusy:
        advice = "Another program is using the USB devices: close it, reconnect the tablet and "
                 "run the command again.";
        break;
    case kNoMem:
        advice = "The system ran out of memory: close other programs and run the command again.";
        break;
    default:
        advice = "Reconnect the tablet, or try another USB port or cable, and run the command "
                 "again.";
        break;
    }
    exitWithError("Could not read the USB devices (" + std::string(what) + ": "
                  + std::string(usbErrorName(code)) + "). " + advice);
}

std::string padded3(unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%03u", value);
    return buffer;
}

std::string hex4(unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04x", value);
    return buffer;
}

} // namespace

std::string_view bootModeName(BootMode mode)
{
    switch (mode) {
    case BootMode::Linux:
        return "Linux";
    case BootMode::UBootFB:
        return "UBootFB";
    case BootMode::SplSdp:
        return "SplSdp";
    case BootMode::ImxSdp:
        return "ImxSdp";
    }
    // Reached only by a value that is none of the enumerators; the caller then gets an empty text.
    return {};
}

// The wording for people; deviceLine() prints bootModeName() instead.
std::string_view bootModeDisplay(BootMode mode)
{
    switch (mode) {
    case BootMode::Linux:
        return "Linux";
    case BootMode::UBootFB:
        return "U-Boot FB";
    case BootMode::SplSdp:
        return "U-Boot SPL";
    case BootMode::ImxSdp:
        return "IMX IPL/SDP";
    }
    return {};
}

std::string_view productName(Product product)
{
    switch (product) {
    case Product::GenericGadget:
        return "GenericGadget";
    case Product::NxpImx8:
        return "NxpImx8";
    case Product::NxpImx93:
        return "NxpImx93";
    case Product::Family3:
        return "Family3";
    case Product::Family4:
        return "Family4";
    case Product::Family5:
        return "Family5";
    }
    return {};
}

std::string_view usbErrorName(int code)
{
    static constexpr std::string_view kNames[] = {
        "Io",      "InvalidParam", "Access", "NoDevice",    "NotFound", "Busy",
        "Timeout", "Overflow",     "Pipe",   "Interrupted", "NoMem",    "NotSupported",
    };
    // Code -1 maps to index 0, Io, and -12 to index 11, NotSupported. Zero, positive codes and
    // anything below -12 are Other.
    if (code <= -1 && code >= -12)
        return kNames[-code - 1];
    return "Other";
}

// Reads the text as a signed hexadecimal number and writes it in decimal: 1F is 1 * 16 + 15, so
// 31. Text that is no such number, such as usb1, a lone sign or a value outside the signed 64-bit
// range, comes back unchanged.
std::string normaliseBusText(std::string_view text)
{
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::string(text);
    // Magnitudes up to 2^63 fit; only -2^63 may use the last one.
    unsigned long long magnitude = 0;
    constexpr unsigned long long kLimit = 1ULL << 63;
    for (const char c : digits) {
        int value = 0;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::string(text);
        // Tests before multiplying, so the sum never passes 2^63. For 8000000000000000 the last
        // step has magnitude 2^59 against a limit of 2^63 / 16, also 2^59, and goes on; with a
        // final 1 the limit drops to 2^59 - 1 and the text is returned as it was.
        if (magnitude > (kLimit - static_cast<unsigned>(value)) / 16)
            return std::string(text);
        magnitude = magnitude * 16 + static_cast<unsigned>(value);
    }
    if (magnitude == kLimit && !negative)
        return std::string(text);
    // The sign is added as text, so -2^63 needs no negation that could overflow. Zero loses its
    // sign: -0 becomes 0.
    return (negative && magnitude ? "-" : "") + std::to_string(magnitude);
}

// Joins the bus and the port chain without separators between ports: bus 1 with ports 1 and 10
// gives 1:1a. A device with no ports ends in the colon.
std::string formatUsbPath(std::string_view busText, const std::vector<std::uint8_t> &ports)
{
    std::string path = normaliseBusText(busText) + ":";
    for (const std::uint8_t port : ports) {
        // Room for the two hex digits of the largest port value, 255, and the terminator.
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%x", port);
        path += buffer;
    }
    return path;
}

Outcome<std::string, UsbPathError> parseUsbPath(std::string_view value)
{
    // \w as Unicode word characters (RE2's own \w is ASCII only): letters, marks, decimal
    // digits, letter numbers and connector punctuation.
    const RE2 pattern(R"(^[\p{L}\p{M}\p{Nd}\p{Nl}\p{Pc}]+:[A-Fa-f1-9]{1,7}$)");
    if (!pattern.ok())
        return fail(UsbPathError {UsbPathError::Kind::Regex, pattern.error()});
    // The port part takes one to seven hex digits other than 0, so 1:10 and 1:12345678 are
    // refused, and so is an empty bus part.
    if (!RE2::FullMatch(re2::StringPiece(value.data(), value.size()), pattern))
        return fail(UsbPathError {UsbPathError::Kind::USBTreeSyntax, std::string(value)});
    // 1:1A becomes 1:1a, the spelling that detectDevice() compares with.
    return asciiLower(value);
}

// Searches from the top, so if a pair were listed twice the first row would win.
int deviceKindForUsbId(std::uint16_t vendorId, std::uint16_t productId)
{
    for (std::size_t kind = 0; kind < kDeviceTable.size(); ++kind) {
        if (kDeviceTable[kind].vendorId == vendorId && kDeviceTable[kind].productId == productId)
            return static_cast<int>(kind);
    }
    return kUnknownDeviceKind;
}

std::optional<BootMode> bootModeOfKind(int kind)
{
    if (kind < 0 || kind >= kUnknownDeviceKind)
        return std::nullopt;
    return kDeviceTable[static_cast<std::size_t>(kind)].mode;
}

std::optional<Product> productOfKind(int kind)
{
    if (kind < 0 || kind >= kUnknownDeviceKind)
        return std::nullopt;
    return kDeviceTable[static_cast<std::size_t>(kind)].product;
}

std::vector<UsbDeviceInfo> enumerateUsbDevices()
{
    const UsbEnumeration enumeration = enumerateRawUsbDevices();
    // Only an error code stops the run; an empty list without one gives an empty result.
    if (enumeration.listError)
        usbLayerFailed("device list", enumeration.listError);
    std::vector<UsbDeviceInfo> devices;
    for (const UsbRawDevice &raw : enumeration.devices) {
        // Asked before the text is built, so that the formatting costs nothing when Debug is off.
        // The record comes before the checks below, so a device that ends the run still appears in
        // the trace.
        if (trace::enabled(trace::Level::Debug)) {
            const std::string description = raw.descriptorError
                ? "Can't read device descriptor " + std::string(usbErrorName(raw.descriptorError))
                : "Bus " + padded3(raw.busNumber) + " Device " + padded3(raw.address) + ": ID "
                    + hex4(raw.vendorId) + ":" + hex4(raw.productId);
            trace::emit(trace::Level::Debug, trace::kUsb, description);
        }
        // These checks apply to each device on the machine, known or not, since the ids are looked
        // up only after the whole list has been read.
        if (raw.portError)
            usbLayerFailed("port numbers", raw.portError);
        // Seven is also the longest chain parseUsbPath() accepts. Code -8 is reported as Overflow
        // and gets the general advice.
        if (raw.portNumbers.size() > 7)
            usbLayerFailed("port numbers", -8);
        if (raw.descriptorError)
            usbLayerFailed("device descriptor", raw.descriptorError);
        UsbDeviceInfo info;
        info.busText = std::to_string(raw.busNumber);
        info.portNumbers = raw.portNumbers;
        info.usbPath = formatUsbPath(info.busText, info.portNumbers);
        info.vendorId = raw.vendorId;
        info.productId = raw.productId;
        devices.push_back(std::move(info));
    }
    return devices;
}

std::vector<RecoveryDevice> findRecoveryDevices()
{
    std::vector<RecoveryDevice> found;
    for (const UsbDeviceInfo &info : enumerateUsbDevices()) {
        const int kind = deviceKindForUsbId(info.vendorId, info.productId);
        if (kind == kUnknownDeviceKind)
            continue;
        found.push_back({bootModeOfKind(kind), productOfKind(kind), info.usbPath});
    }
    return found;
}

// Takes the path as parseUsbPath() returns it. A device at that path with ids outside the table
// counts as absent, and the search goes on.
DetectedDevice detectDevice(std::string_view usbPath)
{
    for (const UsbDeviceInfo &info : enumerateUsbDevices()) {
        const int kind = deviceKindForUsbId(info.vendorId, info.productId);
        if (kind == kUnknownDeviceKind || info.usbPath != usbPath)
            continue;
        // The ids are sent as decimal text, unlike the hex in the enumeration record: 0x0525
        // appears as 1317.
        trace::emit(trace::Level::Debug, trace::kUsb, "Found USB device by enumeration",
                    {{"usb_vendor_id", std::to_string(info.vendorId)},
                     {"usb_product_id", std::to_string(info.productId)}});
        return {bootModeOfKind(kind), productOfKind(kind)};
    }
    // Printed on each call that finds nothing; the empty result tells the caller that no known
    // device is at the path yet.
    printOut("Waiting\n");
    return {};
}

// A device with ids 04b3:4010 at 1:2 gives "Mode: Linux, ProcessorFamily: None, usb-path: 1:2",
// because its table row has no product.
std::string deviceLine(const RecoveryDevice &device)
{
    std::string line = "Mode: ";
    line += device.mode ? bootModeName(*device.mode) : "None";
    line += ", ProcessorFamily: ";
    line += device.product ? productName(*device.product) : "None";
    line += ", usb-path: " + device.usbPath + "\n";
    return line;
}

} // namespace qzrecover
