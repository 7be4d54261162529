#pragma once

// The process-wide trace: records with a level, a target, a message and named fields,
// written to standard output as console lines or JSON lines (the form the desktop program
// reads). Set up once, before the first record; records may come from any thread.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qzrecover::trace {

enum class Level { Trace, Debug, Info, Warn, Error };

struct Field
{
    std::string name;
    std::variant<std::string, double> value;
};

struct Record
{
    Level level = Level::Info;
    std::string_view target;
    std::string_view message;
    const std::vector<Field> *fields = nullptr;
};

inline constexpr std::string_view kRecovery = "recovery_cli::recovery";
inline constexpr std::string_view kFlash = "recovery_cli::flash";
inline constexpr std::string_view kUsb = "recovery_core::usb";
inline constexpr std::string_view kDownload = "recovery_core::download";
inline constexpr std::string_view kPublicAccess = "recovery_core::public_access";
// The HTTP client's own records, forwarded at the trace level.
inline constexpr std::string_view kCurl = "libcurl";

// The most detailed level written for a -v count.
Level levelForVerbosity(unsigned verbosity);

// A second call is a broken invariant and ends the process with status 101.
void setup(bool json, Level mostDetailed, bool colour);

bool enabled(Level level);
void emit(Level level, std::string_view target, std::string_view message,
          const std::vector<Field> &fields = {});

// 2025-03-07T14:05:09.042117Z: UTC, truncated to microseconds.
std::string timestampText(std::chrono::sys_time<std::chrono::microseconds> time);

std::string jsonLine(const Record &record, std::chrono::system_clock::time_point time);
// time absent: the clock could not be read.
std::string consoleLine(const Record &record,
                        std::optional<std::chrono::system_clock::time_point> time, bool colour);

} // namespace qzrecover::trace
