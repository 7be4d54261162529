#include "network/networkclient.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

TEST(NetworkClientTest, loginHostFollowsTheEnvironment)
{
    QSettings().setValue("Network/LocalhostAddress", "127.0.0.1:5123");
    QSettings().setValue("Network/LoginHost/qa", "login.qa.test");
    struct Row
    {
        const char *environment;
        QString host;
    };
    const Row rows[] = {
        {"staging", "my.cloud.staging.corvantine.no"},
        {"development", "my.cloud.dev.corvantine.no"},
        {"qa", "login.qa.test"},
        // What the settings give for the local environment.
        {"127.0.0.1:5123", "127.0.0.1:5123"},
        {"localhost", "127.0.0.1:5123"},
        {"Staging", "my.cloud.corvantine.no"},
        {"", "my.cloud.corvantine.no"},
        {"production", "my.cloud.corvantine.no"},
    };
    NetworkClient client;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.environment);
        client.setServiceEnvironment(row.environment);
        EXPECT_EQ(client.loginUrl(), row.host);
    }
    QSettings().remove("Network");
}

TEST(NetworkClientTest, announcesOnlyRealChanges)
{
    NetworkClient client;
    QSignalSpy environment(&client, &NetworkClient::serviceEnvironmentChanged);
    QSignalSpy agent(&client, &NetworkClient::userAgentChanged);
    client.setServiceEnvironment("production");
    client.setServiceEnvironment("staging");
    client.setVersion("3.1.4");
    client.setVersion("3.1.4");
    EXPECT_EQ(environment.count(), 1);
    EXPECT_EQ(agent.count(), 1);
}

TEST(NetworkClientTest, stampsTheUserAgentOnlyOnceTheVersionIsKnown)
{
    NetworkClient client;
    client.updateOsVersion();
    QNetworkRequest request;
    client.applyUserAgent(request);
    EXPECT_FALSE(request.header(QNetworkRequest::UserAgentHeader).isValid());
    client.setVersion("3.1.4");
    client.applyUserAgent(request);
    const QString expected = QCoreApplication::applicationName() + "/3.1.4 ("
        + QSysInfo::productType() + " " + QSysInfo::productVersion() + ")";
    EXPECT_EQ(request.header(QNetworkRequest::UserAgentHeader).toString(), expected);
}

} // namespace
