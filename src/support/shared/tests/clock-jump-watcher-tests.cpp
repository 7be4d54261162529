#include "shared/clock-jump-watcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using cloudclock::ClockJumpWatcher;
using cloudclock::ClockSample;

// The date and the elapsed time move on from one sample to the next by their own steps: the
// date set forward or back is a date step unlike the elapsed one.
TEST(ClockJumpWatcher, tellsADateSetForwardOrBackWithItsSizeAndNothingElse)
{
    struct Step
    {
        std::chrono::milliseconds date;
        std::chrono::milliseconds elapsed;
    };
    struct Row
    {
        const char *name;
        std::vector<Step> steps;
        std::vector<std::chrono::milliseconds> told;
    };
    const std::vector<Row> rows {
        {"time passing", {{2s, 2s}, {2s, 2s}}, {}},
        {"a reading a little off", {{2100ms, 2s}, {1900ms, 2s}}, {}},
        {"set right after a day ahead", {{2s, 2s}, {2s - 24h, 2s}, {2s, 2s}}, {-24h}},
        {"set an hour forward", {{1h + 2s, 2s}}, {1h}},
        // Drift that adds up is told once it is more than a reading's own error.
        {"drifting", {{3s, 2s}, {3s, 2s}, {3s, 2s}}, {3s}},
        // Elapsed time goes on while the machine sleeps, and so does the date.
        {"a sleep of an hour", {{1h, 1h}}, {}},
        {"set back and forth", {{2s - 5min, 2s}, {2s + 5min, 2s}}, {-5min, 5min}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ClockSample now {std::chrono::system_clock::time_point(1'700'000'000s), 1000s};
        ClockJumpWatcher watcher(1h, [&now] { return now; });
        std::vector<std::chrono::milliseconds> told;
        QObject::connect(&watcher, &ClockJumpWatcher::jumped,
                         [&told](std::chrono::milliseconds by) { told.push_back(by); });
        for (const Step &step : row.steps) {
            now.date += step.date;
            now.elapsed += step.elapsed;
            watcher.check();
        }
        EXPECT_EQ(told, row.told);
    }
}

TEST(ClockJumpWatcher, theComputersClocksShowNoJumpWhileNobodySetsTheDate)
{
    ClockJumpWatcher watcher;
    int jumps = 0;
    QObject::connect(&watcher, &ClockJumpWatcher::jumped, [&jumps] { ++jumps; });
    watcher.check();
    EXPECT_EQ(jumps, 0);
}

} // namespace
