#pragma once

// The token providers of the request managers. AuthProvider mirrors the one Authentication
// object and the user's gateway name on the GUI thread; a ProxyAuthenticationProvider serves
// a manager on another thread from results it receives by value.

#include "http/iauthprovider.h"

#include <memory>

class Authentication;

namespace pefm::libs::user {
class UserInfo;
}

class AuthProvider : public pefm::libs::user::IAuthProvider
{
    Q_OBJECT

public:
    // Without user information the gateway name stays the initial one.
    AuthProvider(Authentication *authentication, pefm::libs::user::UserInfo *userInfo,
                 pefm::libs::user::AuthTokenResult initial, QString vasselin);
    ~AuthProvider() override;

    pefm::libs::user::AuthTokenResult authToken() override { return m_result; }
    QString vasselin() override { return m_vasselin; }
    void refreshAuthToken() override;

    // Follows a gateway name change of the user information.
    void onVasselinChanged(const QString &vasselin);

private:
    void onAuthenticationChanged();

    Authentication *m_authentication;
    pefm::libs::user::UserInfo *m_userInfo;
    pefm::libs::user::AuthTokenResult m_result;
    QString m_vasselin;
};

// The gateway name comes from the user information; without it, from the current user token.
std::unique_ptr<AuthProvider> createAuthProvider(Authentication *authentication,
                                                 pefm::libs::user::UserInfo *userInfo);

class ProxyAuthenticationProvider : public pefm::libs::user::IAuthProvider
{
    Q_OBJECT

public:
    ProxyAuthenticationProvider();
    ~ProxyAuthenticationProvider() override;

    pefm::libs::user::AuthTokenResult authToken() override { return m_result; }
    QString vasselin() override;
    void refreshAuthToken() override;
    // Call on the source's thread, before this object moves to its manager's thread.
    void link(pefm::libs::user::IAuthProvider *source);

public Q_SLOTS:
    void onAuthTokenChanged(pefm::libs::user::AuthTokenResult authToken);

private:
    pefm::libs::user::AuthTokenResult m_result;
    // The source usually outlives this proxy (a screen share's goes with its session).
    QMetaObject::Connection m_sourceLink;
};
