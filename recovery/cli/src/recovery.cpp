#include "recovery.h"

#include "flash.h"

#include "recovery/core/artifacts.h"
#include "recovery/core/console.h"
#include "recovery/core/product.h"
#include "recovery/core/public_access.h"
#include "recovery/core/text.h"
#include "recovery/core/trace.h"

#include <cstdio>
#include <cstdlib>

namespace qzrecover {

namespace {

using Result = Outcome<Done, RecoveryError>;

// Escape sequences are for a terminal to draw: in a pipe or a file they are noise around
// the words. On a terminal NO_COLOR turns colour off with a non-empty value that is valid
// text.
bool colourWanted()
{
    if (!stdoutIsTerminal())
        return false;
    const char *value = std::getenv("NO_COLOR");
    return !value || !*value || !isValidUtf8(value);
}

Result reportVerdict(const std::string &command, const DetectedDevice &device)
{
    const DeviceVerdict verdict = deviceVerdict(device);
    trace::emit(trace::Level::Info, trace::kRecovery, command,
                {{"command", command},
                 {"usb_id", std::string(verdict.usbId)},
                 {"boot_mode", std::string(verdict.bootMode)},
                 {"status", std::string(verdict.status)}});
    if (verdict.status == "OK") {
        printOut("\nDetected a device in recovery mode, status: OK\n");
        return Done {};
    }
    printOut("\nNo device in recovery mode detected, status: FAIL\n");
    return fail(RecoveryError(RecoveryError::Kind::NoDeviceInRecovery));
}

Result discoverDevice(const std::string &command, const Arguments &arguments)
{
    if (arguments.usbpath)
        return reportVerdict(command, detectDevice(*arguments.usbpath));
    const std::vector<RecoveryDevice> devices = findRecoveryDevices();
    if (devices.empty()) {
        trace::emit(trace::Level::Info, trace::kRecovery,
                    command + ": no devices detected, connect and enter recovery mode",
                    {{"command", command}, {"status", std::string("FAIL")}});
        printOut("\nNo device detected, connect with usb-cable and push power button to enter "
                 "recovery mode, status: FAIL\n");
        return fail(RecoveryError(RecoveryError::Kind::NoDeviceInRecovery));
    }
    if (devices.size() > 1) {
        std::string lines;
        for (const RecoveryDevice &device : findRecoveryDevices())
            lines += deviceLine(device);
        printOut(lines);
        trace::emit(trace::Level::Info, trace::kRecovery,
                    command
                        + ": multiple devices detected, specify which device to recover by passing "
                          "--usbpath <USBPATH> or disconnect the other devices",
                    {{"command", command}, {"status", std::string("FAIL")}});
        printOut("\n\tMultiple devices detected, specify which device to recover by passing "
                 "--usbpath <USBPATH> or disconnect other devices, status: FAIL\n");
        return fail(RecoveryError(RecoveryError::Kind::MultipleDevicesInRecovery));
    }
    const DetectedDevice device {devices.front().mode, devices.front().product};
    if (deviceVerdict(device).status != "OK")
        trace::emit(trace::Level::Info, trace::kRecovery,
                    command + ": possible device detected, but not in recovery mode");
    return reportVerdict(command, device);
}

Result checkVersion(std::string_view version, std::string_view platformDescription)
{
    const auto own = SemVer::parse(version);
    if (!own) {
        std::fputs("the version text of this build is not a semantic version\n", stderr);
        std::exit(101);
    }
    auto text
        = fetchText("host/release-latest", artifactServiceBaseUrl(), version, platformDescription);
    if (!text)
        return fail(RecoveryError(text.error()));
    const auto latest = SemVer::parse(text.value());
    if (!latest)
        return fail(RecoveryError(notAReleaseNumber("host/release-latest", text.value())));
    trace::emit(trace::Level::Debug, trace::kPublicAccess, "version: " + latest->text());
    printOut("Note that this tool uses semantic versioning, but opts out of the prerelease part, "
             "and uses conventional commit to define the next version\n");
    printOut("This version: \t" + own->text() + " \nLatest release: \t" + latest->text() + "\n\t\t"
             + std::string(versionVerdict(*own, *latest)) + "\n");
    return Done {};
}

Result recover(const std::string &command, const Arguments &arguments, std::string_view version,
               std::string_view platformDescription)
{
    const bool restore = arguments.command == Commands::Restore;
    std::optional<std::filesystem::path> override;
    if (arguments.uuu)
        override = *arguments.uuu;
    auto uuu = provideUuu(platformConfig(), version, platformDescription, override);
    if (!uuu) {
        trace::emit(restore ? trace::Level::Info : trace::Level::Error, trace::kRecovery,
                    "No uuu in path error " + uuu.error().human());
        return fail(uuu.error());
    }
    auto images = downloadImages(restore ? ImageSet::RootFileSystem : ImageSet::DiskImage,
                                 arguments.usbpath, version, platformDescription);
    if (!images) {
        trace::emit(trace::Level::Error, trace::kRecovery, images.error().human());
        return fail(images.error());
    }
    FlashSettings settings;
    settings.usbPath = images.value().usbPath;
    settings.bootImage = images.value().bootImage;
    settings.systemImage = images.value().systemImage;
    settings.scriptsFolder = uuu.value().scriptsFolder;
    settings.command = command;
    settings.operation = restore ? FlashOperation::Restore : FlashOperation::Reset;
    auto flashed = flashDevice(settings, uuu.value().program, arguments.delay, arguments.verbosity);
    if (!flashed)
        return fail(RecoveryError(flashed.error()));
    return Done {};
}

} // namespace

DeviceVerdict deviceVerdict(const DetectedDevice &device)
{
    if (device.mode == BootMode::ImxSdp && device.product == Product::NxpImx8)
        return {"imx8", "IPL", "OK"};
    if (device.mode == BootMode::ImxSdp
        && (device.product == Product::NxpImx93 || device.product == Product::Family4
            || device.product == Product::Family5))
        return {"imx93", "IPL", "OK"};
    return {"UNKNOWN", "UNKNOWN", "FAIL"};
}

std::string_view versionVerdict(const SemVer &own, const SemVer &latest)
{
    SemVer comparison = own;
    comparison.pre.clear();
    comparison.build.clear();
    const auto order = compare(comparison, latest);
    const bool pre = !own.pre.empty();
    if (order < 0)
        return pre ? "this version has changes based on a version older than the latest release"
                   : "an update is available";
    if (order == 0)
        return pre ? "this version has changes compared to latest release"
                   : "this version is up-to-date";
    return pre ? "this version has changes based on a version newer than the latest release"
               : "this version is newer than latest release";
}

int runRecoveryTool(std::vector<std::string> argv)
{
    const std::string version(versionText());
    auto parsed = parseArguments(std::move(argv));
    if (const auto *exit = std::get_if<ParseExit>(&parsed))
        return exit->status;
    const Arguments &arguments = std::get<Arguments>(parsed);
    trace::setup(arguments.trace_json, trace::levelForVerbosity(arguments.verbosity),
                 colourWanted());
    trace::emit(trace::Level::Debug, trace::kRecovery,
                "Loaded config for: " + platformConfig().osName);
    const std::string platformDescription = platformConfig().description;
    const std::string command(commandName(arguments.command));
    Result result = Done {};
    switch (arguments.command) {
    case Commands::CliMarkdown:
        printOut(cliMarkdown() + "\n");
        break;
    case Commands::CheckVersion:
        result = checkVersion(version, platformDescription);
        break;
    case Commands::DiscoverDevice:
        result = discoverDevice(command, arguments);
        break;
    case Commands::Restore:
    case Commands::Reset:
        result = recover(command, arguments, version, platformDescription);
        break;
    case Commands::Artifacts: {
        auto done = arguments.clear ? clearArtifacts() : listArtifacts();
        if (!done)
            result = fail(RecoveryError(done.error()));
        break;
    }
    }
    if (result)
        return 0;
    // A person reads this line: the variant names of the diagnostic form stay out of it.
    printError(result.error().explain());
    return 1;
}

} // namespace qzrecover
