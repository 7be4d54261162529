#pragma once

// Provisioning before a flash: the flashing program for this host, the built-in scripts,
// and the latest system images for the detected tablet.

#include "recovery/core/errors.h"
#include "recovery/core/outcome.h"
#include "recovery/core/public_access.h"
#include "recovery/core/usb.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qzrecover {

enum class ImageSet { RootFileSystem = 0, DiskImage = 1 };

// The tablet model an image is built for; its display text is a piece of image paths.
enum class ImageProduct { Gadget = 0, Tablet1 = 1, Tablet2 = 2, Tablet3 = 3 };
ImageProduct imageProductFor(Product product);
std::string_view imageProductText(ImageProduct product);

struct DeviceImages
{
    std::filesystem::path systemImage;
    std::filesystem::path bootImage;
    std::string usbPath;
};

struct ProvidedUuu
{
    std::filesystem::path program;
    std::filesystem::path scriptsFolder;
};

// The device release goes into request paths and file names: only a version-like token
// (digits, then dots, letters, digits, "-" and "_", at most 64 characters) is taken.
bool isVersionLikeRelease(std::string_view text);

Outcome<ProvidedUuu, RecoveryError>
provideUuu(const PlatformConfig &platform, std::string_view version,
           std::string_view platformDescription,
           const std::optional<std::filesystem::path> &override);

Outcome<DeviceImages, RecoveryError> downloadImages(ImageSet set,
                                                    const std::optional<std::string> &usbPath,
                                                    std::string_view version,
                                                    std::string_view platformDescription);

} // namespace qzrecover
