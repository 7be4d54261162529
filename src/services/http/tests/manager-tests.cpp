/*
 * Each test sends requests through a client and then plays the outside world by hand: it answers
 * on the fake transport, changes the availability or moves the fake clock, and checks the replies,
 * the sent requests and the signals. Failures found before a request goes out arrive inside send,
 * so tests read the count straight after it without running an event loop. Rows of a table share
 * one fixture, so settings, sent requests and pending transactions pass from row to row unless the
 * test clears or replaces them.
 */
#include "manager-fixture.h"

#include "testsupport/category-log.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using http::Error;
using http::Header;
using httptest::FakeResponse;

class ManagerTest : public httptest::ManagerFixture
{ };

// No setAvailability call comes first, so this fixes the starting state that lets the other tests
// send at once.
TEST_F(ManagerTest, isOnlineBeforeAnyAvailabilityIsGiven)
{
    EXPECT_TRUE(manager->networkAvailable());
    EXPECT_TRUE(client->networkAvailable());
}

TEST_F(ManagerTest, answersAtOnceWhileOfflineAndHoldsRequestsWhileConnecting)
{
    manager->setAvailability(LinkProvider::Offline);
    const auto offline = send(request());
    ASSERT_EQ(offline->count(), 1);
    EXPECT_EQ(offline->last().error, Error::UnspecifiedNetworkError);
    EXPECT_EQ(offline->last().status, std::nullopt);

    manager->setAvailability(LinkProvider::Connecting);
    const auto waiting = send(request());
    EXPECT_EQ(waiting->count(), 0);
    // The manager itself holds the request: it counts as pending although the transport has not
    // seen it.
    EXPECT_TRUE(backend->sent.empty());
    EXPECT_TRUE(manager->hasPendingReplies());
    // The held request goes out inside this call, so it is with the transport on the next line.
    manager->setAvailability(LinkProvider::Online);
    ASSERT_EQ(backend->pending().size(), 1u);
    backend->answerNext(FakeResponse::withStatus(200));
    EXPECT_EQ(waiting->count(), 1);
}

TEST_F(ManagerTest, refusesAnEmptyOrInvalidUrlAtOnce)
{
    http::Request invalid = request();
    // The bracket of the IPv6 host is never closed, so QUrl cannot parse this; the default QUrl
    // further down is the empty case.
    invalid.setUrl(QUrl("https://[::1"));
    const auto replies = send(invalid);
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().error, Error::UnspecifiedNetworkError);

    http::Request empty = request();
    empty.setUrl(QUrl());
    EXPECT_EQ(send(empty)->count(), 1);
    EXPECT_TRUE(backend->sent.empty());
}

TEST_F(ManagerTest, fillsInSchemeAndUserAgentButKeepsWhatTheRequestHas)
{
    send(request());
    http::Request own = request();
    own.setHeader(Header::userAgent, "own agent/1");
    // The scheme is filled in only where a URL has none, so this one must stay http.
    own.setUrl(QUrl("http://plain.cloud.test/x"));
    send(own);
    ASSERT_EQ(backend->sent.size(), 2u);
    EXPECT_EQ(backend->sent[0].url().toString(), "https://api.cloud.test/sync/v4/root");
    EXPECT_EQ(backend->sent[0].header(Header::userAgent), manager->userAgent());
    EXPECT_EQ(backend->sent[1].url().toString(), "http://plain.cloud.test/x");
    EXPECT_EQ(backend->sent[1].header(Header::userAgent), "own agent/1");

    manager->setUserAgent("set agent/2");
    send(request());
    EXPECT_EQ(backend->sent[2].header(Header::userAgent), "set agent/2");
}

TEST_F(ManagerTest, addressesARequestWithoutHostToTheGatewayOrTheInternalHost)
{
    struct Row
    {
        const char *name;
        const char *gateway;
        const char *environment;
        // The setting of the gateway domain; none when empty.
        const char *domain;
        const char *url;
    };
    // A gateway name wins over the environment: "acme-01" with "Staging" still goes to the gateway
    // domain. Only "Localhost" overrides it, and then the gateway domain has no effect either.
    // Without a gateway name the environment picks the internal host, and an empty environment
    // means production.
    const Row rows[] = {
        {"gateway", "acme-01", "", "", "https://acme-01.gateway.corvantine.no/sync"},
        {"gateway in staging", "acme-01", "Staging", "",
         "https://acme-01.gateway.corvantine.no/sync"},
        {"gateway of another domain", "acme-01", "", "gw.example.test",
         "https://acme-01.gw.example.test/sync"},
        // The stand-in serves every gateway name at its own address.
        {"gateway on this machine", "acme-01", "Localhost", "gw.example.test",
         "https://127.0.0.1:5000/sync"},
        {"production", "", "", "", "https://internal.cloud.corvantine.no/sync"},
        {"staging", "", "Staging", "", "https://internal.cloud.staging.corvantine.no/sync"},
        {"hardware development", "", "hwdev", "", "https://internal.cloud.dev.corvantine.no/sync"},
        {"qa", "", "QA", "", "https://internal.cloud.qa.corvantine.no/sync"},
        {"this machine", "", "Localhost", "", "https://127.0.0.1:5000/sync"},
    };
    // QSettings() finds its store by these two names, so they are set before its first use.
    QCoreApplication::setOrganizationName("corvantine-tests");
    QCoreApplication::setApplicationName("http-tests");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QSettings().setValue("ServiceEnvironment", row.environment);
        // The store keeps its values from row to row, so a row without a domain has to remove the
        // one an earlier row set.
        if (*row.domain)
            QSettings().setValue("Network/GatewayDomain", row.domain);
        else
            QSettings().remove("Network/GatewayDomain");
        provider->gateway = row.gateway;
        // The path has no leading slash here, yet the expected URLs have one between host and
        // path.
        send(client->createRequest(http::RequestMethod::Get, "sync", http::AuthMode::None));
        EXPECT_EQ(backend->sent.back().url().toString(), row.url);
    }
    // Stored settings outlive the test, and a later one would otherwise be addressed by the last
    // row's environment.
    QSettings().clear();
}

// The fallback to the internal host is a state of the account, not news of each request: it
// is told once, and again only after a gateway name came and went.
TEST_F(ManagerTest, tellsTheFallbackToTheInternalHostOnceWhileItHolds)
{
    struct Row
    {
        const char *name;
        // The gateway name at each request, in order.
        std::vector<QString> gateways;
        int told;
    };
    // In the last row the first empty name is told and the second is not; "acme-01" ends that
    // state, so the next empty name is told again, which makes two.
    const Row rows[] = {
        {"one request", {""}, 1},
        {"many requests", {"", "", "", ""}, 1},
        {"a gateway only", {"acme-01", "acme-01"}, 0},
        {"fallback after a gateway", {"acme-01", "", ""}, 1},
        {"fallback again after a gateway", {"", "", "acme-01", "", ""}, 2},
    };
    QCoreApplication::setOrganizationName("corvantine-tests");
    QCoreApplication::setApplicationName("http-tests");
    QSettings().setValue("ServiceEnvironment", "Localhost");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A manager of the row's own: what one row told must not hide the next row's record.
        client.reset();
        auto fakeBackend = std::make_unique<httptest::FakeBackend>();
        backend = fakeBackend.get();
        auto fakeProvider = std::make_unique<httptest::FakeAuthProvider>();
        provider = fakeProvider.get();
        // The assignment destroys the manager before it. Its client had to go first, because a
        // manager must not be destroyed while a client of its own is alive.
        manager = std::make_unique<http::Manager>(std::move(fakeProvider), std::move(fakeBackend),
                                                  clock);
        // This client is not connected to the fixture's hostDelays, which therefore stays as it
        // was.
        client = manager->createClient(QZ_HTTP_CALLER);
        // One capture for each row, so that its count starts at zero.
        qztest::CategoryLogCapture log("qz.http.manager");
        for (const QString &gateway : row.gateways) {
            provider->gateway = gateway;
            send(client->createRequest(http::RequestMethod::Get, "sync", http::AuthMode::None));
        }
        // The fallback is only logged: each request still goes out.
        EXPECT_EQ(backend->sent.size(), row.gateways.size());
        EXPECT_EQ(log.messages(QtCriticalMsg)
                      .count(QStringLiteral("No vasselin, falling back to internal domain")),
                  row.told);
    }
    QSettings().clear();
}

// The gateway name comes from the user token and chooses the host that receives the bearer
// token: only one DNS label may become a host name under the gateway domain.
TEST_F(ManagerTest, refusesAGatewayNameThatIsNotOneDnsLabel)
{
    struct Row
    {
        QString gateway;
        bool accepted;
    };
    // A DNS label has at most 63 characters, so 63 pass and 64 do not. The separators matter
    // because the gateway domain is appended to the name: "evil.example.test/" would make
    // evil.example.test the host and turn the domain into a path, "#" would turn it into a
    // fragment, and "user@host" would put a user name before the host.
    const Row rows[] = {
        {"acme", true},
        {"Acme-2", true},
        {QString(63, 'a'), true},
        {QString(64, 'a'), false},
        {"evil.example.test/", false},
        {"evil.example.test#", false},
        {"a.b", false},
        {"user@host", false},
        {"host:443", false},
        {"ex ample", false},
        {QString::fromUtf8("b\xc3\xa6r"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.gateway.toStdString());
        provider->gateway = row.gateway;
        // The list of sent requests grows over the rows, so each row compares with its own start.
        const size_t sentBefore = backend->sent.size();
        const auto replies
            = send(client->createRequest(http::RequestMethod::Get, "/sync", http::AuthMode::Token));
        if (row.accepted) {
            ASSERT_EQ(backend->sent.size(), sentBefore + 1);
            // Host names are case-insensitive; the URL keeps them in lower case.
            EXPECT_EQ(backend->sent.back().host(),
                      row.gateway.toLower() + ".gateway.corvantine.no");
            EXPECT_EQ(replies->count(), 0);
        } else {
            EXPECT_EQ(backend->sent.size(), sentBefore);
            ASSERT_EQ(replies->count(), 1);
            // A refused name is reported as a token failure, and nothing is sent to any host
            // instead.
            EXPECT_EQ(replies->last().error, Error::TokenFailureError);
        }
        // An accepted request is never answered, so it is dropped here and the next row starts
        // with none pending.
        manager->abortAllTransactions();
    }
}

TEST_F(ManagerTest, refusesATokenRequestWithoutAProvider)
{
    manager->setAuthProvider(nullptr);
    // The request fails inside send, before it could go out without its token.
    const auto replies = send(request(http::RequestMethod::Get, http::AuthMode::Token));
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().error, Error::TokenFailureError);
    EXPECT_FALSE(client->hasAuthToken());
}

TEST_F(ManagerTest, signalsPendingRepliesOnTheFirstAndAfterTheLastReply)
{
    QSignalSpy pending(manager.get(), &http::Manager::pendingRepliesChanged);
    // Starts as true, so that the test also fails when the callback never runs.
    bool pendingSeenByCallback = true;
    send(request());
    client->send(request(),
                 [&](const http::Reply &) { pendingSeenByCallback = pending.count() > 1; });
    ASSERT_EQ(pending.count(), 1);
    EXPECT_TRUE(pending.at(0).at(0).toBool());
    backend->answerNext(FakeResponse::withStatus(200));
    // One of the two requests is still open, so the first answer changes nothing for observers.
    EXPECT_EQ(pending.count(), 1);
    backend->answerNext(FakeResponse::withStatus(200));
    ASSERT_EQ(pending.count(), 2);
    EXPECT_FALSE(pending.at(1).at(0).toBool());
    // During the last callback the count was still 1: the signal for "none pending" follows the
    // callback.
    EXPECT_FALSE(pendingSeenByCallback);
}

TEST_F(ManagerTest, anUnchangedAvailabilityStillClearsTheConnectionCache)
{
    QSignalSpy available(manager.get(), &http::Manager::networkAvailableChanged);
    QSignalSpy relayed(client.get(), &http::Client::networkAvailableChanged);
    // The manager is online already, so observers hear nothing, but the transport still drops its
    // connections.
    manager->setAvailability(LinkProvider::Online);
    EXPECT_EQ(available.count(), 0);
    EXPECT_EQ(backend->clearReasons.size(), 1u);
    // Connecting counts as not available, so the signal carries false, as it would for Offline.
    manager->setAvailability(LinkProvider::Connecting);
    ASSERT_EQ(available.count(), 1);
    EXPECT_FALSE(available.at(0).at(0).toBool());
    ASSERT_EQ(relayed.count(), 1);
    EXPECT_FALSE(relayed.at(0).at(0).toBool());
    EXPECT_EQ(backend->clearReasons.back(),
              http::ClearConnectionCacheReason::NetworkConnectivityChange);
}

TEST_F(ManagerTest, goingOfflineAbortsEveryRequest)
{
    const auto first = send(request());
    const auto second = send(request());
    manager->setAvailability(LinkProvider::Offline);
    for (const auto &replies : {first, second}) {
        ASSERT_EQ(replies->count(), 1);
        EXPECT_EQ(replies->last().error, Error::OperationCanceledError);
    }
    // The transport's exchanges are cancelled along with the replies, so no late answer can
    // follow.
    EXPECT_TRUE(backend->pending().empty());
    // The spy starts after the first abort and sees only the second, which finds nothing to abort
    // and must stay silent.
    QSignalSpy pending(manager.get(), &http::Manager::pendingRepliesChanged);
    manager->abortAllTransactions();
    EXPECT_EQ(pending.count(), 0);
}

// A caller that tries again whenever its request is cancelled.
TEST_F(ManagerTest, abortingAllLeavesTheRequestsThatItsCallbacksSend)
{
    int aborted = 0;
    // Held in a std::function so that the lambda can call itself through the reference. The last
    // request stays pending beyond these locals, which its callback refers to; the fixture then
    // destroys the client, and its requests go without replies.
    std::function<void()> sendAgain = [&] {
        client->send(request(), [&](const http::Reply &reply) {
            // Bounded, so that a walk that never ends shows as a count.
            if (reply.error() == Error::OperationCanceledError && ++aborted < 50)
                sendAgain();
        });
    };
    sendAgain();
    QSignalSpy pending(manager.get(), &http::Manager::pendingRepliesChanged);
    // The first request is cancelled, its callback counts 1 and sends a second, and the walk must
    // leave that one alone. A walk that also took new requests would drive the count up to 50.
    manager->abortAllTransactions();
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(backend->pending().size(), 1u) << "the request sent again waits";
    // Either no signal came or the last one said true; both leave observers with the right state.
    EXPECT_TRUE(pending.isEmpty() || pending.last().at(0).toBool()) << "a request is still pending";
}

TEST_F(ManagerTest, abortingTwiceLogsTheSecondAbort)
{
    const http::Request made = request();
    const http::RequestId id = made.id();
    const auto replies = send(made);
    client->abort(id);
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().error, Error::OperationCanceledError);
    // Capturing starts after the first abort, so the exact comparison below covers the second one
    // alone.
    qztest::CategoryLogCapture log("qz.http.manager");
    client->abort(id);
    EXPECT_EQ(log.messages(),
              std::vector<QString> {QString::fromStdString(
                  "Tried to abort non-existing transaction id " + http::formatRequestId(id))});
    EXPECT_EQ(replies->count(), 1);
}

TEST_F(ManagerTest, aDestroyedClientsRequestsGoWithoutReplies)
{
    auto other = manager->createClient(QZ_HTTP_CALLER);
    QSignalSpy pending(manager.get(), &http::Manager::pendingRepliesChanged);
    int otherReplies = 0;
    other->send(request(), [&](const http::Reply &) { ++otherReplies; });
    const auto mine = send(request());
    other.reset();
    EXPECT_EQ(otherReplies, 0);
    // The other client's request was not the last one open, so its end gives no signal; the one
    // counted came from the first send.
    EXPECT_EQ(pending.count(), 1);
    ASSERT_EQ(backend->pending().size(), 1u);
    backend->answerNext(FakeResponse::withStatus(200));
    EXPECT_EQ(mine->count(), 1);
    EXPECT_EQ(pending.count(), 2);
}

TEST_F(ManagerTest, theNetworkTimeoutFailsOnlyTheWaitingRequests)
{
    const auto inFlight = send(request());
    // Unlike Offline, this state leaves a request that is already with the transport alone.
    manager->setAvailability(LinkProvider::Connecting);
    const auto waiting = send(request());
    // The limit is 30 seconds: at 29999 ms the request is still held, and one more millisecond
    // fails it.
    clock.advance(29999ms);
    EXPECT_EQ(waiting->count(), 0);
    clock.advance(1ms);
    ASSERT_EQ(waiting->count(), 1);
    EXPECT_EQ(waiting->last().error, Error::ConnectingTimeoutError);
    EXPECT_EQ(inFlight->count(), 0);
    backend->answerNext(FakeResponse::withStatus(200));
    EXPECT_EQ(inFlight->count(), 1);
}

TEST_F(ManagerTest, aRefusedSendIsAnsweredAsSendFailed)
{
    backend->refuse = true;
    // The failure arrives inside send, so a caller must be ready for its callback before send
    // returns.
    const auto replies = send(request());
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().error, Error::SendFailedError);
}

TEST_F(ManagerTest, aSecondSendOfAPendingRequestIsRefusedAndTheFirstGoesOn)
{
    const http::Request made = request();
    const auto first = send(made);
    // Both sends copy the same request, and the copies share its id, by which the manager knows a
    // transaction.
    const auto second = send(made);
    ASSERT_EQ(second->count(), 1);
    EXPECT_EQ(second->last().error, Error::UnspecifiedNetworkError);
    backend->answerNext(FakeResponse::withStatus(200));
    // The refusal went to the second callback alone; the first transaction was neither replaced
    // nor ended.
    ASSERT_EQ(first->count(), 1);
    EXPECT_EQ(first->last().status, 200);
}

TEST_F(ManagerTest, aReplyCallbackMaySendAndAbortOtherRequests)
{
    const auto other = send(request());
    const http::RequestId otherId = backend->sent.back().id();
    std::shared_ptr<httptest::Replies> followUp;
    client->send(request(), [&](const http::Reply &) {
        client->abort(otherId);
        followUp = send(request());
    });
    ASSERT_EQ(backend->pending().size(), 2u);
    // The younger exchange is answered first, so that the older one is still open when the
    // callback aborts it. Both the abort and the new send then run while the manager is in the
    // middle of delivering a reply.
    backend->answer(*backend->pending()[1], FakeResponse::withStatus(200));
    EXPECT_EQ(other->count(), 1);
    ASSERT_TRUE(followUp);
    // The answered and the aborted exchange are both gone, which leaves the follow-up alone.
    ASSERT_EQ(backend->pending().size(), 1u);
    backend->answerNext(FakeResponse::withStatus(200));
    EXPECT_EQ(followUp->count(), 1);
}

TEST(ManagerDeath, needsATransport)
{
    httptest::FakeClock clock;
    // GoogleTest runs the statement in a child process and matches the text against its error
    // output, so the test process itself goes on.
    EXPECT_DEATH(http::Manager(nullptr, nullptr, clock), "Backend must be set");
}

TEST(ManagerDeath, mustOutliveItsClients)
{
    // Releasing the client keeps it alive without an owner while its manager is destroyed. The
    // message must name the place that created it, as recorded by QZ_HTTP_CALLER; the line number
    // is matched as digits, so that edits above do not break the test, and TestBody is the
    // function that GoogleTest generates for a test.
    EXPECT_DEATH(
        {
            httptest::FakeClock clock;
            auto manager = std::make_unique<http::Manager>(
                nullptr, std::make_unique<httptest::FakeBackend>(), clock);
            auto client = manager->createClient(QZ_HTTP_CALLER);
            client.release();
            manager.reset();
        },
        "Manager destroyed with dangling clients:\n.* created by .*manager-tests.cpp \\([0-9]+\\) "
        "'TestBody'");
}

} // namespace
