// What reaches the recovery program from outside as text: a text object of the artifact
// service (decoded, trimmed, then read as a release or a version), a --usbpath value, and
// a line of the flashing program's standard output. What each check accepts must hold what
// the paths and the relay rely on.

#include "relay.h"

#include "recovery/core/product.h"
#include "recovery/core/public_access.h"
#include "recovery/core/semver.h"
#include "recovery/core/text.h"
#include "recovery/core/usb.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::string text = qzrecover::decodeTextBody(bytes);
    if (!qzrecover::isValidUtf8(text) || qzrecover::trimWhiteSpace(text) != text)
        std::abort();
    if (qzrecover::isVersionLikeRelease(text)) {
        // An accepted release never leaves its folder of the object paths.
        const std::string path = qzrecover::deviceImageObjectPath(text, "tablet1", "-imx-boot");
        if (path.find("..") != std::string::npos || text.find('/') != std::string::npos)
            std::abort();
    }
    if (const auto version = qzrecover::SemVer::parse(text)) {
        if (version->text() != text || !qzrecover::SemVer::parse(version->text()))
            std::abort();
    }
    if (auto usbPath = qzrecover::parseUsbPath(bytes); usbPath) {
        if (usbPath.value().size() != bytes.size()
            || usbPath.value().find(':') == std::string::npos)
            std::abort();
    }
    // The relay is handed lines: the text up to a line feed.
    if (const auto relayed = qzrecover::relayUuuOutput(true, bytes.substr(0, bytes.find('\n')))) {
        // One whole line, with no control character left in it.
        if (relayed->back() != '\n' || relayed->find('\n') != relayed->size() - 1)
            std::abort();
        for (const char c : relayed->substr(0, relayed->size() - 1)) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
        }
    }
    return 0;
}
