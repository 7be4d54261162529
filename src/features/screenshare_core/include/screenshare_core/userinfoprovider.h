#pragma once

// Screen share's one view of the signed-in account: its user id and its authentication
// token. The account lives on the GUI thread and this object on the "ScreenShare" thread, so
// the values are copied under a lock on the GUI thread as they change and read from here.

#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

namespace pefm::libs::user {
class IAuthProvider;
class UserInfo;
} // namespace pefm::libs::user

namespace screenshare {

class UserInfoProvider : public QObject
{
    Q_OBJECT
public:
    UserInfoProvider(pefm::libs::user::UserInfo *userInfo,
                     std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider);
    ~UserInfoProvider() override;

    QString userId() const;
    // Empty when the provider holds a token error or nothing.
    QString authToken() const;

Q_SIGNALS:
    void userInfoChanged();

private:
    void takeUserId();
    void takeToken();

    pefm::libs::user::UserInfo *m_userInfo;
    // The user information outlives this provider.
    QMetaObject::Connection m_userIdLink;
    std::unique_ptr<pefm::libs::user::IAuthProvider> m_authProvider;
    mutable QMutex m_mutex;
    QString m_userId;
    QString m_token;
};

} // namespace screenshare
