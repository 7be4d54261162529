#include "cloud.h"
#include "store.h"

#include "filesystem/file-system.h"
#include "http/cloud-error-codes.h"

#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <functional>

namespace {

using namespace localcloud;

// The claims as clients read them: the second part of the token, base64url, as JSON.
QJsonObject clientClaims(const QByteArray &token)
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() < 3)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding))
        .object();
}

class LocalCloudAccounts : public ::testing::Test
{
protected:
    explicit LocalCloudAccounts(CloudSettings settings = {})
        : store(fileSystem, dir.filePath("state.json")),
          cloud(store, TokenSigner(QByteArray(32, 'k')), std::move(settings),
                [this] { return now; })
    {
        EXPECT_TRUE(store.load().has_value());
        EXPECT_TRUE(cloud.prepare());
    }

    QString code()
    {
        const auto issued = cloud.issueCode();
        EXPECT_TRUE(issued.has_value());
        return issued.has_value() ? issued.unwrap_as() : QString();
    }

    QByteArray pairedDevice(const QString &deviceId = QStringLiteral("device-1"))
    {
        const auto token = cloud.pair(code(), deviceId, QStringLiteral("desktop-linux"));
        EXPECT_TRUE(token.has_value());
        return token.has_value() ? token.unwrap_as() : QByteArray();
    }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    qztest::TempDir dir;
    FileSystem fileSystem;
    Store store;
    Cloud cloud;
};

TEST_F(LocalCloudAccounts, codeWorksOnceWithinItsLifetime)
{
    const QString first = code();
    EXPECT_EQ(first.size(), 8);
    EXPECT_TRUE(cloud.pair(first, "a", "desktop").has_value());
    EXPECT_EQ(cloud.pair(first, "b", "desktop").unwrap_error_as(), Failure::InvalidCode);

    const QString second = code();
    now = now.addSecs(cloud.settings().codeLifetime.count());
    EXPECT_EQ(cloud.pair(second, "b", "desktop").unwrap_error_as(), Failure::InvalidCode);
    EXPECT_EQ(cloud.pair("", "b", "desktop").unwrap_error_as(), Failure::InvalidCode);
}

TEST_F(LocalCloudAccounts, codeIsReadAsTyped)
{
    EXPECT_TRUE(cloud.pair("  " + code().toUpper() + "\n", "a", "desktop").has_value());
}

TEST_F(LocalCloudAccounts, deviceIdPairsOnceAndKeepsTheCode)
{
    pairedDevice("same");
    const QString next = code();
    EXPECT_EQ(cloud.pair(next, "same", "desktop").unwrap_error_as(), Failure::AlreadyConnected);
    EXPECT_TRUE(cloud.pair(next, "other", "desktop").has_value());
}

CloudSettings changedSettings(const std::function<void(CloudSettings &)> &change)
{
    CloudSettings settings;
    change(settings);
    return settings;
}

class LocalCloudFewCodes : public LocalCloudAccounts
{
protected:
    LocalCloudFewCodes()
        : LocalCloudAccounts(
            changedSettings([](CloudSettings &settings) { settings.maxOpenCodes = 5; }))
    { }
};

TEST_F(LocalCloudFewCodes, issuingBeyondTheLimitIsRefusedAndKeepsEveryOpenCode)
{
    const QString oldest = code();
    now = now.addSecs(10);
    for (int index = 1; index < cloud.settings().maxOpenCodes; ++index)
        code();
    const QByteArray before = stateToJson(store.state());
    const auto refused = cloud.issueCode();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.unwrap_error_as(), Failure::TooManyCodes);
    // Until the oldest code expires.
    EXPECT_EQ(cloud.retryAfter(Failure::TooManyCodes), cloud.settings().codeLifetime.count() - 10);
    // Codes are not written down.
    EXPECT_EQ(stateToJson(store.state()), before);
    EXPECT_TRUE(cloud.pair(oldest, "a", "desktop").has_value());
    EXPECT_TRUE(cloud.issueCode().has_value());
}

TEST_F(LocalCloudAccounts, wrongCodesMakePairingWaitLongerEachTime)
{
    const QString right = code();
    const int free = cloud.settings().freeCodeAttempts;
    for (int attempt = 0; attempt < free; ++attempt)
        EXPECT_EQ(cloud.pair("wrongone", "a", "desktop").unwrap_error_as(), Failure::InvalidCode);
    qint64 wait = 1;
    for (int attempt = 0; attempt < 4; ++attempt, wait *= 2) {
        EXPECT_EQ(cloud.pair("wrongone", "a", "desktop").unwrap_error_as(), Failure::InvalidCode);
        // While pairing waits, the right code is refused too: guesses must not go on.
        EXPECT_EQ(cloud.pair(right, "a", "desktop").unwrap_error_as(), Failure::TooManyAttempts);
        EXPECT_EQ(cloud.retryAfter(Failure::TooManyAttempts), wait);
        now = now.addSecs(wait - 1);
        EXPECT_EQ(cloud.pair(right, "a", "desktop").unwrap_error_as(), Failure::TooManyAttempts);
        now = now.addSecs(1);
    }
    EXPECT_TRUE(cloud.pair(right, "a", "desktop").has_value());
    // A pairing starts the count anew.
    EXPECT_EQ(cloud.pair("wrongone", "b", "desktop").unwrap_error_as(), Failure::InvalidCode);
    EXPECT_TRUE(cloud.pair(code(), "b", "desktop").has_value());
}

TEST_F(LocalCloudAccounts, theLongestWaitIsKept)
{
    for (int attempt = 0; attempt < 60; ++attempt) {
        (void)cloud.pair("wrongone", "a", "desktop");
        now = now.addSecs(cloud.retryAfter(Failure::TooManyAttempts));
    }
    EXPECT_EQ(cloud.pair("wrongone", "a", "desktop").unwrap_error_as(), Failure::InvalidCode);
    EXPECT_EQ(cloud.retryAfter(Failure::TooManyAttempts), cloud.settings().longestCodeWait.count());
}

TEST_F(LocalCloudAccounts, deviceTokenExpiresAndItsDevicePairsAgain)
{
    const QByteArray device = pairedDevice();
    now = now.addSecs(cloud.settings().deviceTokenLifetime.count() - 1);
    const QByteArray user = cloud.userToken(device).unwrap_as();
    EXPECT_EQ(clientClaims(device).value("exp").toInteger()
                  - clientClaims(device).value("iat").toInteger(),
              cloud.settings().deviceTokenLifetime.count());
    now = now.addSecs(1);
    EXPECT_EQ(cloud.userToken(device).unwrap_error_as(), Failure::ExpiredToken);
    // The user token issued before lives out its own time.
    EXPECT_TRUE(cloud.authenticateUser(user).has_value());
    // The expired pairing does not keep its device id from pairing again.
    EXPECT_TRUE(cloud.pair(code(), "device-1", "desktop").has_value());
    EXPECT_EQ(store.state().devices.size(), 1u);
}

TEST_F(LocalCloudAccounts, expiredDeviceTokenStillRemovesItsDevice)
{
    const QByteArray device = pairedDevice();
    now = now.addSecs(cloud.settings().deviceTokenLifetime.count());
    EXPECT_TRUE(cloud.removeDevice(device).has_value());
    EXPECT_TRUE(store.state().devices.empty());
}

TEST_F(LocalCloudAccounts, ownerRemovesADeviceByItsId)
{
    const QByteArray device = pairedDevice();
    pairedDevice("device-2");
    ASSERT_EQ(cloud.devices().size(), 2u);
    const QString first = cloud.devices().front().id;
    EXPECT_EQ(cloud.removeDeviceById(first).unwrap_as(), first);
    EXPECT_EQ(cloud.devices().size(), 1u);
    EXPECT_EQ(cloud.userToken(device).unwrap_error_as(), Failure::RevokedDevice);
    EXPECT_EQ(cloud.removeDeviceById(first).unwrap_error_as(), Failure::UnknownDevice);
}

TEST_F(LocalCloudAccounts, userTokenCarriesWhatClientsRead)
{
    const auto token = cloud.userToken(pairedDevice());
    ASSERT_TRUE(token.has_value());
    const QJsonObject claims = clientClaims(token.unwrap_as());
    EXPECT_EQ(claims.value("iat").toInteger(), now.toSecsSinceEpoch());
    EXPECT_EQ(claims.value("exp").toInteger(), now.toSecsSinceEpoch() + 3600);
    EXPECT_EQ(claims.value("vasselin").toString(), "localcloud");
    EXPECT_EQ(claims.value("scopes").toString().split(u' '),
              QStringList({"sync:tortoise", "docedit", "hws", "share-url"}));
    const QJsonObject profile = claims.value("auth0-profile").toObject();
    const Account &account = store.state().accounts.front();
    EXPECT_EQ(profile.value("UserID").toString(), account.id);
    EXPECT_EQ(profile.value("Name").toString(), account.name);
    EXPECT_EQ(profile.value("Nickname").toString(), account.nickname);
    EXPECT_EQ(profile.value("Email").toString(), account.email);
    EXPECT_EQ(QDateTime::fromString(profile.value("CreatedAt").toString(), Qt::ISODateWithMs),
              account.createdAt);
}

class LocalCloudShortTokens : public LocalCloudAccounts
{
protected:
    LocalCloudShortTokens()
        : LocalCloudAccounts(changedSettings([](CloudSettings &settings) {
              settings.tokenLifetime = std::chrono::seconds(2);
              settings.scopes = QStringLiteral("docedit");
              settings.gateway.clear();
          }))
    { }
};

TEST_F(LocalCloudShortTokens, userTokenExpiresAfterItsLifetime)
{
    const QByteArray token = cloud.userToken(pairedDevice()).unwrap_as();
    EXPECT_EQ(clientClaims(token).value("scopes").toString(), "docedit");
    EXPECT_EQ(clientClaims(token).value("vasselin").toString(), "");
    now = now.addSecs(1);
    const auto identity = cloud.authenticateUser(token);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->deviceId, "device-1");
    now = now.addSecs(1);
    EXPECT_EQ(cloud.authenticateUser(token).unwrap_error_as(), Failure::ExpiredToken);
}

TEST_F(LocalCloudAccounts, tokensAreNotTakenForEachOther)
{
    const QByteArray device = pairedDevice();
    const QByteArray user = cloud.userToken(device).unwrap_as();
    EXPECT_EQ(cloud.userToken(user).unwrap_error_as(), Failure::InvalidToken);
    EXPECT_EQ(cloud.removeDevice(user).unwrap_error_as(), Failure::InvalidToken);
    EXPECT_EQ(cloud.authenticateUser(device).unwrap_error_as(), Failure::InvalidToken);
    EXPECT_EQ(cloud.userToken("").unwrap_error_as(), Failure::MissingToken);
    EXPECT_EQ(cloud.authenticateUser("").unwrap_error_as(), Failure::MissingToken);
}

TEST_F(LocalCloudAccounts, removedDeviceLosesBothTokens)
{
    const QByteArray device = pairedDevice();
    const QByteArray user = cloud.userToken(device).unwrap_as();
    const QString record = store.state().devices.front().id;
    EXPECT_EQ(cloud.removeDevice(device).unwrap_as(), record);
    EXPECT_TRUE(store.state().devices.empty());
    EXPECT_EQ(cloud.userToken(device).unwrap_error_as(), Failure::RevokedDevice);
    EXPECT_EQ(cloud.removeDevice(device).unwrap_error_as(), Failure::RevokedDevice);
    EXPECT_EQ(cloud.authenticateUser(user).unwrap_error_as(), Failure::RevokedDevice);
    // Its id may pair again.
    EXPECT_TRUE(cloud.pair(code(), "device-1", "desktop").has_value());
}

TEST_F(LocalCloudAccounts, failureRepliesAreWhatClientsLookFor)
{
    const struct
    {
        Failure failure;
        int status;
        const char *id;
    } rows[] = {
        {Failure::MissingToken, 401, "auth/missing-token"},
        {Failure::InvalidToken, 401, "auth/invalid-token"},
        {Failure::ExpiredToken, 401, "auth/expired-token"},
        {Failure::RevokedDevice, 403, "auth/device-removed"},
        {Failure::InvalidCode, 400, "token/invalid-one-time-code"},
        {Failure::AlreadyConnected, 409, "token/device-already-connected"},
        {Failure::UnknownDevice, 404, "devices/unknown"},
        {Failure::TooManyCodes, 429, "token/too-many-codes"},
        {Failure::TooManyAttempts, 429, "token/too-many-attempts"},
        {Failure::StorageFailed, 500, "storage/write-failed"},
    };
    for (const auto &row : rows) {
        const Reply reply = failureReply(row.failure);
        EXPECT_EQ(reply.status, row.status) << row.id;
        EXPECT_EQ(reply.contentType, "application/problem+json") << row.id;
        // Read as the program's request layer reads refusals.
        const auto parsed = http::parseCloudError(reply.body.toStdString());
        ASSERT_TRUE(parsed.has_value()) << row.id << ": " << parsed.unwrap_error_as();
        EXPECT_EQ(http::cloudErrorId(parsed.unwrap_as()), row.id);
        EXPECT_TRUE(http::cloudErrorField(parsed.unwrap_as(), http::Field::detail).has_value());
    }
    EXPECT_TRUE(
        failureReply(Failure::InvalidCode).body.toLower().contains("invalid one-time-code"));
}

} // namespace
