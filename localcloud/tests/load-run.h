#pragma once

// The run of a load test: every client started at once, then waited for until all are done
// or the deadline passes, with the service's memory read before and after.

#include "localcloud/testing/server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace lctest {

struct LoadRun
{
    bool finished = false;
    qint64 seconds = 0;
    std::optional<qint64> residentKiBBefore;
    std::optional<qint64> residentKiBAfter;
};

// Clients have start() and done().
template<typename Client>
LoadRun runLoad(localcloud::testing::Server &server,
                const std::vector<std::unique_ptr<Client>> &clients, int deadlineMs)
{
    LoadRun run;
    run.residentKiBBefore = server.residentKiB();
    QElapsedTimer elapsed;
    elapsed.start();
    for (const auto &client : clients)
        client->start();
    run.finished = QTest::qWaitFor(
        [&] {
            return std::all_of(clients.begin(), clients.end(),
                               [](const auto &client) { return client->done(); });
        },
        deadlineMs);
    run.seconds = elapsed.elapsed() / 1000;
    run.residentKiBAfter = server.residentKiB();
    ::testing::Test::RecordProperty("residentKiBBefore", int(run.residentKiBBefore.value_or(-1)));
    ::testing::Test::RecordProperty("residentKiBAfter", int(run.residentKiBAfter.value_or(-1)));
    return run;
}

} // namespace lctest
