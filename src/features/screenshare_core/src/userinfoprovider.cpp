#include "screenshare_core/userinfoprovider.h"

#include <http/iauthprovider.h>
#include <pestd/assert.h>
#include <user/userinfo.h>

namespace screenshare {

UserInfoProvider::UserInfoProvider(pefm::libs::user::UserInfo *userInfo,
                                   std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider)
    : m_userInfo(userInfo), m_authProvider(std::move(authProvider))
{
    PESTD_ASSERT(m_userInfo != nullptr);
    PESTD_ASSERT(m_authProvider != nullptr);
    takeUserId();
    takeToken();
    // Both senders live on the GUI thread: the copies are taken there, at the change, and
    // the signal reaches this object's thread queued.
    m_userIdLink = connect(
        m_userInfo, &pefm::libs::user::UserInfo::idChanged, m_userInfo,
        [this] {
            takeUserId();
            Q_EMIT userInfoChanged();
        },
        Qt::DirectConnection);
    connect(
        m_authProvider.get(), &pefm::libs::user::IAuthProvider::authTokenChanged,
        m_authProvider.get(),
        [this] {
            takeToken();
            Q_EMIT userInfoChanged();
        },
        Qt::DirectConnection);
}

UserInfoProvider::~UserInfoProvider()
{
    // The user information stays with the program when a screen share ends; its thread
    // waits meanwhile for the session's end, of which this is part.
    QObject::disconnect(m_userIdLink);
}

void UserInfoProvider::takeUserId()
{
    const QString id = m_userInfo->id();
    QMutexLocker lock(&m_mutex);
    m_userId = id;
}

void UserInfoProvider::takeToken()
{
    const auto result = m_authProvider->authToken();
    const QString token = result ? QString::fromUtf8(result->value) : QString();
    QMutexLocker lock(&m_mutex);
    m_token = token;
}

QString UserInfoProvider::userId() const
{
    QMutexLocker lock(&m_mutex);
    return m_userId;
}

QString UserInfoProvider::authToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_token;
}

} // namespace screenshare
