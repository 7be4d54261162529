#pragma once

// A manager over the fake transport, clock and token provider, with one client, and a way
// to send a request and keep what reached its reply callback.

#include "fakes/fake-auth-provider.h"
#include "fakes/fake-backend.h"
#include "fakes/fake-clock.h"

#include "http/client.h"
#include "http/manager.h"
#include "http/reply.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// Readable QString values in failed expectations.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace httptest {

// What one reply callback received.
struct ReplyRecord
{
    http::RequestId id;
    std::optional<int> status;
    std::optional<http::Error> error;
    QByteArray body;
    http::ReplyHeaders headers;
};

struct Replies
{
    std::vector<ReplyRecord> received;

    int count() const { return static_cast<int>(received.size()); }
    const ReplyRecord &last() const { return received.back(); }
};

// A pause of a host as the client announced it, with the time it was announced at.
struct HostDelayChange
{
    QString host;
    std::chrono::steady_clock::time_point end;
    std::chrono::steady_clock::time_point announced;

    std::chrono::milliseconds pause() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - announced);
    }
};

class ManagerFixture : public ::testing::Test
{
protected:
    ManagerFixture()
    {
        auto fakeBackend = std::make_unique<FakeBackend>();
        backend = fakeBackend.get();
        auto fakeProvider = std::make_unique<FakeAuthProvider>();
        provider = fakeProvider.get();
        manager = std::make_unique<http::Manager>(std::move(fakeProvider), std::move(fakeBackend),
                                                  clock);
        client = manager->createClient(QZ_HTTP_CALLER);
        QObject::connect(client.get(), &http::Client::hostDelayChanged,
                         [this](const QString &host, std::chrono::steady_clock::time_point end) {
                             hostDelays.push_back({host, end, clock.now()});
                         });
    }
    ~ManagerFixture() override
    {
        client.reset();
        manager.reset();
        // The queued clean-up of aborted transactions goes with the manager.
        QCoreApplication::processEvents();
    }

    // A request to a named host, so that no test depends on the gateway's address.
    http::Request request(http::RequestMethod method = http::RequestMethod::Get,
                          http::AuthMode authMode = http::AuthMode::None,
                          const char *path = "/sync/v4/root") const
    {
        http::Request made = client->createRequest(method, path, authMode);
        made.setHost(QStringLiteral("api.cloud.test"));
        return made;
    }

    // A host of its own for each row of a table, so that no row meets another's pause.
    http::Request requestForRow(int row,
                                http::RequestMethod method = http::RequestMethod::Get) const
    {
        http::Request made = request(method);
        made.setHost(QStringLiteral("host%1.cloud.test").arg(row));
        return made;
    }

    std::shared_ptr<Replies> send(http::Request made, const http::TransferCallbacks &callbacks = {})
    {
        auto replies = std::make_shared<Replies>();
        client->send(
            std::move(made),
            [replies](const http::Reply &reply) {
                replies->received.push_back({reply.requestId(), reply.statusCode(), reply.error(),
                                             reply.readAll(), reply.headers()});
            },
            callbacks);
        return replies;
    }

    // The declaration order is the destruction order in reverse: the clock outlives the
    // manager's timers.
    FakeClock clock;
    FakeBackend *backend = nullptr;
    FakeAuthProvider *provider = nullptr;
    std::unique_ptr<http::Manager> manager;
    std::unique_ptr<http::Client> client;
    std::vector<HostDelayChange> hostDelays;
};

} // namespace httptest
