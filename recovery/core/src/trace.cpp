/*
 * Writes trace records to standard output, each as a JSON line or a console line. setup() runs
 * once and fixes the format, the most detailed level shown and the spdlog logger; until then
 * enabled() answers false and emit() drops what it is given. emit() leaves a pointer to its record
 * in a thread-local, and the formatter, called by spdlog within the same call, picks it up and
 * passes it to jsonLine() or consoleLine() with spdlog's own time.
 */
#include "recovery/core/trace.h"

#include "recovery/core/text.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qzrecover::trace {

namespace {

// This table and the next are indexed by the number of a Level, so their order must follow the
// enum: index 3 gives WARN and its colour.
constexpr std::string_view kLevelNames[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR"};
constexpr std::string_view kLevelColours[]
    = {"\x1b[35m", "\x1b[34m", "\x1b[32m", "\x1b[33m", "\x1b[31m"};
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kItalic = "\x1b[3m";
constexpr std::string_view kReset = "\x1b[0m";

// The record being written on this thread: spdlog carries a message and a level only, so
// the formatter finds the target and the fields here. The logger is synchronous, so the
// formatter runs inside emit() on the same thread.
thread_local const Record *t_record = nullptr;

struct Settings
{
    bool json = false;
    bool colour = false;
};
Settings g_settings;
std::atomic<bool> g_setUp = false;
std::atomic<int> g_mostDetailed = static_cast<int>(Level::Warn);
std::shared_ptr<spdlog::logger> g_logger;

std::string jsonString(std::string_view text)
{
    // nlohmann escapes exactly the quotation mark, the reverse solidus and U+0000..U+001F
    // and leaves everything else, the solidus and UTF-8 included, as it is.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string jsonValue(const Field &field)
{
    if (const auto *text = std::get_if<std::string>(&field.value))
        return jsonString(*text);
    const double number = std::get<double>(field.value);
    // JSON has no form for these; null keeps the line parseable.
    if (!std::isfinite(number))
        return "null";
    return numberText(number);
}

// Console counterpart of jsonValue(): infinities and NaN go straight to numberText(), as this line
// need not be valid JSON.
std::string diagnosticValue(const Field &field)
{
    if (const auto *text = std::get_if<std::string>(&field.value))
        return quotedText(*text);
    return numberText(std::get<double>(field.value));
}

class TraceFormatter : public spdlog::formatter
{
public:
    void format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) override
    {
        // A message logged without emit() has no record on this thread. It is shown as a WARN with
        // its payload as the message, and the null fields pointer makes the line builders skip the
        // fields.
        const Record fallback {Level::Warn, "qz_recover",
                               std::string_view(msg.payload.data(), msg.payload.size()), nullptr};
        const Record &record = t_record ? *t_record : fallback;
        const std::string line = g_settings.json ? jsonLine(record, msg.time)
                                                 : consoleLine(record, msg.time, g_settings.colour);
        dest.append(line.data(), line.data() + line.size());
    }
    // The formatter has no members, all its context being in the globals, so a new object is as
    // good as a copy.
    std::unique_ptr<spdlog::formatter> clone() const override
    {
        return std::make_unique<TraceFormatter>();
    }
};

spdlog::level::level_enum spdlogLevel(Level level)
{
    switch (level) {
    case Level::Trace:
        return spdlog::level::trace;
    case Level::Debug:
        return spdlog::level::debug;
    case Level::Info:
        return spdlog::level::info;
    case Level::Warn:
        return spdlog::level::warn;
    case Level::Error:
        return spdlog::level::err;
    }
    return spdlog::level::err;
}

} // namespace

Level levelForVerbosity(unsigned verbosity)
{
    // A count past the most detailed level keeps that level: one more -v never shows less.
    switch (verbosity) {
    case 0:
        return Level::Warn;
    case 1:
        return Level::Info;
    case 2:
        return Level::Debug;
    default:
        return Level::Trace;
    }
}

void setup(bool json, Level mostDetailed, bool colour)
{
    // exchange() sets the flag and reads the old value in one step, so only the first call goes
    // on; a later one ends the process with status 101.
    if (g_setUp.exchange(true)) {
        std::fputs("the trace output was set up twice\n", stderr);
        std::exit(101);
    }
    g_settings = {json, colour && !json};
    auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    g_logger = std::make_shared<spdlog::logger>("qz_recover", std::move(sink));
    g_logger->set_formatter(std::make_unique<TraceFormatter>());
    // spdlog loggers start at info, so without this line Debug and Trace records would pass
    // enabled() and then be dropped by the logger.
    g_logger->set_level(spdlogLevel(mostDetailed));
    // trace is spdlog's lowest level, so each record is flushed as it is written.
    g_logger->flush_on(spdlog::level::trace);
    g_logger->set_error_handler([](const std::string &message) {
        std::fprintf(stderr, "a trace record could not be written: %s\n", message.c_str());
    });
    g_mostDetailed = static_cast<int>(mostDetailed);
}

bool enabled(Level level)
{
    // With Info (2) as the limit, Debug (1) is refused and Warn (3) passes. The first test keeps
    // emit() from using g_logger while it is still null.
    return g_setUp.load(std::memory_order_relaxed)
        && static_cast<int>(level) >= g_mostDetailed.load(std::memory_order_relaxed);
}

void emit(Level level, std::string_view target, std::string_view message,
          const std::vector<Field> &fields)
{
    if (!enabled(level))
        return;
    const Record record {level, target, message, &fields};
    t_record = &record;
    g_logger->log(spdlogLevel(level), spdlog::string_view_t(message.data(), message.size()));
    // The record dies with this call. A pointer left behind would make the formatter read a dead
    // object for a later message logged on this thread without emit().
    t_record = nullptr;
}

std::string timestampText(std::chrono::sys_time<std::chrono::microseconds> micros)
{
    using namespace std::chrono;
    // floor() rounds towards the past, so the time of day is never negative. One microsecond
    // before the epoch gives day -1 and 23:59:59.999999, thus 1969-12-31T23:59:59.999999Z.
    const auto days = floor<std::chrono::days>(micros);
    const year_month_day date(days);
    const hh_mm_ss clock(micros - days);
    const int year = static_cast<int>(date.year());
    // Only years outside 0 to 9999 carry a sign: 10000 becomes +10000 and -5 becomes -0005.
    char yearText[16];
    if (year > 9999)
        std::snprintf(yearText, sizeof yearText, "+%d", year);
    else if (year < 0)
        std::snprintf(yearText, sizeof yearText, "-%04d", -year);
    else
        std::snprintf(yearText, sizeof yearText, "%04d", year);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s-%02u-%02uT%02d:%02d:%02lld.%06lldZ", yearText,
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()),
                  static_cast<long long>(clock.subseconds().count()));
    return buffer;
}

std::string jsonLine(const Record &record, std::chrono::system_clock::time_point time)
{
    // Put together by hand to fix the key order: an nlohmann object would sort its keys and place
    // fields and level before timestamp.
    std::string line = "{\"timestamp\":"
        + jsonString(timestampText(std::chrono::floor<std::chrono::microseconds>(time)))
        + ",\"level\":\"" + std::string(kLevelNames[static_cast<int>(record.level)])
        + "\",\"fields\":{\"message\":" + jsonString(record.message);
    if (record.fields) {
        for (const Field &field : *record.fields)
            line += "," + jsonString(field.name) + ":" + jsonValue(field);
    }
    line += "},\"target\":" + jsonString(record.target) + "}\n";
    return line;
}

std::string consoleLine(const Record &record,
                        std::optional<std::chrono::system_clock::time_point> time, bool colour)
{
    const auto styled = [colour](std::string_view style, std::string_view text) {
        return colour ? std::string(style) + std::string(text) + std::string(kReset)
                      : std::string(text);
    };
    std::string level(kLevelNames[static_cast<int>(record.level)]);
    // Padded before styling, so that only letters count towards the width: INFO gets one space,
    // ERROR none. The subtraction is unsigned, so no level name may exceed five letters.
    level.insert(0, 5 - level.size(), ' ');
    std::string line
        = styled(kDim,
                 time ? timestampText(std::chrono::floor<std::chrono::microseconds>(*time))
                      : "<unknown time>")
        + " " + styled(kLevelColours[static_cast<int>(record.level)], level) + " "
        + styled(kDim, std::string(record.target) + ":") + " " + std::string(record.message);
    if (record.fields) {
        for (const Field &field : *record.fields) {
            // With position 0, rfind can match only at the start, so catalog.id is still shown.
            // jsonLine() writes the skipped fields too.
            if (field.name.rfind("log.", 0) == 0)
                continue;
            line += " " + styled(kItalic, field.name) + styled(kDim, "=") + diagnosticValue(field);
        }
    }
    line += '\n';
    return line;
}

} // namespace qzrecover::trace
