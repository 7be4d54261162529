#include "cloud-fixture.h"

#include "jwt.h"

#include "user/userinfo.h"
#include "user/usertokenclaims.h"

#include "shared/cloud-clock.h"
#include "testsupport/category-log.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using networktest::CloudFixture;
using pefm::libs::user::AuthTokenError;
using pefm::libs::user::CredentialStore;
using LoginResult = Authentication::LoginResult;

using AuthenticationTest = CloudFixture;

TEST_F(AuthenticationTest, pairsWithACodeAndKeepsBothTokensForTheNextStart)
{
    qztest::CategoryLogCapture log("qz.network.authentication", true);
    Authentication &account = makeAuthentication();
    EXPECT_EQ(account.authToken().unwrap_error_as().type, AuthTokenError::Type::Unavailable);
    QSignalSpy success(&account, &Authentication::newLoginSuccess);
    ASSERT_NO_FATAL_FAILURE(pair(account));
    EXPECT_EQ(success.count(), 1);
    EXPECT_EQ(account.loginResult(), LoginResult::Ok);
    const QByteArray userToken = account.authToken().unwrap_as().value;
    EXPECT_EQ(account.userToken().vasselin(), "localcloud");
    const QByteArray deviceToken = credentials->read(CredentialStore::kDeviceToken).value();
    EXPECT_EQ(credentials->read(CredentialStore::kUserToken), userToken);
    // Neither token shows in the log, not even its start.
    for (const QString &message : log.messages()) {
        EXPECT_FALSE(message.contains(QString::fromLatin1(userToken.left(12))))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QString::fromLatin1(deviceToken.left(12))))
            << message.toStdString();
    }

    // The next start: logged in at once with the stored token, and one more fetched to measure
    // the clock again.
    authentication.reset();
    Authentication &again = makeAuthentication();
    EXPECT_TRUE(again.loggedIn());
    EXPECT_EQ(again.authToken().unwrap_as().value, userToken);
    QSignalSpy changed(&again, &Authentication::authTokenChanged);
    again.setDeviceId(deviceId);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_FALSE(changed.wait(1500)) << changed.count() << " tokens";
    EXPECT_EQ(credentials->read(CredentialStore::kUserToken), again.authToken().unwrap_as().value);
}

TEST_F(AuthenticationTest, pairingFailuresTellTheLoginDialogWhy)
{
    Authentication &account = makeAuthentication();
    account.setDeviceId(deviceId);
    const auto attempt = [&](const QString &code) {
        QSignalSpy loggedIn(&account, &Authentication::loggedInChanged);
        account.legacyLogin(code);
        EXPECT_TRUE(loggedIn.wait(10000));
        EXPECT_FALSE(account.loggedIn());
    };

    const QString code = cloud.newCode();
    {
        SCOPED_TRACE("unknown code");
        attempt(QStringLiteral("zzzzzzzz"));
        EXPECT_EQ(account.loginResult(), LoginResult::InvalidOneTimeCode);
    }
    {
        SCOPED_TRACE("used code");
        Authentication other(QStringLiteral("other"), userSettings,
                             manager->createClient(QZ_HTTP_CALLER));
        QSignalSpy token(&other, &Authentication::authTokenChanged);
        other.setDeviceId(QUuid::createUuid().toString(QUuid::WithoutBraces));
        other.legacyLogin(code);
        ASSERT_TRUE(token.wait(10000));
        attempt(code);
        EXPECT_EQ(account.loginResult(), LoginResult::InvalidOneTimeCode);
    }
    {
        SCOPED_TRACE("device already paired");
        Authentication first(QStringLiteral("first"), userSettings,
                             manager->createClient(QZ_HTTP_CALLER));
        QSignalSpy token(&first, &Authentication::authTokenChanged);
        first.setDeviceId(deviceId);
        first.legacyLogin(cloud.newCode());
        ASSERT_TRUE(token.wait(10000));
        attempt(cloud.newCode());
        EXPECT_EQ(account.loginResult(), LoginResult::DeviceAlreadyConnected);
    }
}

TEST_F(AuthenticationTest, aPairingRefusalOfAnotherKindIsAGenericErrorWithTheCloudsText)
{
    // The service refuses an overlong device description as a bad request.
    authentication = std::make_unique<Authentication>(QString(5000, u'd'), userSettings,
                                                      manager->createClient(QZ_HTTP_CALLER));
    authentication->setDeviceId(deviceId);
    QSignalSpy loggedIn(authentication.get(), &Authentication::loggedInChanged);
    authentication->legacyLogin(cloud.newCode());
    ASSERT_TRUE(loggedIn.wait(10000));
    EXPECT_FALSE(authentication->loggedIn());
    EXPECT_EQ(authentication->loginResult(), LoginResult::GenericError);
    EXPECT_TRUE(authentication->loginErrorMessage().contains("deviceDesc"))
        << authentication->loginErrorMessage().toStdString();
    EXPECT_FALSE(authentication->loginErrorMessage().contains('\n'));
}

TEST_F(AuthenticationTest, aSuccessStartsTheRetriesFromTheFirstDelayAgain)
{
    Authentication &account = makeAuthentication();
    ASSERT_NO_FATAL_FAILURE(pair(account));
    ASSERT_TRUE(cloud.stop());
    ASSERT_TRUE(account.refreshAuthToken());
    QTRY_COMPARE_WITH_TIMEOUT(account.retryCount(), 1u, 5000);
    // Back before the first retry (after about two seconds) is due.
    ASSERT_TRUE(cloud.restart());
    QSignalSpy changed(&account, &Authentication::authTokenChanged);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(account.retryCount(), 0u);
}

TEST_F(AuthenticationTest, anExpiredCodeIsRefused)
{
    options.codeLifetimeSeconds = 1;
    ASSERT_NO_FATAL_FAILURE(restartWith(options));
    Authentication &account = makeAuthentication();
    account.setDeviceId(deviceId);
    const QString code = cloud.newCode();
    QTest::qWait(2100);
    QSignalSpy loggedIn(&account, &Authentication::loggedInChanged);
    account.legacyLogin(code);
    ASSERT_TRUE(loggedIn.wait(10000));
    EXPECT_FALSE(account.loggedIn());
    EXPECT_NE(account.loginResult(), LoginResult::Ok);
}

TEST_F(AuthenticationTest, withoutDeviceIdNoRequestIsSent)
{
    Authentication &account = makeAuthentication();
    account.legacyLogin(cloud.newCode());
    EXPECT_EQ(account.loginResult(), LoginResult::NetworkError);
    EXPECT_EQ(account.loginErrorMessage(), "Device ID is not set");
}

TEST_F(AuthenticationTest, aStoppedServiceIsANetworkError)
{
    Authentication &account = makeAuthentication();
    account.setDeviceId(deviceId);
    const QString code = cloud.newCode();
    cloud.stop();
    QSignalSpy loggedIn(&account, &Authentication::loggedInChanged);
    account.legacyLogin(code);
    ASSERT_TRUE(loggedIn.wait(30000));
    EXPECT_EQ(account.loginResult(), LoginResult::NetworkError);
    EXPECT_EQ(account.loginErrorMessage(), "Could not receive hostname: NetworkError");
}

TEST_F(AuthenticationTest, renewsTheUserTokenFiveMinutesBeforeItExpires)
{
    // The service's tokens live five minutes and two seconds: renewal is due after two.
    options.tokenLifetimeSeconds = 302;
    ASSERT_NO_FATAL_FAILURE(restartWith(options));
    Authentication &account = makeAuthentication();
    ASSERT_NO_FATAL_FAILURE(pair(account));
    const QByteArray first = account.authToken().unwrap_as().value;
    QSignalSpy changed(&account, &Authentication::authTokenChanged);
    ASSERT_TRUE(changed.wait(8000));
    const QByteArray second = account.authToken().unwrap_as().value;
    EXPECT_NE(second, first);
    EXPECT_EQ(credentials->read(CredentialStore::kUserToken), second);
}

// A computer whose date is off the cloud's: the token that the cloud gives is used and
// renewed some 55 minutes after it came, and the person hears of the clock once it is off by
// more than a few minutes. Judged by a date an hour ahead, every token looked expired on
// arrival and was fetched again at once, endlessly, until the program crashed.
TEST_F(AuthenticationTest, aComputerClockOffTheCloudsFetchesOneTokenAndSaysSo)
{
    const struct
    {
        const char *name;
        // The cloud's clock from the computer's: -3600 for a computer an hour ahead.
        int cloudOffsetSeconds;
        bool wrong;
    } rows[] = {{"an hour ahead", -3600, true},
                {"a day ahead", -86400, true},
                {"an hour behind", 3600, true},
                {"a minute ahead", -60, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        options.extraArguments = QStringList {QStringLiteral("--clock-offset"),
                                              QString::number(row.cloudOffsetSeconds)};
        ASSERT_NO_FATAL_FAILURE(restartWith(options));
        Authentication &account = makeAuthentication();
        QSignalSpy clock(&account, &Authentication::clockWrongChanged);
        ASSERT_NO_FATAL_FAILURE(pair(account));
        QSignalSpy changed(&account, &Authentication::authTokenChanged);
        EXPECT_FALSE(changed.wait(1500)) << changed.count() << " more tokens";
        EXPECT_TRUE(account.authToken().has_value());
        EXPECT_TRUE(account.userToken().updateScheduled());
        EXPECT_GT(account.userToken().updateDelay(), std::chrono::minutes(50));
        EXPECT_FALSE(account.userToken().isExpired());
        EXPECT_EQ(account.clockWrong(), row.wrong);
        EXPECT_EQ(clock.count(), row.wrong ? 1 : 0);
        // Kept, for the edits' stamps, and for a start without the cloud.
        const auto measured = std::chrono::seconds(-row.cloudOffsetSeconds);
        EXPECT_LE(std::chrono::abs(cloudclock::offset() - measured), std::chrono::seconds(3));
        account.logout();
        authentication.reset();
        cloudclock::setOffset(std::chrono::milliseconds(0));
        makeAuthentication();
        EXPECT_LE(std::chrono::abs(cloudclock::offset() - measured), std::chrono::seconds(3));
        authentication.reset();
        cloudclock::setOffset(std::chrono::milliseconds(0));
        QSettings().remove(QStringLiteral("Network/CloudClockOffsetMs"));
        deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
}

// The computer's clock jumps an hour while the program runs, paired and synced on a right
// one: the token it holds lives on by the machine's steady time, and the next one the cloud
// gives (here at its refusal) is fetched once, not again and again, and measures the clock
// anew. The cloud's clock moving stands for the computer's, whose steady time a jump of the
// date does not move either.
TEST_F(AuthenticationTest, aClockThatJumpsWhileTheProgramRunsFetchesOneTokenAtItsNextRenewal)
{
    const struct
    {
        const char *name;
        // The cloud's clock from the computer's after the jump.
        int cloudOffsetSeconds;
    } rows[] = {{"an hour forward", -3600}, {"an hour back", 3600}};
    Authentication &account = makeAuthentication();
    ASSERT_NO_FATAL_FAILURE(pair(account));
    EXPECT_FALSE(account.clockWrong());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        localcloud::testing::ServerOptions jumped = options;
        jumped.dataFolder = cloud.dataFolder();
        jumped.port = cloud.port();
        jumped.extraArguments = QStringList {QStringLiteral("--clock-offset"),
                                             QString::number(row.cloudOffsetSeconds)};
        ASSERT_TRUE(cloud.start(jumped)) << cloud.errorString().toStdString();
        QSignalSpy changed(&account, &Authentication::authTokenChanged);
        EXPECT_FALSE(changed.wait(1500)) << changed.count() << " tokens before a renewal";
        ASSERT_TRUE(account.refreshAuthToken());
        ASSERT_TRUE(changed.wait(10000));
        EXPECT_FALSE(changed.wait(1500)) << changed.count() << " tokens";
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(account.userToken().isExpired());
        EXPECT_GT(account.userToken().updateDelay(), std::chrono::minutes(50));
        EXPECT_TRUE(account.clockWrong());
        const auto measured = std::chrono::seconds(-row.cloudOffsetSeconds);
        EXPECT_LE(std::chrono::abs(cloudclock::offset() - measured), std::chrono::seconds(3));
    }
    cloudclock::setOffset(std::chrono::milliseconds(0));
    QSettings().remove(QStringLiteral("Network/CloudClockOffsetMs"));
}

// A computer started a day ahead, then started again with its clock set right: the token that
// the first start fetched is still good, and the difference to the cloud's clock kept then
// (one day) would stamp every edit a day early. The start measures the clock anew with one
// token.
TEST_F(AuthenticationTest, aClockSetRightBetweenTwoStartsIsMeasuredAgainAtTheNextStart)
{
    using namespace std::chrono_literals;
    Authentication &account = makeAuthentication();
    ASSERT_NO_FATAL_FAILURE(pair(account));
    authentication.reset();
    // What the start a day ahead left.
    QSettings().setValue(QStringLiteral("Network/CloudClockOffsetMs"), qint64(86'400'000));

    Authentication &again = makeAuthentication();
    ASSERT_EQ(cloudclock::offset(), std::chrono::milliseconds(24h));
    QSignalSpy changed(&again, &Authentication::authTokenChanged);
    again.setDeviceId(deviceId);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_FALSE(changed.wait(1500)) << changed.count() << " tokens";
    EXPECT_FALSE(again.clockWrong());
    EXPECT_EQ(cloudclock::offset(), std::chrono::milliseconds(0));
    EXPECT_EQ(QSettings().value(QStringLiteral("Network/CloudClockOffsetMs")).toLongLong(), 0);
    authentication.reset();
    cloudclock::setOffset(0ms);
    QSettings().remove(QStringLiteral("Network/CloudClockOffsetMs"));
}

// The computer's date is set while the program runs (the watcher is told, and the cloud's
// clock moving stands for the computer's): the difference to the cloud's clock moves with the
// date at once, the line comes or goes with it, and one token measures it again.
TEST_F(AuthenticationTest, aDateSetWhileTheProgramRunsMovesTheOffsetAndTheLineAndMeasuresAgain)
{
    using namespace std::chrono_literals;
    const struct
    {
        const char *name;
        // The cloud's clock from the computer's before the date is set, and after.
        int cloudOffsetBefore;
        int cloudOffsetAfter;
        std::chrono::milliseconds jump;
        bool wrongAfter;
    } rows[] = {{"set right after a day ahead", -86400, 0, -24h, false},
                {"set an hour ahead", 0, -3600, 1h, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        options.extraArguments = QStringList {QStringLiteral("--clock-offset"),
                                              QString::number(row.cloudOffsetBefore)};
        ASSERT_NO_FATAL_FAILURE(restartWith(options));
        Authentication &account = makeAuthentication();
        ASSERT_NO_FATAL_FAILURE(pair(account));
        ASSERT_EQ(account.clockWrong(), !row.wrongAfter);

        localcloud::testing::ServerOptions set = options;
        set.dataFolder = cloud.dataFolder();
        set.port = cloud.port();
        set.extraArguments
            = QStringList {QStringLiteral("--clock-offset"), QString::number(row.cloudOffsetAfter)};
        ASSERT_TRUE(cloud.start(set)) << cloud.errorString().toStdString();
        QSignalSpy line(&account, &Authentication::clockWrongChanged);
        QSignalSpy changed(&account, &Authentication::authTokenChanged);
        Q_EMIT account.clockJumpWatcher().jumped(row.jump);
        const auto measured = std::chrono::seconds(-row.cloudOffsetAfter);
        EXPECT_EQ(line.count(), 1);
        EXPECT_EQ(account.clockWrong(), row.wrongAfter);
        EXPECT_LE(std::chrono::abs(cloudclock::offset() - measured), 3s);
        ASSERT_TRUE(changed.wait(10000));
        EXPECT_FALSE(changed.wait(1500)) << changed.count() << " tokens";
        EXPECT_EQ(account.clockWrong(), row.wrongAfter);
        EXPECT_EQ(line.count(), 1);
        EXPECT_LE(std::chrono::abs(cloudclock::offset() - measured), 3s);
        account.logout();
        authentication.reset();
        cloudclock::setOffset(0ms);
        QSettings().remove(QStringLiteral("Network/CloudClockOffsetMs"));
    }
}

TEST_F(AuthenticationTest, aRevokedDeviceLogsOutFromTheCloud)
{
    Authentication &account = makeAuthentication();
    ASSERT_NO_FATAL_FAILURE(pair(account));
    const QByteArray deviceToken = credentials->read(CredentialStore::kDeviceToken).value();
    // Another installation removes this device.
    localcloud::testing::HttpsClient https(cloud.url(), cloud.sslConfiguration());
    ASSERT_EQ(https.post("/token/json/3/device/delete", {},
                         localcloud::testing::HttpsClient::bearer(deviceToken))
                      .status
                  / 100,
              2);
    QSignalSpy loggedOut(&account, &Authentication::loggedOutFromCloud);
    QSignalSpy loggedIn(&account, &Authentication::loggedInChanged);
    QSignalSpy token(&account, &Authentication::authTokenChanged);
    EXPECT_TRUE(account.refreshAuthToken());
    ASSERT_TRUE(loggedOut.wait(10000));
    EXPECT_FALSE(account.loggedIn());
    EXPECT_GE(loggedIn.count(), 1);
    EXPECT_GE(token.count(), 1);
    EXPECT_EQ(account.authToken().unwrap_error_as().type, AuthTokenError::Type::Unavailable);
    EXPECT_EQ(credentials->read(CredentialStore::kDeviceToken), std::nullopt);
    EXPECT_EQ(credentials->read(CredentialStore::kUserToken), std::nullopt);
}

TEST_F(AuthenticationTest, aDeviceTokenTheCloudDoesNotKnowLogsOutFromTheCloud)
{
    // 401 for a token the cloud never issued (403 is the removed device above).
    credentials->write(CredentialStore::kDeviceToken, "unknown-device-token");
    Authentication &account = makeAuthentication();
    ASSERT_TRUE(account.loggedIn());
    QSignalSpy loggedOut(&account, &Authentication::loggedOutFromCloud);
    account.setDeviceId(deviceId);
    ASSERT_TRUE(loggedOut.wait(10000));
    EXPECT_FALSE(account.loggedIn());
    EXPECT_EQ(account.retryCount(), 0u);
    EXPECT_EQ(credentials->read(CredentialStore::kDeviceToken), std::nullopt);
}

TEST_F(AuthenticationTest, logoutDeletesTheDeviceSoItCanPairAgain)
{
    Authentication &account = makeAuthentication();
    ASSERT_NO_FATAL_FAILURE(pair(account));
    EXPECT_FALSE(account.refreshAuthToken() && account.refreshAuthToken());
    account.logout();
    EXPECT_FALSE(account.loggedIn());
    EXPECT_EQ(credentials->read(CredentialStore::kDeviceToken), std::nullopt);
    QTest::qWait(1000);
    // The same device ID pairs again only once the cloud removed it.
    ASSERT_NO_FATAL_FAILURE(pair(account));
    EXPECT_EQ(account.loginResult(), LoginResult::Ok);
}

TEST_F(AuthenticationTest, aStoredUserTokenWithoutExpiryIsDroppedNotKept)
{
    credentials->write(CredentialStore::kDeviceToken, "device");
    credentials->write(CredentialStore::kUserToken, "not-a-token");
    Authentication &account = makeAuthentication();
    EXPECT_TRUE(account.loggedIn());
    EXPECT_EQ(account.authToken().unwrap_error_as().message, "User token is empty");
    EXPECT_EQ(credentials->read(CredentialStore::kUserToken), std::nullopt);
}

TEST_F(AuthenticationTest, plainTokensOfAnEarlierVersionAreTakenOver)
{
    plain->setValue("devicetoken", QByteArray("device"));
    plain->setValue("UserToken",
                    QString::fromLatin1(usertest::makeUserToken(std::chrono::hours(1))));
    Authentication &account = makeAuthentication();
    EXPECT_TRUE(account.loggedIn());
    EXPECT_TRUE(account.authToken().has_value());
    EXPECT_FALSE(plain->contains("devicetoken"));
    EXPECT_FALSE(plain->contains("UserToken"));
}

} // namespace

namespace {

// The profile the shell shows comes from the cloud's own user token.
TEST_F(AuthenticationTest, theUserTokenFillsTheUserInformationAndItsToggles)
{
    const struct
    {
        const char *scopes;
        int sync;
        bool clientEdit;
    } rows[] = {{"sync:tortoise docedit hws", pefm::libs::user::FeatureToggles::Full, true},
                {"sync:fox", pefm::libs::user::FeatureToggles::Limited, false},
                {"async:1 sync:tortoise", pefm::libs::user::FeatureToggles::Full, false},
                {"", pefm::libs::user::FeatureToggles::None, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scopes);
        options.scopes = QString::fromLatin1(row.scopes);
        ASSERT_NO_FATAL_FAILURE(restartWith(options));
        Authentication &account = makeAuthentication();
        ASSERT_NO_FATAL_FAILURE(pair(account));
        pefm::libs::user::UserInfo info;
        info.updateFromData(pefm::libs::user::toUserInfoData(account.authToken()));
        EXPECT_TRUE(info.id().startsWith("local|")) << info.id().toStdString();
        EXPECT_FALSE(info.email().isEmpty());
        EXPECT_TRUE(info.createdAt().isValid());
        EXPECT_EQ(info.vasselin(), "localcloud");
        EXPECT_EQ(info.featureToggles()->syncFlag(), row.sync);
        EXPECT_EQ(info.featureToggles()->clientEdit(), row.clientEdit);

        account.logout();
        info.updateFromData(pefm::libs::user::toUserInfoData(account.authToken()));
        EXPECT_TRUE(info.id().isEmpty());
        EXPECT_FALSE(info.featureToggles()->clientEdit());
        deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
}

} // namespace
