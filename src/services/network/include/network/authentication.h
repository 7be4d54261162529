#pragma once

// Pairs the program with the cloud account through a one-time code and keeps the two tokens
// every cloud request rests on: the long-lived device token and the short-lived user token,
// renewed before it expires. The one source of both; token providers mirror it.

#include "http/authtokenresult.h"
#include "user/ilogout.h"
#include "user/usertoken.h"

#include "cloudcalls/endpoints.h"
#include "http/declarations.h"
#include "http/servicehostname.h"

#include "pestd/expected.h"
#include "shared/clock-jump-watcher.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace http {
class Client;
class Reply;
class Request;
} // namespace http

namespace pefm::libs::user {
class Settings;
}

class Authentication : public QObject, public pefm::libs::user::ILogout
{
    Q_OBJECT
    Q_INTERFACES(pefm::libs::user::ILogout)
    Q_PROPERTY(bool deviceMissing READ deviceMissing NOTIFY deviceMissingChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(QString loginErrorMessage READ loginErrorMessage NOTIFY loginErrorMessageChanged)
    Q_PROPERTY(LoginResult loginResult READ loginResult NOTIFY loginResultChanged)
    // This computer's date differs from the cloud's by more than a few minutes, as the last
    // user token showed it, or as a date set since then moved it: the person is asked to set
    // it.
    Q_PROPERTY(bool clockWrong READ clockWrong NOTIFY clockWrongChanged)

public:
    enum class LoginResult : std::int32_t {
        Ok = 0,
        DeviceAlreadyConnected = 1,
        InvalidOneTimeCode = 2,
        SslCertificateTimeError = 3,
        SslHandshakeError = 4,
        GenericError = 5,
        NetworkError = 6,
    };
    Q_ENUM(LoginResult)

    Authentication(QString deviceDescription,
                   std::shared_ptr<pefm::libs::user::Settings> userSettings,
                   std::unique_ptr<http::Client> client);
    ~Authentication() override;

    Q_INVOKABLE void legacyLogin(const QString &oneTimeCode);
    Q_INVOKABLE void abortLogin();

    virtual void setDeviceId(const QString &deviceId);
    virtual bool loggedIn() const { return !m_deviceToken.isEmpty(); }
    virtual pefm::libs::user::AuthTokenResult authToken() const;
    Q_INVOKABLE virtual bool refreshAuthToken();

    void logout() override;

    bool deviceMissing() const { return m_deviceMissing; }
    QString loginErrorMessage() const { return m_loginErrorMessage; }
    LoginResult loginResult() const { return m_loginResult; }
    QString badRequestErrorMessage() const { return m_badRequestErrorMessage; }
    bool clockWrong() const { return m_clockWrong; }
    const pefm::libs::user::UserToken &userToken() const { return m_userToken; }
    // The retries of the user-token fetch used since the last success or the last give-up.
    std::uint64_t retryCount() const { return m_retryCount; }
    // Tells this object when the computer's date is set.
    cloudclock::ClockJumpWatcher &clockJumpWatcher() { return m_clockJumpWatcher; }

Q_SIGNALS:
    void newLoginSuccess();
    void userTokenErrorMessageReceived(QString message);
    void badRequestErrorMessageChanged();
    void loggedInChanged();
    void loginErrorMessageChanged();
    void deviceMissingChanged(bool deviceMissing);
    void authTokenChanged();
    void loginResultChanged();
    void loggedOutFromCloud();
    void clockWrongChanged();

private Q_SLOTS:
    void fetchUserToken();

private:
    using HostResult = pestd::expected<QString, http::Error>;

    http::Request createRequest(const cloudcalls::Endpoint &call, const QString &host) const;
    void onRequestDeviceTokenHostNameReceived(const HostResult &host);
    void onDeviceTokenReceived(const http::Reply &reply);
    void onUserTokenHostNameReceived(const HostResult &host);
    void onUserTokenReplyFinished(const http::Reply &reply);
    void onLogoutHostNameReceived(const HostResult &host, const QByteArray &deviceToken);
    void tryRetry();
    void clearUserToken();
    void setUserToken(const QString &token, pefm::libs::user::UserToken::Arrival arrival);
    void checkClock();
    void onClockJumped(std::chrono::milliseconds by);
    void keepClockOffset(std::chrono::milliseconds offset);
    void setLoginResult(LoginResult result);
    void setLoginErrorMessage(const QString &message);
    void setBadRequestErrorMessage(const QString &message);
    void setDeviceMissing(bool missing);

    std::unique_ptr<http::Client> m_client;
    http::ServiceHostname m_hostname;
    std::optional<http::RequestId> m_deviceTokenRequest;
    std::optional<http::RequestId> m_userTokenRequest;
    QByteArray m_deviceToken;
    QString m_secret;
    QString m_loginErrorMessage;
    LoginResult m_loginResult = LoginResult::Ok;
    QString m_badRequestErrorMessage;
    pefm::libs::user::UserToken m_userToken;
    std::shared_ptr<pefm::libs::user::Settings> m_userSettings;
    QString m_oneTimeCode;
    QString m_deviceDescription;
    QString m_deviceId;
    bool m_deviceMissing = false;
    bool m_refreshing = false;
    bool m_clockWrong = false;
    // From the start of a user token's fetch (its host lookup) to its answer.
    bool m_fetchingUserToken = false;
    std::uint64_t m_retryCount = 0;
    cloudclock::ClockJumpWatcher m_clockJumpWatcher;
};
