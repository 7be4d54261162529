// Destroying a transaction at any point of its exchange: none of its functions is called
// after that, nothing that the transport still does reaches the destroyed object (which the
// sanitizer build sees), and the transport goes on serving. The request manager destroys
// transactions from anywhere: a token failure, a logout, a caller's function.

#include "backends/backend-fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <fmt/format.h>

#include <functional>
#include <ostream>
#include <tuple>

namespace httptest {
namespace {

// Sees the events that drive a transport on this thread: queued calls (through which Qt's
// network thread reports the steps of an exchange, the end of the handshake among them),
// socket activity and timers (libcurl's), all but the wake-up timer of waitFor. Its action
// runs just before the chosen one of them is delivered.
class EventTrap : public QObject
{
public:
    EventTrap() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventTrap() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Counts anew from here.
    void arm(int at, std::function<void()> action)
    {
        m_seen = 0;
        m_at = at;
        m_action = std::move(action);
    }
    void disarm() { m_action = nullptr; }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MetaCall:
        case QEvent::SockAct:
            break;
        case QEvent::Timer:
            if (receiver->objectName() == QLatin1String(kWaitForWakeName))
                return false;
            break;
        default:
            return false;
        }
        if (!m_action || ++m_seen != m_at)
            return false;
        const QPointer<QObject> alive(receiver);
        std::exchange(m_action, nullptr)();
        // A receiver that the action deleted (a socket notifier of libcurl's) gets nothing.
        return !alive;
    }

private:
    int m_seen = 0;
    int m_at = 0;
    std::function<void()> m_action;
};

// One exchange and what its functions saw: calls after its abort or destruction are faults.
struct Probe
{
    std::unique_ptr<http::Backend::Transaction> transaction;
    // The exchange of a 302 before it, when there is one.
    std::unique_ptr<http::Backend::Transaction> redirection;
    bool completed = false;
    bool aborted = false;
    bool destroyed = false;
    int callsAfterTheEnd = 0;

    void called()
    {
        if (aborted || destroyed)
            ++callsAfterTheEnd;
    }
    void abort()
    {
        if (!transaction || completed)
            return;
        aborted = true;
        transaction->abort();
    }
    void destroy()
    {
        if (!transaction || completed)
            return;
        // Set first: a call from inside the destruction is late as well.
        destroyed = true;
        transaction.reset();
    }
};

enum class Moment {
    // One exchange for each event of the exchange, destroyed just before it.
    AtEachEvent,
    // Aborted just before each event, destroyed once its network reply is gone.
    AbortedAtEachEvent,
    RightAfterSending,
    ByItsDataFunction,
    ByItsProgressFunction,
};

struct TeardownCase
{
    const char *name;
    http::RequestMethod method;
    qint64 uploadSize;
    ServerResponse response;
    // The exchange is the one that follows a 302, sent from the completion of the first as
    // the request manager sends it.
    bool followsRedirect;
    bool dataFunction;
    bool progressFunction;
    Moment moment;
};

void PrintTo(const TeardownCase &teardownCase, std::ostream *out)
{
    *out << teardownCase.name;
}

ServerResponse generatedBody(qint64 size)
{
    ServerResponse response;
    response.generatedSize = size;
    return response;
}

ServerResponse redirection()
{
    ServerResponse response = ServerResponse::ok("moved", {{"Location", "/next"}});
    response.status = 302;
    return response;
}

const TeardownCase kCases[] = {
    {"GetAtEachEvent", http::RequestMethod::Get, 0, ServerResponse::ok("hello"), false, false,
     false, Moment::AtEachEvent},
    {"StreamedGetAtEachEvent", http::RequestMethod::Get, 0, generatedBody(65536), false, true, true,
     Moment::AtEachEvent},
    {"PutAtEachEvent", http::RequestMethod::Put, 65536, ServerResponse::ok("stored"), false, false,
     true, Moment::AtEachEvent},
    {"RedirectionAtEachEvent", http::RequestMethod::Get, 0, redirection(), false, false, false,
     Moment::AtEachEvent},
    {"ExchangeAfterARedirectionAtEachEvent", http::RequestMethod::Get, 0,
     ServerResponse::ok("arrived"), true, true, false, Moment::AtEachEvent},
    {"GetAbortedAtEachEvent", http::RequestMethod::Get, 0, ServerResponse::ok("hello"), false, true,
     true, Moment::AbortedAtEachEvent},
    {"GetRightAfterSending", http::RequestMethod::Get, 0, ServerResponse::ok("hello"), false, false,
     false, Moment::RightAfterSending},
    {"GetByItsDataFunction", http::RequestMethod::Get, 0, generatedBody(400000), false, true, false,
     Moment::ByItsDataFunction},
    {"GetByItsProgressFunction", http::RequestMethod::Get, 0, generatedBody(400000), false, false,
     true, Moment::ByItsProgressFunction},
    {"PutByItsProgressFunction", http::RequestMethod::Put, 1048576, ServerResponse::ok("stored"),
     false, false, true, Moment::ByItsProgressFunction},
};

// More than any exchange of the table takes.
constexpr int kMaxEvents = 1000;

class Teardown : public BackendTest,
                 public ::testing::WithParamInterface<std::tuple<BackendKind, TeardownCase>>
{
protected:
    BackendKind kind() const { return std::get<0>(GetParam()); }
    const TeardownCase &testCase() const { return std::get<1>(GetParam()); }

    http::Request request(const QUrl &url) const
    {
        http::Request request = makeRequest(testCase().method, url);
        if (testCase().uploadSize > 0)
            request.setPayload(QByteArray(testCase().uploadSize, 'u'));
        return request;
    }

    // Sends the exchange of the case and calls armTrap once it (not the redirection before
    // it) is on its way. The completion function destroys the transaction, as the request
    // manager does.
    void send(http::Backend &transport, TlsTestServer &server, Probe &probe,
              const std::function<void()> &armTrap)
    {
        const TeardownCase &current = testCase();
        http::TransferCallbacks callbacks;
        if (current.dataFunction) {
            callbacks.downloadRead = [&probe, moment = current.moment](http::ReplyReader &reader) {
                probe.called();
                reader.readAll();
                if (moment == Moment::ByItsDataFunction) {
                    probe.destroy();
                    // A function that destroyed its transaction goes on with what it holds.
                    EXPECT_TRUE(probe.destroyed);
                }
            };
        }
        if (current.progressFunction) {
            callbacks.progress = [&probe, moment = current.moment](qint64, qint64) {
                probe.called();
                if (moment == Moment::ByItsProgressFunction) {
                    probe.destroy();
                    EXPECT_TRUE(probe.destroyed);
                }
            };
        }
        const auto complete = [&probe](http::Reply &&) {
            probe.called();
            probe.completed = true;
            probe.transaction.reset();
        };
        if (!current.followsRedirect) {
            probe.transaction
                = transport.sendRequest(request(server.url("/first")), complete, callbacks);
            armTrap();
            return;
        }
        probe.redirection
            = transport.sendRequest(makeRequest(http::RequestMethod::Get, server.url("/first")),
                                    [&, callbacks, complete, armTrap](http::Reply &&reply) {
                                        EXPECT_EQ(reply.statusCode(), 302);
                                        probe.redirection.reset();
                                        probe.transaction = transport.sendRequest(
                                            request(server.url("/next")), complete, callbacks);
                                        armTrap();
                                    },
                                    {});
    }

    // The Qt transport's network replies have been deleted, and with them whatever they had
    // still to deliver. A deletion asked for outside any event, as this test's own are, waits
    // for an explicit request.
    static bool repliesGone(http::Backend &transport)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return transport.findChildren<QNetworkReply *>().isEmpty();
    }

    // What must hold after each destruction: the transport lets go of the exchange, calls
    // nothing more and serves the next request.
    void expectTheTransportCarriesOn(http::Backend &transport, TlsTestServer &server,
                                     const Probe &probe, const std::string &where)
    {
        EXPECT_TRUE(waitFor([&] { return repliesGone(transport); })) << where;
        const Outcome next
            = runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/after")));
        EXPECT_EQ(next.status, 200) << where;
        EXPECT_EQ(next.body, "after") << where;
        EXPECT_EQ(probe.callsAfterTheEnd, 0) << where;
    }
};

TEST_P(Teardown, callsNothingOfADestroyedTransaction)
{
    const TeardownCase &current = testCase();
    TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &received) {
        if (received.target == "/after")
            return ServerResponse::ok("after");
        if (current.followsRedirect && received.target == "/first")
            return redirection();
        return current.response;
    });
    EventTrap trap;

    if (current.moment != Moment::AtEachEvent && current.moment != Moment::AbortedAtEachEvent) {
        auto transport = makeBackend(kind());
        Probe probe;
        send(*transport, server, probe, [&] {
            if (current.moment == Moment::RightAfterSending)
                probe.destroy();
        });
        ASSERT_TRUE(probe.destroyed || probe.transaction);
        EXPECT_TRUE(waitFor([&] { return probe.destroyed || probe.completed; }, 20000));
        EXPECT_TRUE(probe.destroyed);
        expectTheTransportCarriesOn(*transport, server, probe, current.name);
        return;
    }

    // A new transport each time: every exchange has its own handshake.
    bool sweptEveryEvent = false;
    for (int at = 1; at <= kMaxEvents && !sweptEveryEvent; ++at) {
        const std::string where = fmt::format("{} before event {}", current.name, at);
        auto transport = makeBackend(kind());
        Probe probe;
        send(*transport, server, probe, [&] {
            trap.arm(at, [&] {
                if (current.moment == Moment::AtEachEvent)
                    probe.destroy();
                else
                    probe.abort();
            });
        });
        ASSERT_TRUE(
            waitFor([&] { return probe.destroyed || probe.aborted || probe.completed; }, 20000))
            << where;
        trap.disarm();
        if (probe.completed) {
            // Every event of the exchange came before the chosen one.
            sweptEveryEvent = true;
            continue;
        }
        if (probe.aborted) {
            EXPECT_TRUE(waitFor([&] { return repliesGone(*transport); })) << where;
            probe.destroy();
        }
        expectTheTransportCarriesOn(*transport, server, probe, where);
    }
    EXPECT_TRUE(sweptEveryEvent);
}

std::string
teardownName(const ::testing::TestParamInfo<std::tuple<BackendKind, TeardownCase>> &info)
{
    return backendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Transports, Teardown,
                         ::testing::Combine(::testing::Values(BackendKind::Qt, BackendKind::Curl),
                                            ::testing::ValuesIn(kCases)),
                         teardownName);

} // namespace
} // namespace httptest
