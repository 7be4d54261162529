// The bus of the tests' build of qz_recover: the devices listed in the JSON file that
// QZ_RECOVER_USB_LIST names, read afresh at every enumeration, so that the stand-in
// flashing program can make a tablet restart into its running mode. A missing file is an
// empty bus. Each device: {"bus": 1, "address": 4, "ports": [1, 10], "vendor": 8137,
// "product": 308}; "portError", "descriptorError" and a top-level "listError" give libusb
// error codes.

#include "recovery/core/usb.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace qzrecover {

UsbEnumeration enumerateRawUsbDevices()
{
    UsbEnumeration result;
    const char *path = std::getenv("QZ_RECOVER_USB_LIST");
    if (!path)
        return result;
    std::ifstream in(path);
    if (!in)
        return result;
    const nlohmann::json list = nlohmann::json::parse(in, nullptr, false);
    if (list.is_object()) {
        result.listError = list.value("listError", 0);
        return result;
    }
    if (!list.is_array())
        return result;
    for (const nlohmann::json &entry : list) {
        UsbRawDevice device;
        device.busNumber = entry.value("bus", std::uint8_t(1));
        device.address = entry.value("address", std::uint8_t(1));
        for (const nlohmann::json &port : entry.value("ports", nlohmann::json::array()))
            device.portNumbers.push_back(port.get<std::uint8_t>());
        device.portError = entry.value("portError", 0);
        device.vendorId = entry.value("vendor", std::uint16_t(0));
        device.productId = entry.value("product", std::uint16_t(0));
        device.descriptorError = entry.value("descriptorError", 0);
        result.devices.push_back(std::move(device));
    }
    return result;
}

} // namespace qzrecover
