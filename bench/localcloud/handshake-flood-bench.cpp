// How fast the local cloud answers a real client beside a flood of TLS hellos that another
// user of the machine sends: a signed request on a new connection, as the program makes one,
// timed from its connect to its answer's head; without the flood and beside it, in the same
// run. The target beside the flood: every answer within a second (the counters "worst_ms" and
// "over_1s"). The flood is the tests' (localcloud/testing/hello-flood.h): six threads, 600
// connections that stall in their handshake and 300 that come again as soon as they are
// answered. Taking another user's identity on the flood's threads needs the rights of root.

#include "benchsupport/quick.h"
#include "localcloud/testing/hello-flood.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using localcloud::testing::HelloFlood;

struct FloodSetup
{
    FloodSetup()
    {
        if (!server.start()) {
            error = server.errorString();
            return;
        }
        localcloud::testing::HttpsClient https(server.url(), server.sslConfiguration());
        token = localcloud::testing::pairDevice(server, https, "bench-flood").userToken;
        hello = localcloud::testing::clientHello(server);
        if (token.isEmpty() || hello.size() <= 5)
            error = QStringLiteral("pairing or the client's hello failed");
    }

    QByteArray request() const
    {
        return "GET /sync/v4/root HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
            + "\r\nConnection: close\r\n\r\n";
    }

    localcloud::testing::Server server;
    QByteArray token;
    QByteArray hello;
    QString error;
    // What a fresh account is answered, without the flood; every answer must be this.
    int status = 0;
};

FloodSetup &floodSetup()
{
    static FloodSetup instance;
    return instance;
}

void BM_SignedRequestOnNewConnection(benchmark::State &state, bool flooded)
{
    FloodSetup &s = floodSetup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    if (s.status == 0)
        s.status = localcloud::testing::answerOnNewConnection(s.server, s.request(), 60000).status;
    std::vector<std::unique_ptr<HelloFlood>> flood;
    if (flooded) {
        for (int thread = 0; thread < 3; ++thread) {
            for (const auto &[kind, inFlight] :
                 {std::pair {HelloFlood::Kind::Stall, 200}, {HelloFlood::Kind::Repeat, 100}}) {
                flood.push_back(std::make_unique<HelloFlood>(s.server.port(), s.hello, inFlight,
                                                             kind, localcloud::testing::OtherUser));
                if (!flood.back()->error().isEmpty()) {
                    state.SkipWithError(flood.back()->error().toStdString().c_str());
                    return;
                }
            }
        }
        // Until the flood has filled the service's places.
        QElapsedTimer warmUp;
        warmUp.start();
        while (warmUp.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    qint64 worst = 0;
    int overSecond = 0;
    for (auto _ : state) {
        const auto answer
            = localcloud::testing::answerOnNewConnection(s.server, s.request(), 60000);
        if (answer.status != s.status) {
            state.SkipWithError(answer.reset ? "a client was reset" : "a client was not answered");
            return;
        }
        state.SetIterationTime(double(answer.elapsedMs) / 1000);
        worst = std::max(worst, answer.elapsedMs);
        overSecond += answer.elapsedMs > 1000 ? 1 : 0;
    }
    long hellos = 0;
    for (const auto &thread : flood)
        hellos += thread->hellos();
    state.counters["worst_ms"] = double(worst);
    state.counters["over_1s"] = overSecond;
    state.counters["flood_hellos"] = double(hellos);
}

// Beside the flood a request of the sanitizer build takes about a second: a quick run sends
// a few.
BENCHMARK_CAPTURE(BM_SignedRequestOnNewConnection, calm, false)
    ->UseManualTime()
    ->Iterations(benchsupport::sized(20, 3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SignedRequestOnNewConnection, beside_hello_flood, true)
    ->UseManualTime()
    ->Iterations(benchsupport::sized(20, 3))
    ->Unit(benchmark::kMillisecond);

} // namespace
