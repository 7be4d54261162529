#include "user/authwrapper.h"

#include "user-log.h"

#include "pestd/assert.h"

#include <algorithm>
#include <limits>

namespace pefm::libs::user {

using detail::lcAuthWrapper;

StateVerbatimPair convertLoginState(const LoginStatus &status)
{
    LOG_DEBUG(lcAuthWrapper, "Converting '{}' to StateVerbatimPair", status);
    if (std::holds_alternative<LoginNone>(status))
        return {AuthWrapper::NoUser, {}};
    if (std::holds_alternative<LoginOk>(status))
        return {AuthWrapper::Ok, {}};
    const LoginPartial &partial = std::get<LoginPartial>(status);
    switch (partial.condition) {
    case Condition::LacksEmailVerification:
        return {AuthWrapper::LacksEmailVerification, {}};
    case Condition::Expired:
        return {AuthWrapper::Expired, {}};
    case Condition::Verbatim:
        if (!partial.verbatim)
            return {AuthWrapper::Verbatim, {}};
        return {AuthWrapper::Verbatim,
                {QString::fromStdString(partial.verbatim->title),
                 QString::fromStdString(partial.verbatim->body)}};
    }
    PESTD_ASSERT(false, "unknown login condition {}", static_cast<int>(partial.condition));
    return {};
}

AuthWrapper::AuthWrapper(IAuth &auth) : m_auth(auth)
{
    applyLoginStatus();
    const auto process = m_auth.loginProcessNotifier.subscribe(
        [this](const LoginProcessResult &result) { onLoginProcess(result); });
    m_processSubscription.emplace(m_auth.loginProcessNotifier.autoCleanupAction(process));
    const auto status = m_auth.loginStatusNotifier.subscribe([this] { applyLoginStatus(); });
    m_statusSubscription.emplace(m_auth.loginStatusNotifier.autoCleanupAction(status));
}

AuthWrapper::~AuthWrapper() = default;

void AuthWrapper::login()
{
    m_auth.login();
}

void AuthWrapper::abortLogin()
{
    m_auth.abortLogin();
}

void AuthWrapper::logout()
{
    m_auth.logout();
}

void AuthWrapper::updateLoginStatus()
{
    m_auth.updateLoginStatus();
}

void AuthWrapper::applyLoginStatus()
{
    const StateVerbatimPair converted = convertLoginState(m_auth.loginStatus());
    if (converted.state != m_loginState) {
        const bool wasLoggedIn = loggedIn();
        m_loginState = converted.state;
        Q_EMIT loginStateChanged();
        if (wasLoggedIn != loggedIn())
            Q_EMIT loggedInChanged();
    }
    if (converted.info != m_verbatimErrorInfo) {
        m_verbatimErrorInfo = converted.info;
        Q_EMIT verbatimErrorInfoChanged();
    }
}

void AuthWrapper::onLoginProcess(const LoginProcessResult &result)
{
    LOG_DEBUG(lcAuthWrapper, "loginProcessNotifier is {}", result);
    if (result) {
        const LoginAuthorization &authorization = result.unwrap_as();
        // A lifetime beyond int's range is the longest one QML can be told.
        const auto expiresIn = static_cast<int>(
            std::clamp<std::int64_t>(authorization.expiresIn, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
        Q_EMIT authorizeCodeReceived(QString::fromStdString(authorization.userCode),
                                     QString::fromStdString(authorization.verificationUri),
                                     expiresIn);
        return;
    }
    switch (result.unwrap_error_as().type) {
    case LoginProcessError::Type::Generic:
        Q_EMIT authorizeGeneralError();
        return;
    case LoginProcessError::Type::ExpiredUserCode:
        Q_EMIT authorizeExpiredUserCode();
        return;
    case LoginProcessError::Type::ReauthenticatedToDifferentAccount:
        Q_EMIT authorizeReauthenticateAccountMismatch();
        return;
    }
}

MockIAuth::MockIAuth(QObject *parent) : QObject(parent) { }

MockIAuth::~MockIAuth() = default;

void MockIAuth::setLoginState(AuthWrapper::LoginState state)
{
    switch (state) {
    case AuthWrapper::NoUser:
        m_status = LoginNone {};
        break;
    case AuthWrapper::LacksEmailVerification:
        m_status = LoginPartial {Condition::LacksEmailVerification, std::nullopt};
        break;
    case AuthWrapper::Expired:
        m_status = LoginPartial {Condition::Expired, std::nullopt};
        break;
    case AuthWrapper::Verbatim:
        m_status = LoginPartial {Condition::Verbatim, std::nullopt};
        break;
    case AuthWrapper::Ok:
        m_status = LoginOk {};
        break;
    }
    loginStatusNotifier();
}

} // namespace pefm::libs::user
