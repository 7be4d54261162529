#include "manager-fixture.h"

#include "http/servicehostname.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using http::Error;
using httptest::FakeResponse;

constexpr QStringView kService = u"webapp";

class ServiceHostnameTest : public httptest::ManagerFixture
{
protected:
    using Result = pestd::expected<QString, Error>;

    std::optional<http::RequestId> fetch(std::vector<Result> &results)
    {
        return hostname.fetchHostname(
            client.get(), [&results](const Result &result) { results.push_back(result); });
    }

    http::ServiceHostname hostname {kService};
};

TEST_F(ServiceHostnameTest, asksOnceAndThenAnswersFromWhatItKept)
{
    std::vector<Result> results;
    const auto id = fetch(results);
    ASSERT_TRUE(id);
    ASSERT_EQ(backend->sent.size(), 1u);
    const http::Request &sent = backend->sent[0];
    EXPECT_EQ(sent.url().path(), "/discovery/v1/endpoints");
    EXPECT_FALSE(sent.requiresToken());
    EXPECT_EQ(sent.id(), *id);
    backend->answerNext(FakeResponse::withStatus(200, R"({"webapp": "web.cloud.test", "x": "y"})"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], Result(QString("web.cloud.test")));

    EXPECT_EQ(fetch(results), std::nullopt);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], Result(QString("web.cloud.test")));
    EXPECT_EQ(backend->sent.size(), 1u);
}

TEST_F(ServiceHostnameTest, failsForEveryReplyThatNamesNoHost)
{
    struct Row
    {
        const char *name;
        FakeResponse response;
        Error error;
    };
    const Row rows[] = {
        {"number", FakeResponse::withStatus(200, R"({"webapp": 5})"),
         Error::UnspecifiedNetworkError},
        {"missing", FakeResponse::withStatus(200, R"({"other": "h"})"),
         Error::UnspecifiedNetworkError},
        {"array", FakeResponse::withStatus(200, R"(["webapp"])"), Error::UnspecifiedNetworkError},
        {"not json", FakeResponse::withStatus(200, "<html>"), Error::UnspecifiedNetworkError},
        {"404", FakeResponse::withStatus(404), Error::UnspecifiedNetworkError},
        {"host not found", FakeResponse::failure(Error::HostNotFoundError),
         Error::HostNotFoundError},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Result> results;
        fetch(results);
        backend->answerNext(row.response);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], Result(pestd::make_unexpected(row.error)));
        EXPECT_FALSE(hostname.hostname());
    }
}

TEST_F(ServiceHostnameTest, logsABodyThatIsNotJsonAsEmpty)
{
    std::vector<Result> results;
    fetch(results);
    qztest::CategoryLogCapture log("qz.network.hostnames", true);
    backend->answerNext(FakeResponse::withStatus(200, "<html>"));
    const std::vector<QString> expected = {"Json ", "Could not find hostname for service webapp"};
    EXPECT_EQ(log.messages(), expected);
}

TEST_F(ServiceHostnameTest, aLaterReplyWithoutTheServiceKeepsTheHost)
{
    std::vector<Result> first, second;
    fetch(first);
    fetch(second);
    ASSERT_EQ(backend->pending().size(), 2u);
    backend->answerNext(FakeResponse::withStatus(200, R"({"webapp": "web.cloud.test"})"));
    backend->answerNext(FakeResponse::withStatus(200, R"({})"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], Result(QString("web.cloud.test")));
}

TEST_F(ServiceHostnameTest, anAbortedRequestReportsTheCancellation)
{
    std::vector<Result> results;
    client->abort(*fetch(results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], Result(pestd::make_unexpected(Error::OperationCanceledError)));
}

} // namespace
