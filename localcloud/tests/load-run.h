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

// The service for a load run: what the run asserts is that every exchange ends as it
// should within the run's deadline, not how soon. On a machine busy with other builds a
// client of the run, or the service itself, went half a minute without a turn, and the
// service's own deadlines for a handshake, a head or a stalled answer closed connections
// that were merely slow; here they are the run's.
inline bool startForLoad(localcloud::testing::Server &server, int deadlineMs)
{
    const QString seconds = QString::number(std::min(deadlineMs / 1000, 3600));
    localcloud::testing::ServerOptions options;
    options.extraArguments
        = {QStringLiteral("--hello-timeout"),   seconds, QStringLiteral("--head-timeout"), seconds,
           QStringLiteral("--request-timeout"), seconds};
    return server.start(options);
}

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
