// Signed storage links carry their credentials in the query, and authenticated requests
// carry the account's token: neither may reach a log line at any level.

#include "manager-fixture.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using http::Header;
using httptest::FakeResponse;

std::vector<QString> &capturedLines()
{
    static std::vector<QString> lines;
    return lines;
}

void captureEverything(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines().push_back(message);
}

class LogSafetyTest : public httptest::ManagerFixture
{
protected:
    LogSafetyTest()
    {
        capturedLines().clear();
        QLoggingCategory::setFilterRules("qz.*.debug=true");
        m_previous = qInstallMessageHandler(&captureEverything);
    }
    ~LogSafetyTest() override
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }

private:
    QtMessageHandler m_previous = nullptr;
};

TEST_F(LogSafetyTest, noLevelShowsATokenOrAQuery)
{
    provider->setToken("token-secret-0123456789");
    http::Request made = request(http::RequestMethod::Put, http::AuthMode::Token, "/blob");
    made.setQuery(QUrlQuery("upload=query-secret"))
        .setMode(http::RedirectMode::Follow)
        .setPayload("body-secret");
    const auto replies = send(made);
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(302).header(
        Header::location, "https://storage.cloud.test/blob?X-Signature=location-secret")));
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(503)));
    clock.advance(1s);
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(302).header(
        Header::location, "http://storage.cloud.test/blob?X-Signature=downgrade-secret")));
    ASSERT_EQ(replies->count(), 1);
    // The transactions' traces are written when they go.
    client.reset();
    manager.reset();

    ASSERT_FALSE(capturedLines().empty());
    bool sawSend = false;
    for (const QString &line : capturedLines()) {
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
        sawSend = sawSend || line.startsWith("Send: ");
    }
    // The lines that name URLs were written, without what they must not show.
    EXPECT_TRUE(sawSend);
}

} // namespace
