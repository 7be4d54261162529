#include "recovery/core/product.h"

#include "recovery/core/console.h"
#include "recovery/core/scripts.h"
#include "recovery/core/semver.h"
#include "recovery/core/text.h"
#include "recovery/core/trace.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qzrecover {

namespace fs = std::filesystem;

ImageProduct imageProductFor(Product product)
{
    switch (product) {
    case Product::GenericGadget:
        return ImageProduct::Gadget;
    case Product::NxpImx8:
        return ImageProduct::Tablet1;
    case Product::NxpImx93:
        return ImageProduct::Tablet3;
    case Product::Family3:
        return ImageProduct::Tablet1;
    case Product::Family4:
        return ImageProduct::Tablet2;
    case Product::Family5:
        return ImageProduct::Tablet3;
    }
    return ImageProduct::Gadget;
}

std::string_view imageProductText(ImageProduct product)
{
    switch (product) {
    case ImageProduct::Gadget:
        return "gadget";
    case ImageProduct::Tablet1:
        return "tablet1";
    case ImageProduct::Tablet2:
        return "tablet2";
    case ImageProduct::Tablet3:
        return "tablet3";
    }
    return "gadget";
}

bool isVersionLikeRelease(std::string_view text)
{
    if (text.empty() || text.size() > 64 || text[0] < '0' || text[0] > '9')
        return false;
    char previous = 0;
    for (const char c : text) {
        const bool alnum
            = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && c != '.' && c != '-' && c != '_')
            return false;
        // ".." would climb out of the release's folder in a path.
        if (c == '.' && previous == '.')
            return false;
        previous = c;
    }
    return true;
}

Outcome<ProvidedUuu, RecoveryError> provideUuu(const PlatformConfig &platform,
                                               std::string_view version,
                                               std::string_view platformDescription,
                                               const std::optional<fs::path> &override)
{
    auto scripts = extractUuuScripts();
    if (!scripts)
        return fail(RecoveryError(scripts.error()));
    if (override) {
        std::error_code error;
        (void)fs::status(*override, error);
        if (!error) {
            trace::emit(trace::Level::Debug, trace::kRecovery,
                        "Will use uuu from override: " + override->string());
            return ProvidedUuu {*override, scripts.value()};
        }
    }
    const auto own = SemVer::parse(version);
    if (!own) {
        std::fprintf(stderr, "the version text %.*s is not a semantic version\n",
                     static_cast<int>(version.size()), version.data());
        std::exit(101);
    }
    trace::emit(trace::Level::Debug, trace::kPublicAccess, "version: " + own->debugForm());
    const std::string release = std::to_string(own->major) + "." + std::to_string(own->minor) + "."
        + std::to_string(own->patch);
    const std::string path = flashingProgramObjectPath(release, platform);
    const std::string baseUrl = artifactServiceBaseUrl();
    trace::emit(trace::Level::Debug, trace::kPublicAccess,
                "uuu to be downloaded from site: <" + baseUrl + "> path: <" + path + ">");
    auto program = fetchPublicObject(path, version, platformDescription, baseUrl);
    if (!program)
        return fail(RecoveryError(program.error()));
    // A download is written with the mode of a plain file; the flashing program has to run.
    std::error_code error;
    fs::permissions(program.value(), fs::perms::owner_exec, fs::perm_options::add, error);
    if (error)
        return fail(RecoveryError(DownloadError::ioError(error).explained(
            "Could not make the flashing program " + program.value().string()
            + " runnable: " + error.message()
            + ". Empty the artifacts folder with the \"artifacts --clear\" command and run the "
              "command again.")));
    return ProvidedUuu {program.value(), scripts.value()};
}

namespace {

Outcome<std::string, RecoveryError> chooseUsbPath(const std::optional<std::string> &given)
{
    if (given)
        return *given;
    const std::vector<RecoveryDevice> devices = findRecoveryDevices();
    if (devices.empty())
        return fail(RecoveryError(RecoveryError::Kind::NoDeviceInRecovery));
    if (devices.size() == 1)
        return devices.front().usbPath;
    std::string lines;
    std::vector<const RecoveryDevice *> inRecovery;
    for (const RecoveryDevice &device : devices) {
        lines += deviceLine(device);
        if (device.mode == BootMode::ImxSdp)
            inRecovery.push_back(&device);
    }
    printOut(lines);
    if (inRecovery.size() >= 2)
        return fail(RecoveryError(RecoveryError::Kind::MultipleDevicesInRecovery));
    return inRecovery.empty() ? std::string() : inRecovery.front()->usbPath;
}

} // namespace

Outcome<DeviceImages, RecoveryError> downloadImages(ImageSet set,
                                                    const std::optional<std::string> &usbPath,
                                                    std::string_view version,
                                                    std::string_view platformDescription)
{
    auto chosen = chooseUsbPath(usbPath);
    if (!chosen)
        return fail(chosen.error());
    const DetectedDevice detected = detectDevice(chosen.value());
    if (detected.mode != BootMode::ImxSdp || !detected.product)
        return fail(RecoveryError(RecoveryError::Kind::NoDeviceInRecovery));
    const ImageProduct product = imageProductFor(*detected.product);
    const std::string baseUrl = artifactServiceBaseUrl();
    auto release = fetchText("device/release-latest", baseUrl, version, platformDescription);
    if (!release)
        return fail(RecoveryError(release.error()));
    if (!isVersionLikeRelease(release.value()))
        return fail(RecoveryError(notAReleaseNumber("device/release-latest", release.value())));
    const auto fetch = [&](std::string_view suffix) {
        return fetchPublicObject(
            deviceImageObjectPath(release.value(), imageProductText(product), suffix), version,
            platformDescription, baseUrl);
    };
    DeviceImages images;
    images.usbPath = chosen.value();
    const std::vector<std::string_view> suffixes = set == ImageSet::RootFileSystem
        ? std::vector<std::string_view> {".ext4.verity.gz", "-imx-boot"}
        : std::vector<std::string_view> {".wic.zst", ".wic.bmap", "-imx-boot"};
    for (const std::string_view suffix : suffixes) {
        auto fetched = fetch(suffix);
        if (suffix == ".wic.bmap") {
            // The block map is optional: its outcome is shown and the run goes on. A person
            // reads the line, so a failure shows in words.
            printOut("bmap-download, "
                     + (fetched ? "Ok(" + quotedText(fetched.value().string()) + ")"
                                : "Err(" + fetched.error().explain() + ")")
                     + "\n");
            continue;
        }
        if (!fetched)
            return fail(RecoveryError(fetched.error()));
        (suffix == "-imx-boot" ? images.bootImage : images.systemImage) = fetched.value();
    }
    return images;
}

} // namespace qzrecover
