#pragma once

#include "arguments/recovery_args.h"

#include "recovery/core/errors.h"
#include "recovery/core/outcome.h"
#include "recovery/core/semver.h"
#include "recovery/core/usb.h"

#include <string_view>

namespace qzrecover {

// The device verdict of "discover-device".
struct DeviceVerdict
{
    std::string_view usbId;
    std::string_view bootMode;
    std::string_view status;
};
DeviceVerdict deviceVerdict(const DetectedDevice &device);

// "check-version"'s verdict for the own version against the latest release.
std::string_view versionVerdict(const SemVer &own, const SemVer &latest);

// The process's whole run after parsing: the exit status (0, 1 with the exit report, 2 and
// 101 as the parser and the fatal checks give them).
int runRecoveryTool(std::vector<std::string> argv);

} // namespace qzrecover
