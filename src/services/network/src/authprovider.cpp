/*
 * Hands the current user token, or the reason for its absence, to the program's cloud users.
 * AuthProvider mirrors Authentication and signals only real changes; ProxyAuthenticationProvider
 * holds a copy for users on another thread. Tokens flow from the source through the link to the
 * proxy, and requests for a new one flow back the same way, ending in
 * Authentication::refreshAuthToken.
 */
#include "network/authprovider.h"

#include "network-log.h"

#include "network/authentication.h"

#include "user/userinfo.h"
#include "user/usertoken.h"

#include <QMetaObject>

using pefm::libs::network::detail::lcAuthProvider;
using pefm::libs::user::AuthTokenError;
using pefm::libs::user::AuthTokenResult;

AuthProvider::AuthProvider(Authentication *authentication, pefm::libs::user::UserInfo *userInfo,
                           AuthTokenResult initial, QString vasselin)
    : m_authentication(authentication),
      m_userInfo(userInfo),
      m_result(std::move(initial)),
      m_vasselin(std::move(vasselin))
{
    // Both signals are needed: a logout without a user token emits only loggedInChanged, a renewed
    // token only authTokenChanged. When both come for one change, the comparison in the slot drops
    // the second.
    connect(m_authentication, &Authentication::loggedInChanged, this,
            &AuthProvider::onAuthenticationChanged);
    connect(m_authentication, &Authentication::authTokenChanged, this,
            &AuthProvider::onAuthenticationChanged);
    if (m_userInfo)
        connect(m_userInfo, &pefm::libs::user::UserInfo::vasselinChanged, this,
                &AuthProvider::onVasselinChanged);
}

AuthProvider::~AuthProvider() = default;

void AuthProvider::onAuthenticationChanged()
{
    AuthTokenResult current = m_authentication->authToken();
    if (current == m_result)
        return;
    LOG_DEBUG(lcAuthProvider, "Authprovider updated with authtoken: {}", current);
    m_result = std::move(current);
    Q_EMIT authTokenChanged();
}

void AuthProvider::onVasselinChanged(const QString &vasselin)
{
    if (vasselin == m_vasselin)
        return;
    LOG_DEBUG(lcAuthProvider, "Authprovider updated with vasselin {}", vasselin);
    m_vasselin = vasselin;
}

void AuthProvider::refreshAuthToken()
{
    LOG_DEBUG(lcAuthProvider, "{}: requesting new token", "AuthProvider");
    // Called by name, so the method must stay invokable. It runs directly on the same thread and
    // is queued otherwise; its bool result is not used.
    QMetaObject::invokeMethod(m_authentication, "refreshAuthToken", Qt::AutoConnection);
}

std::unique_ptr<AuthProvider> createAuthProvider(Authentication *authentication,
                                                 pefm::libs::user::UserInfo *userInfo)
{
    // Without user information the value comes from the token held at this moment and is not
    // updated later.
    const QString vasselin
        = userInfo ? userInfo->vasselin() : authentication->userToken().vasselin();
    return std::make_unique<AuthProvider>(authentication, userInfo, authentication->authToken(),
                                          vasselin);
}

ProxyAuthenticationProvider::ProxyAuthenticationProvider()
    : m_result(pestd::make_unexpected(AuthTokenError {
        AuthTokenError::Type::Unavailable, "This is not the token you are looking for."}))
{
    // Queued calls find the argument type by this name, which has to match the one in link's
    // Q_ARG.
    qRegisterMetaType<AuthTokenResult>("pefm::libs::user::AuthTokenResult");
}

ProxyAuthenticationProvider::~ProxyAuthenticationProvider()
{
    // A linked proxy (a screen share's) is ended on its manager's thread by a blocking call
    // from the source's thread, so no token is on its way through the link meanwhile.
    QObject::disconnect(m_sourceLink);
}

// Parsed from the held token at each call, so it follows the token; an error result or an
// unreadable token gives an empty string.
QString ProxyAuthenticationProvider::vasselin()
{
    if (!m_result)
        return QString();
    return pefm::libs::user::parseVasselin(m_result.unwrap_as().value).value_or(QString());
}

void ProxyAuthenticationProvider::refreshAuthToken()
{
    LOG_DEBUG(lcAuthProvider, "{}: requesting new token", "ProxyAuthenticationProvider");
    Q_EMIT userTokenNeeded();
}

void ProxyAuthenticationProvider::onAuthTokenChanged(AuthTokenResult authToken)
{
    m_result = std::move(authToken);
    LOG_DEBUG(lcAuthProvider, "{}: obtained new authtoken", "ProxyAuthenticationProvider");
    Q_EMIT authTokenChanged();
}

void ProxyAuthenticationProvider::link(pefm::libs::user::IAuthProvider *source)
{
    if (!source) {
        LOG_CRITICAL(lcAuthProvider, "Refusing to track auth from nullptr");
        return;
    }
    QObject::disconnect(m_sourceLink);
    // The source is the context, so the token is read on the source's thread. The nested call then
    // carries the result over to the proxy's thread.
    m_sourceLink = connect(source, &IAuthProvider::authTokenChanged, source, [this, source] {
        QMetaObject::invokeMethod(this, "onAuthTokenChanged", Qt::AutoConnection,
                                  Q_ARG(pefm::libs::user::AuthTokenResult, source->authToken()));
    });
    connect(this, &IAuthProvider::userTokenNeeded, source, &IAuthProvider::refreshAuthToken);
    const AuthTokenResult current = source->authToken();
    // A source without a token leaves the proxy's result as it is, and no signal is raised.
    if (current && !current.unwrap_as().value.isEmpty())
        onAuthTokenChanged(current);
}
