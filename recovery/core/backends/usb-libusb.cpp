// The USB layer of the program: libusb's device list with one program-wide context. No
// device is opened; each is referenced only while its record is read.

#include "recovery/core/usb.h"

#include <libusb.h>

#include <mutex>

namespace qzrecover {

namespace {

libusb_context *programContext(int *error)
{
    static int initError = 0;
    static libusb_context *context = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { initError = libusb_init(&context); });
    *error = initError;
    return context;
}

} // namespace

UsbEnumeration enumerateRawUsbDevices()
{
    UsbEnumeration result;
    libusb_context *context = programContext(&result.listError);
    if (result.listError)
        return result;
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        result.listError = static_cast<int>(count);
        return result;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device *device = libusb_ref_device(list[i]);
        UsbRawDevice raw;
        raw.busNumber = libusb_get_bus_number(device);
        raw.address = libusb_get_device_address(device);
        std::uint8_t ports[7];
        const int portCount = libusb_get_port_numbers(device, ports, sizeof ports);
        if (portCount < 0)
            raw.portError = portCount;
        else
            raw.portNumbers.assign(ports, ports + portCount);
        libusb_device_descriptor descriptor {};
        raw.descriptorError = libusb_get_device_descriptor(device, &descriptor);
        raw.vendorId = descriptor.idVendor;
        raw.productId = descriptor.idProduct;
        libusb_unref_device(device);
        result.devices.push_back(std::move(raw));
    }
    libusb_free_device_list(list, 1);
    return result;
}

} // namespace qzrecover
