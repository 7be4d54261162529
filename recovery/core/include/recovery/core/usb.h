#pragma once

// The recovery program's view of the USB bus: every device with its USB path (bus and hub
// port chain), the tablets and boot stages it knows by their ids, and the --usbpath rule.

#include "recovery/core/errors.h"
#include "recovery/core/outcome.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzrecover {

enum class BootMode { Linux = 0, UBootFB = 1, SplSdp = 2, ImxSdp = 3 };
enum class Product {
    GenericGadget = 0,
    NxpImx8 = 1,
    NxpImx93 = 2,
    Family3 = 3,
    Family4 = 4,
    Family5 = 5
};

inline constexpr std::uint16_t kNxpVendorId = 0x1FC9;
// The maker's own USB vendor id.
inline constexpr std::uint16_t kMakerVendorId = 0xF2C1;
inline constexpr int kUnknownDeviceKind = 23;

// "Linux", "UBootFB", ...: the names the device lines print.
std::string_view bootModeName(BootMode mode);
// "Linux", "U-Boot FB", "U-Boot SPL", "IMX IPL/SDP".
std::string_view bootModeDisplay(BootMode mode);
std::string_view productName(Product product);

// One device as the enumeration layer reports it. A device whose port numbers or
// descriptor could not be read carries the USB error's code there.
struct UsbRawDevice
{
    std::uint8_t busNumber = 0;
    std::uint8_t address = 0;
    std::vector<std::uint8_t> portNumbers;
    int portError = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    int descriptorError = 0;
};

// The one way to the bus: libusb in the program, a scripted list in the tests' build.
struct UsbEnumeration
{
    std::vector<UsbRawDevice> devices;
    int listError = 0;
};
UsbEnumeration enumerateRawUsbDevices();

struct UsbDeviceInfo
{
    std::string busText;
    std::vector<std::uint8_t> portNumbers;
    std::string usbPath;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

struct RecoveryDevice
{
    std::optional<BootMode> mode;
    std::optional<Product> product;
    std::string usbPath;
};

struct DetectedDevice
{
    std::optional<BootMode> mode;
    std::optional<Product> product;
};

// libusb's error codes -1 to -12 by name, "Other" for the rest.
std::string_view usbErrorName(int code);

std::string normaliseBusText(std::string_view text);
std::string formatUsbPath(std::string_view busText, const std::vector<std::uint8_t> &ports);
Outcome<std::string, UsbPathError> parseUsbPath(std::string_view value);

int deviceKindForUsbId(std::uint16_t vendorId, std::uint16_t productId);
std::optional<BootMode> bootModeOfKind(int kind);
std::optional<Product> productOfKind(int kind);

// A failure of the USB layer ends the process: no partial list is ever returned.
std::vector<UsbDeviceInfo> enumerateUsbDevices();
std::vector<RecoveryDevice> findRecoveryDevices();
DetectedDevice detectDevice(std::string_view usbPath);

// "Mode: ImxSdp, ProcessorFamily: NxpImx8, usb-path: 1:1a\n"; a person reads it.
std::string deviceLine(const RecoveryDevice &device);

} // namespace qzrecover
