#include "flash.h"

#include "relay.h"

#include "recovery/core/console.h"
#include "recovery/core/text.h"
#include "recovery/core/trace.h"

#include <cstdlib>
#include <thread>

namespace qzrecover {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string joined(const std::vector<std::string> &arguments)
{
    std::string text;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        text += (i ? " " : "") + arguments[i];
    return text;
}

} // namespace

double stepProgress(std::size_t index, std::size_t count)
{
    return static_cast<double>(index + 1) * 100.0 / static_cast<double>(count);
}

std::string failureText(const std::vector<std::string> &arguments, std::int32_t code)
{
    return "uuu call failed for " + listForm(arguments) + " with code: " + std::to_string(code);
}

std::chrono::milliseconds restartTick()
{
    if (const auto ms = positiveNumberFromEnvironment("QZ_RECOVER_RESTART_TICK_MS"))
        return std::chrono::milliseconds(*ms);
    return std::chrono::seconds(1);
}

Outcome<Done, UuuError> flashDevice(const FlashSettings &settings,
                                    const std::filesystem::path &program, std::uint64_t delayMs,
                                    std::uint8_t verbosity)
{
    const StepPaths paths {settings.scriptsFolder.string(), settings.bootImage.string(),
                           settings.systemImage ? settings.systemImage->string() : std::string()};
    const Clock::time_point runStart = Clock::now();
    auto plan = choosePlan(settings.operation, detectDevice(settings.usbPath));
    if (!plan)
        return fail(plan.error());
    const std::vector<FlashStep> &steps = plan.value();
    const std::string operation(operationName(settings.operation));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Clock::time_point stepStart = Clock::now();
        const FlashStep step = steps[i];
        if (step == FlashStep::FBSSHPubKey)
            continue;
        if (step == FlashStep::FBLockUnlock)
            trace::emit(trace::Level::Info, trace::kFlash, "Lock-unlock action: lock-reset");
        std::vector<std::string> arguments = {"-m", settings.usbPath};
        for (std::string &argument : stepArguments(step, paths))
            arguments.push_back(std::move(argument));
        auto exit = runAndRelay(program, arguments, verbosity != 0);
        if (!exit)
            return fail(exit.error());
        if (exit.value() != 0) {
            const std::string text = failureText(arguments, exit.value());
            // The second boot partition may refuse its copy on older boot loaders; the
            // tablet starts from the first one all the same.
            if (step != FlashStep::FBWriteUBootB) {
                trace::emit(trace::Level::Error, trace::kFlash, text);
                return fail(UuuError {UuuError::Kind::UUUFailure, {}, exit.value(), {}, {}});
            }
            trace::emit(trace::Level::Info, trace::kFlash, text);
        }
        const double progress = stepProgress(i, steps.size());
        printOut("Command completed in " + secondsText(secondsSince(stepStart)) + "s, total "
                 + secondsText(secondsSince(runStart)) + "s [uuu " + joined(arguments) + "]\n");
        trace::emit(trace::Level::Info, trace::kFlash, settings.command,
                    {{"command", settings.command},
                     {"task", std::string(stepName(step))},
                     {"progress", progress},
                     {"status", std::string("PENDING")},
                     {"flashmode_cmd", operation}});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }
    const auto tick = restartTick();
    for (int pass = 1; pass <= 10; ++pass) {
        for (int t = 0; t < pass; ++t) {
            std::this_thread::sleep_for(tick);
            printOut(".");
        }
        if (detectDevice(settings.usbPath).mode == BootMode::Linux) {
            printOut(".\n\nDevice has restarted, it seems like the recovery was successful!\n");
            trace::emit(trace::Level::Info, trace::kFlash, settings.command,
                        {{"command", settings.command},
                         {"progress", 100.0},
                         {"status", std::string("OK")},
                         {"uuu_usbpath", settings.usbPath}});
            return Done {};
        }
    }
    printOut(".\n");
    return fail(UuuError {UuuError::Kind::DeviceNotRestarted, settings.command, 0, {}, {}});
}

} // namespace qzrecover
