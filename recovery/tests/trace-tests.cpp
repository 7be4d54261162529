// The trace's two line forms, byte for byte: the JSON lines the desktop program reads and
// the console lines a person reads.

#include "recovery/core/trace.h"

#include <gtest/gtest.h>

namespace qzrecover::trace {
namespace {

using namespace std::chrono;

sys_time<microseconds> at(int y, unsigned mo, unsigned d, int h, int mi, int s, long us)
{
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s)
        + microseconds(us);
}

TEST(Trace, Timestamps)
{
    EXPECT_EQ(timestampText(at(2025, 3, 7, 14, 5, 9, 42117)), "2025-03-07T14:05:09.042117Z");
    // Truncated, not rounded, to microseconds.
    const Record record {Level::Info, "t", "m", nullptr};
    EXPECT_EQ(consoleLine(record, at(2025, 3, 7, 14, 5, 9, 42117) + nanoseconds(999), false),
              "2025-03-07T14:05:09.042117Z  INFO t: m\n");
    EXPECT_EQ(timestampText(at(10000, 1, 1, 0, 0, 0, 0)), "+10000-01-01T00:00:00.000000Z");
    EXPECT_EQ(timestampText(at(-5, 1, 1, 0, 0, 0, 0)), "-0005-01-01T00:00:00.000000Z");
}

TEST(Trace, JsonLines)
{
    const auto time = at(2025, 3, 7, 14, 5, 9, 42117);
    struct Row
    {
        const char *name;
        Level level;
        const char *target;
        const char *message;
        std::vector<Field> fields;
        const char *line;
    };
    const std::vector<Row> rows = {
        {"step record",
         Level::Info,
         "recovery_cli::flash",
         "restore",
         {{"command", std::string("restore")},
          {"task", std::string("SDPSBoot")},
          {"progress", 14.285714285714286},
          {"status", std::string("PENDING")},
          {"flashmode_cmd", std::string("restore")}},
         R"({"timestamp":"2025-03-07T14:05:09.042117Z","level":"INFO","fields":{"message":"restore","command":"restore","task":"SDPSBoot","progress":14.285714285714286,"status":"PENDING","flashmode_cmd":"restore"},"target":"recovery_cli::flash"})"},
        {"whole number keeps .0",
         Level::Info,
         "recovery_cli::flash",
         "reset",
         {{"progress", 100.0}, {"status", std::string("OK")}},
         R"({"timestamp":"2025-03-07T14:05:09.042117Z","level":"INFO","fields":{"message":"reset","progress":100.0,"status":"OK"},"target":"recovery_cli::flash"})"},
        {"escapes only what JSON needs",
         Level::Error,
         "recovery_cli::recovery",
         "a \"b\" \\ c\nd\te/f \xc3\xa9 \x01\x7f",
         {},
         "{\"timestamp\":\"2025-03-07T14:05:09.042117Z\",\"level\":\"ERROR\",\"fields\":{"
         "\"message\":"
         "\"a \\\"b\\\" \\\\ c\\nd\\te/f \xc3\xa9 "
         "\\u0001\x7f\"},\"target\":\"recovery_cli::recovery\"}"},
        {"ids as decimal texts",
         Level::Debug,
         "recovery_core::usb",
         "Found USB device by enumeration",
         {{"usb_vendor_id", std::string("8137")}, {"usb_product_id", std::string("308")}},
         R"({"timestamp":"2025-03-07T14:05:09.042117Z","level":"DEBUG","fields":{"message":"Found USB device by enumeration","usb_vendor_id":"8137","usb_product_id":"308"},"target":"recovery_core::usb"})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Record record {row.level, row.target, row.message, &row.fields};
        EXPECT_EQ(jsonLine(record, time), std::string(row.line) + "\n");
    }
}

TEST(Trace, ConsoleLines)
{
    const auto time = at(2025, 3, 7, 14, 5, 9, 42117);
    const std::vector<Field> fields = {
        {"status", std::string("OK")}, {"progress", 20.0}, {"log.target", std::string("hidden")}};
    const Record record {Level::Info, "recovery_cli::flash", "restore", &fields};
    EXPECT_EQ(consoleLine(record, time, false),
              "2025-03-07T14:05:09.042117Z  INFO recovery_cli::flash: restore status=\"OK\" "
              "progress=20.0\n");
    EXPECT_EQ(consoleLine(record, std::nullopt, false),
              "<unknown time>  INFO recovery_cli::flash: restore status=\"OK\" progress=20.0\n");
    EXPECT_EQ(
        consoleLine(record, time, true),
        "\x1b[2m2025-03-07T14:05:09.042117Z\x1b[0m \x1b[32m INFO\x1b[0m "
        "\x1b[2mrecovery_cli::flash:\x1b[0m restore \x1b[3mstatus\x1b[0m\x1b[2m=\x1b[0m\"OK\" "
        "\x1b[3mprogress\x1b[0m\x1b[2m=\x1b[0m20.0\n");
    const Record error {Level::Error, "t", "m", nullptr};
    EXPECT_EQ(consoleLine(error, time, false), "2025-03-07T14:05:09.042117Z ERROR t: m\n");
    EXPECT_NE(consoleLine(error, time, true).find("\x1b[31mERROR"), std::string::npos);
}

TEST(Trace, LevelsForVerbosity)
{
    // Past the most detailed level a count keeps it.
    const std::vector<std::pair<unsigned, Level>> rows
        = {{0, Level::Warn},  {1, Level::Info},  {2, Level::Debug},
           {3, Level::Trace}, {4, Level::Trace}, {255, Level::Trace}};
    for (const auto &[count, level] : rows)
        EXPECT_EQ(levelForVerbosity(count), level) << "-v count " << count;
}

} // namespace
} // namespace qzrecover::trace
