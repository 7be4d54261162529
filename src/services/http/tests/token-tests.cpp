#include "manager-fixture.h"

#include "testsupport/category-log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using http::AuthMode;
using http::Error;
using http::Header;
using httptest::FakeResponse;
using pefm::libs::user::AuthTokenError;

class TokenTest : public httptest::ManagerFixture
{
protected:
    http::Request tokenRequest() { return request(http::RequestMethod::Get, AuthMode::Token); }
};

TEST_F(TokenTest, carriesTheProvidersTokenAsBearer)
{
    provider->setToken("abc.def");
    send(tokenRequest());
    EXPECT_EQ(backend->sent.back().header(Header::authorization), "Bearer abc.def");
    send(request());
    EXPECT_FALSE(backend->sent.back().hasHeader(Header::authorization));
}

TEST_F(TokenTest, twoExpiredRequestsWaitForOneRefresh)
{
    provider->setError(AuthTokenError::Type::Expired, "User token is empty");
    qztest::CategoryLogCapture log("qz.http.manager", true);
    const auto first = send(tokenRequest());
    const auto second = send(tokenRequest());
    EXPECT_EQ(provider->refreshCalls, 1);
    EXPECT_TRUE(backend->sent.empty());
    EXPECT_THAT(log.messages(),
                ::testing::Contains(QString("already waiting for token, do not re-send request.")));

    provider->setToken("fresh");
    provider->announce();
    ASSERT_EQ(backend->sent.size(), 2u);
    for (const http::Request &sent : backend->sent)
        EXPECT_EQ(sent.header(Header::authorization), "Bearer fresh");
    backend->answerNext(FakeResponse::withStatus(200));
    backend->answerNext(FakeResponse::withStatus(200));
    EXPECT_EQ(first->count(), 1);
    EXPECT_EQ(second->count(), 1);
}

TEST_F(TokenTest, anUnavailableTokenFailsTheRequest)
{
    provider->setError(AuthTokenError::Type::Unavailable, "not paired");
    const auto replies = send(tokenRequest());
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().error, Error::TokenFailureError);
    EXPECT_EQ(provider->refreshCalls, 0);
    EXPECT_FALSE(client->hasAuthToken());
    provider->setError(AuthTokenError::Type::Expired, "expired");
    EXPECT_TRUE(client->hasAuthToken());
}

TEST_F(TokenTest, aNewTokenReleasesEveryIdleRequestAndMarksThoseInFlight)
{
    const auto inFlight = send(tokenRequest());
    manager->setAvailability(LinkProvider::Connecting);
    const auto waitingForNetwork = send(tokenRequest());
    manager->setAvailability(LinkProvider::Online);
    ASSERT_EQ(backend->pending().size(), 2u);
    backend->answerNext(FakeResponse::withStatus(503));
    // The first waits for its retry, the second is in flight.
    provider->setToken("fresh");
    provider->announce();
    ASSERT_EQ(backend->pending().size(), 2u);
    EXPECT_EQ(backend->sent.back().header(Header::authorization), "Bearer fresh");
    // A short-lived token on a reply sent with the old one asks for nothing.
    backend->answer(*backend->pending()[0],
                    FakeResponse::withStatus(200).header(Header::qzTokenTtlHint, "5"));
    EXPECT_EQ(provider->refreshCalls, 0);
    EXPECT_EQ(waitingForNetwork->count(), 1);
}

TEST_F(TokenTest, aShortTimeToLiveAsksForANewToken)
{
    struct Row
    {
        const char *name;
        int status;
        AuthMode authMode;
        const char *hint;
        bool refreshes;
    };
    const Row rows[] = {
        {"29 s", 200, AuthMode::Token, "29", true},
        {"30 s", 200, AuthMode::Token, "30", false},
        {"negative", 200, AuthMode::Token, "-1", true},
        {"not a number", 200, AuthMode::Token, "soon", false},
        {"error reply", 404, AuthMode::Token, "5", false},
        {"no token on the request", 200, AuthMode::None, "5", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        httptest::FakeClock rowClock;
        auto rowBackend = std::make_unique<httptest::FakeBackend>();
        auto *fakeBackend = rowBackend.get();
        auto rowProvider = std::make_unique<httptest::FakeAuthProvider>();
        auto *fakeProvider = rowProvider.get();
        http::Manager rowManager(std::move(rowProvider), std::move(rowBackend), rowClock);
        auto rowClient = rowManager.createClient(QZ_HTTP_CALLER);
        http::Request made = rowClient->createRequest(http::RequestMethod::Get, "/x", row.authMode);
        made.setHost("api.cloud.test").setRetry(http::Retry::None);
        rowClient->send(made, [](const http::Reply &) {});
        fakeBackend->answerNext(
            FakeResponse::withStatus(row.status).header(Header::qzTokenTtlHint, row.hint));
        EXPECT_EQ(fakeProvider->refreshCalls, row.refreshes ? 1 : 0);
    }
}

TEST_F(TokenTest, aHintWhileARefreshIsOutstandingIsIgnored)
{
    send(tokenRequest());
    manager->requestTokenRefresh();
    ASSERT_EQ(provider->refreshCalls, 1);
    backend->answerNext(FakeResponse::withStatus(200).header(Header::qzTokenTtlHint, "1"));
    EXPECT_EQ(provider->refreshCalls, 1);
}

TEST_F(TokenTest, theTokenTimeoutFailsTokenRequestsOnly)
{
    const auto tokenInFlight = send(tokenRequest());
    const auto plain = send(request());
    provider->setError(AuthTokenError::Type::Expired, "expired");
    const auto tokenWaiting = send(tokenRequest());
    ASSERT_EQ(provider->refreshCalls, 1);
    clock.advance(29999ms);
    EXPECT_EQ(tokenWaiting->count(), 0);
    clock.advance(1ms);
    for (const auto &replies : {tokenInFlight, tokenWaiting}) {
        ASSERT_EQ(replies->count(), 1);
        EXPECT_EQ(replies->last().error, Error::TokenFailureError);
    }
    EXPECT_EQ(plain->count(), 0);
    ASSERT_EQ(backend->pending().size(), 1u);
}

TEST_F(TokenTest, aRefreshErrorFailsTheWaitingRequests)
{
    provider->setError(AuthTokenError::Type::Expired, "expired");
    const auto waiting = send(tokenRequest());
    provider->setError(AuthTokenError::Type::Unavailable, "logged out");
    provider->announce();
    ASSERT_EQ(waiting->count(), 1);
    EXPECT_EQ(waiting->last().error, Error::TokenFailureError);
}

TEST_F(TokenTest, aNewProviderKeepsTheRefreshTimeRunning)
{
    provider->setError(AuthTokenError::Type::Expired, "expired");
    const auto waiting = send(tokenRequest());
    auto replacement = std::make_unique<httptest::FakeAuthProvider>();
    auto *next = replacement.get();
    manager->setAuthProvider(std::move(replacement));
    provider = next;
    clock.advance(30000ms);
    ASSERT_EQ(waiting->count(), 1);
    EXPECT_EQ(waiting->last().error, Error::TokenFailureError);
}

TEST_F(TokenTest, aRefreshWithoutProviderOnlyWarns)
{
    manager->setAuthProvider(nullptr);
    provider = nullptr;
    qztest::CategoryLogCapture log("qz.http.manager");
    manager->requestTokenRefresh();
    EXPECT_EQ(log.messages(),
              std::vector<QString> {"Token refresh requested, but no provider available"});
    EXPECT_EQ(clock.runningTimers(), 0);
}

} // namespace
