#include "flash-plan.h"

namespace qzrecover {

std::string_view operationName(FlashOperation operation)
{
    return operation == FlashOperation::Restore ? "restore" : "reset";
}

std::string_view stepName(FlashStep step)
{
    switch (step) {
    case FlashStep::SDPBoot:
        return "SDPBoot";
    case FlashStep::SDPSBoot:
        return "SDPSBoot";
    case FlashStep::SDPVWRite:
        return "SDPVWRite";
    case FlashStep::SDPVJump:
        return "SDPVJump";
    case FlashStep::FBWriteUBootA:
        return "FBWriteUBootA";
    case FlashStep::FBWriteUBootB:
        return "FBWriteUBootB";
    case FlashStep::FBFlashAll:
        return "FBFlashAll";
    case FlashStep::FBFlashAllCha:
        return "FBFlashAllCha";
    case FlashStep::FBFlashRootfsA:
        return "FBFlashRootfsA";
    case FlashStep::FBFlashRootfsB:
        return "FBFlashRootfsB";
    case FlashStep::FBLockUnlock:
        return "FBLockUnlock";
    case FlashStep::FBReset:
        return "FBReset";
    case FlashStep::FBSSHPubKey:
        return "FBSSHPubKey";
    }
    return {};
}

std::vector<std::string> stepArguments(FlashStep step, const StepPaths &paths)
{
    // The folder and the script name are joined with the platform's separator: the flashing
    // program opens the script by that path.
    const auto script = [&](const char *name) {
        return paths.scriptsFolder + static_cast<char>(std::filesystem::path::preferred_separator)
            + name;
    };
    const std::string image = paths.systemImage + "/*";
    switch (step) {
    case FlashStep::SDPBoot:
        return {"SDP:", "boot", "-f", paths.bootImage};
    case FlashStep::SDPSBoot:
        return {"SDPS:", "boot", "-scanterm", "-f", paths.bootImage, "-scanlimited", "0x800000"};
    case FlashStep::SDPVWRite:
        return {"SDPV:", "write", "-f", paths.bootImage, "-skipspl"};
    case FlashStep::SDPVJump:
        return {"SDPV:", "jump"};
    case FlashStep::FBWriteUBootA:
        return {"-b", script("flash-imxbootx-fb.uuu"), paths.bootImage, "bootloader"};
    case FlashStep::FBWriteUBootB:
        return {"-b", script("flash-imxbootx-fb.uuu"), paths.bootImage, "bootloader_b"};
    case FlashStep::FBFlashAll:
        return {"-bmap", "-b", script("flash-all.uuu"), paths.bootImage, image, "-raw2sparse"};
    case FlashStep::FBFlashAllCha:
        return {"-bmap", "-b", script("flash-all-sdps.uuu"), paths.bootImage, image, "-raw2sparse"};
    case FlashStep::FBFlashRootfsA:
        return {"-dm", "-b", script("flash-rootfs.uuu"), "root_a", image, "-raw2sparse"};
    case FlashStep::FBFlashRootfsB:
        return {"-dm", "-b", script("flash-rootfs.uuu"), "root_b", image, "-raw2sparse"};
    case FlashStep::FBLockUnlock:
        return {"FB:", "oem", "lock-reset"};
    case FlashStep::FBReset:
        return {"FB:", "acmd", "reset"};
    case FlashStep::FBSSHPubKey:
        return {};
    }
    return {};
}

Outcome<std::vector<FlashStep>, UuuError> choosePlan(FlashOperation operation,
                                                     const DetectedDevice &detected)
{
    using S = FlashStep;
    if (!detected.mode)
        return fail(UuuError {UuuError::Kind::NoDevice, {}, 0, {}, {}});
    if (*detected.mode != BootMode::ImxSdp)
        return fail(UuuError {UuuError::Kind::UnExpectedDeviceMode,
                              std::string(bootModeDisplay(*detected.mode)),
                              0,
                              {},
                              {}});
    const bool imx8 = detected.product == Product::NxpImx8;
    const bool imx93 = detected.product == Product::NxpImx93 || detected.product == Product::Family4
        || detected.product == Product::Family5;
    if (!imx8 && !imx93)
        return fail(UuuError {UuuError::Kind::UnExpectedDeviceMode,
                              std::string(bootModeDisplay(BootMode::ImxSdp)),
                              0,
                              {},
                              "The device in recovery mode is no tablet that this program can "
                              "flash."});
    const bool restore = operation == FlashOperation::Restore;
    if (imx8) {
        if (restore)
            return std::vector<S> {S::SDPBoot,        S::SDPVWRite,     S::SDPVJump,
                                   S::FBWriteUBootA,  S::FBWriteUBootB, S::FBFlashRootfsA,
                                   S::FBFlashRootfsB, S::FBLockUnlock,  S::FBReset};
        return std::vector<S> {S::SDPBoot,       S::SDPVWRite,     S::SDPVJump,
                               S::FBWriteUBootA, S::FBWriteUBootB, S::FBFlashAll,
                               S::FBSSHPubKey,   S::FBLockUnlock,  S::FBReset};
    }
    if (restore)
        return std::vector<S> {S::SDPSBoot,       S::FBWriteUBootA,  S::FBWriteUBootB,
                               S::FBFlashRootfsA, S::FBFlashRootfsB, S::FBLockUnlock,
                               S::FBReset};
    return std::vector<S> {S::SDPSBoot,    S::FBWriteUBootA, S::FBWriteUBootB, S::FBFlashAllCha,
                           S::FBSSHPubKey, S::FBLockUnlock,  S::FBReset};
}

} // namespace qzrecover
