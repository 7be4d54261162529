#pragma once

// One run of the flashing program, watched from its start to its exit: its standard-output
// lines relayed cleaned of terminal sequences, its standard-error lines as they are.

#include "recovery/core/errors.h"
#include "recovery/core/outcome.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzrecover {

// The "uuu.stdout: " line for one standard-output line, or none when nothing is left of it
// or the relay switch is off.
std::optional<std::string> relayUuuOutput(bool relaySwitch, std::string_view line);

// How long the flashing program may run without a line on either stream before it counts
// as stalled (QZ_RECOVER_UUU_STALL_SECONDS replaces the default).
std::chrono::seconds uuuStallLimit();

// The exit code, or the UuuError IO of a program that could not be started or whose watch
// ended without an exit (a read error, invalid UTF-8, a stall). In that case the program is
// stopped before this returns: no second flashing program may run beside it.
Outcome<std::int32_t, UuuError> runAndRelay(const std::filesystem::path &program,
                                            const std::vector<std::string> &arguments,
                                            bool relaySwitch);

} // namespace qzrecover
