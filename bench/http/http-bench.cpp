// The request manager's own cost: 10,000 small requests through a client, the manager and
// a transport that answers at once, with no network. Reported as requests per second and
// bytes allocated per request, answered either straight from the transport or from the
// event loop, as a real transport answers.

#include "fakes/fake-backend.h"

#include "http/client.h"
#include "http/clock.h"
#include "http/manager.h"
#include "http/reply.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> s_allocatedBytes {0};

} // namespace

// Every allocation of the process is counted, so a run counts what the manager, its
// transactions and the fake transport allocate between two readings.
void *operator new(std::size_t size)
{
    s_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

constexpr int kRequests = 10000;
const QByteArray kBody = R"({"hash":"3f2a","generation":7})";

enum class Answering { Direct, EventLoop };

void runRequests(benchmark::State &state, Answering answering)
{
    auto fakeBackend = std::make_unique<httptest::FakeBackend>();
    httptest::FakeBackend *backend = fakeBackend.get();
    backend->keepSent = false;
    const httptest::FakeBackend::Server server
        = [](const http::Request &) { return httptest::FakeResponse::withStatus(200, kBody); };
    if (answering == Answering::EventLoop)
        backend->setServer(server);
    // The system clock: each transaction makes the Qt timer that it makes in the program.
    http::Manager manager(nullptr, std::move(fakeBackend), http::Clock::system());
    manager.setUserAgent("bench/1.0");
    auto client = manager.createClient(QZ_HTTP_CALLER);

    int good = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        good = 0;
        const std::size_t before = s_allocatedBytes.load(std::memory_order_relaxed);
        for (int i = 0; i < kRequests; ++i) {
            http::Request request = client->createRequest(http::RequestMethod::Get, "/sync/v4/root",
                                                          http::AuthMode::None);
            request.setHost(QStringLiteral("api.cloud.test"));
            client->send(std::move(request), [&good](const http::Reply &reply) {
                if (reply.hasStatus(200) && reply.readAll() == kBody)
                    ++good;
            });
        }
        if (answering == Answering::Direct) {
            backend->answerPending(server);
        } else {
            while (manager.hasPendingReplies())
                QCoreApplication::processEvents();
        }
        bytes += s_allocatedBytes.load(std::memory_order_relaxed) - before;
        if (good != kRequests) {
            state.SkipWithError("not every request got its reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["bytes/request"] = benchmark::Counter(static_cast<double>(bytes) / kRequests,
                                                         benchmark::Counter::kAvgIterations);
    client.reset();
}

void BM_ManagerRequestsAnsweredDirectly(benchmark::State &state)
{
    runRequests(state, Answering::Direct);
}
BENCHMARK(BM_ManagerRequestsAnsweredDirectly)->Unit(benchmark::kMillisecond);

void BM_ManagerRequestsAnsweredFromEventLoop(benchmark::State &state)
{
    runRequests(state, Answering::EventLoop);
}
BENCHMARK(BM_ManagerRequestsAnsweredFromEventLoop)->Unit(benchmark::kMillisecond);

} // namespace
