#pragma once

// The fixed plans of a flash run: which flashing-program runs write a tablet, in order, and
// the command line of each.

#include "recovery/core/errors.h"
#include "recovery/core/outcome.h"
#include "recovery/core/usb.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzrecover {

enum class FlashOperation { Restore, Reset };
std::string_view operationName(FlashOperation operation);

enum class FlashStep {
    SDPBoot,
    SDPSBoot,
    SDPVWRite,
    SDPVJump,
    FBWriteUBootA,
    FBWriteUBootB,
    FBFlashAll,
    FBFlashAllCha,
    FBFlashRootfsA,
    FBFlashRootfsB,
    FBLockUnlock,
    FBReset,
    FBSSHPubKey
};
std::string_view stepName(FlashStep step);

struct FlashSettings
{
    std::string usbPath;
    std::filesystem::path scriptsFolder;
    std::filesystem::path bootImage;
    std::string command;
    std::optional<std::filesystem::path> systemImage;
    FlashOperation operation = FlashOperation::Restore;
};

// The texts the step arguments are made of.
struct StepPaths
{
    std::string scriptsFolder;
    std::string bootImage;
    std::string systemImage;
};

// The arguments after "-m" and the USB path; empty for FBSSHPubKey.
std::vector<std::string> stepArguments(FlashStep step, const StepPaths &paths);

// The plan for the device on the run's USB path, from what detection reports.
Outcome<std::vector<FlashStep>, UuuError> choosePlan(FlashOperation operation,
                                                     const DetectedDevice &detected);

} // namespace qzrecover
