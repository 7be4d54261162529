#pragma once

// The flash run: the plan's flashing-program runs one after the other, a progress record
// after each, then the wait for the tablet to come back in its running mode.

#include "flash-plan.h"

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace qzrecover {

// (i + 1) * 100 / n, in that order, in double precision.
double stepProgress(std::size_t index, std::size_t count);

// "uuu call failed for ["-m", ...] with code: 1"
std::string failureText(const std::vector<std::string> &arguments, std::int32_t code);

// The restart wait's tick: one second; tests of the wait itself may shorten it through
// QZ_RECOVER_RESTART_TICK_MS.
std::chrono::milliseconds restartTick();

Outcome<Done, UuuError> flashDevice(const FlashSettings &settings,
                                    const std::filesystem::path &program, std::uint64_t delayMs,
                                    std::uint8_t verbosity);

} // namespace qzrecover
