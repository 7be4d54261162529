#pragma once

// The QML face of a sign-in back-end (an IAuth): its login status as a state with the
// back-end's own error texts, and the results of the interactive login as signals.
// MockIAuth is a back-end whose status is set by hand.

#include "user/loginstatus.h"

#include "pestd/scope_guard.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pefm::libs::user {

class VerbatimErrorInfo
{
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString body MEMBER body)

public:
    QString title;
    QString body;

    friend bool operator==(const VerbatimErrorInfo &, const VerbatimErrorInfo &) = default;
};

class AuthWrapper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("QML Wrapper class for IAuth")
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(LoginState loginState READ loginState NOTIFY loginStateChanged)
    Q_PROPERTY(pefm::libs::user::VerbatimErrorInfo verbatimErrorInfo READ verbatimErrorInfo NOTIFY
                   verbatimErrorInfoChanged)

public:
    // A fixed type: QML may hand in any number, and one outside the list is ignored.
    enum LoginState : int {
        NoUser = 0,
        LacksEmailVerification = 1,
        Expired = 2,
        Verbatim = 3,
        Ok = 4
    };
    Q_ENUM(LoginState)

    // The back-end must outlive the wrapper.
    explicit AuthWrapper(IAuth &auth);
    ~AuthWrapper() override;

    Q_INVOKABLE bool loggedIn() const { return m_loginState == Ok; }
    LoginState loginState() const { return m_loginState; }
    VerbatimErrorInfo verbatimErrorInfo() const { return m_verbatimErrorInfo; }

    Q_INVOKABLE void login();
    Q_INVOKABLE void abortLogin();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void updateLoginStatus();

Q_SIGNALS:
    void authorizeCodeReceived(QString userCode, QString verificationURI, int expiresIn);
    void authorizeExpiredUserCode();
    void authorizeReauthenticateAccountMismatch();
    void authorizeGeneralError();
    void loggedInChanged();
    void loginStateChanged();
    void verbatimErrorInfoChanged();

private:
    void applyLoginStatus();
    void onLoginProcess(const LoginProcessResult &result);

    IAuth &m_auth;
    LoginState m_loginState = NoUser;
    VerbatimErrorInfo m_verbatimErrorInfo;
    std::optional<pestd::scope_guard> m_processSubscription;
    std::optional<pestd::scope_guard> m_statusSubscription;
};

struct StateVerbatimPair
{
    AuthWrapper::LoginState state = AuthWrapper::NoUser;
    VerbatimErrorInfo info;
};

// The back-end's text shows only for the Verbatim condition.
StateVerbatimPair convertLoginState(const LoginStatus &status);

class MockIAuth : public QObject, public IAuth
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("QML Wrapper class for IAuth")

public:
    explicit MockIAuth(QObject *parent = nullptr);
    ~MockIAuth() override;

    LoginStatus loginStatus() override { return m_status; }
    void updateLoginStatus() override { }
    void login() override { }
    void abortLogin() override { }
    void logout() override { }

    // Notifies the status also when it stays the same; an unknown state changes nothing.
    Q_INVOKABLE void setLoginState(pefm::libs::user::AuthWrapper::LoginState state);

private:
    LoginStatus m_status = LoginNone {};
};

} // namespace pefm::libs::user
