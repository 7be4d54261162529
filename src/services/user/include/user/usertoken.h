#pragma once

// The account's short-lived bearer token and the claims the program reads from it. Five
// minutes before the token expires it asks for a new one (requestUpdate). The getters may be
// called from any thread; setUserToken and clear only on the object's own thread.

#include <QByteArray>
#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <optional>

namespace pefm::libs::user {

struct TimeInfo
{
    std::chrono::system_clock::time_point expiry;
    std::chrono::system_clock::time_point issuedAt;

    friend bool operator==(const TimeInfo &, const TimeInfo &) = default;
};

// The claims part of a JSON Web Token; a null document when it has fewer than three parts
// or its claims are not JSON.
QJsonDocument userToken2Json(const QByteArray &token);
// None when the claims cannot be read or "iat" or "exp" is JSON null.
std::optional<TimeInfo> parseTimeinfo(const QByteArray &token);
// The namespaced claim "<authentication service address>/vasselin", else "vasselin".
std::optional<QString> parseVasselin(const QByteArray &token);
// The authentication service's address that names the namespaced claim: the setting
// "Network/AuthServiceAddress", by default "https://auth.corvantine.no".
QString authServiceAddress();

class UserToken : public QObject
{
    Q_OBJECT

public:
    UserToken();
    ~UserToken() override;

    // A token without a readable expiry is refused: nothing changes and nothing is emitted.
    // Returns whether it was accepted.
    bool setUserToken(const QByteArray &token);
    void clear();

    QByteArray userToken() const;
    bool isEmpty() const;
    QString vasselin() const;
    bool isExpired() const;

    // When the pending update fires; for tests.
    std::chrono::milliseconds updateDelay() const;
    bool updateScheduled() const { return m_timer.isActive(); }

Q_SIGNALS:
    void requestUpdate();
    void updated(QByteArray userToken);
    void cleared();

private:
    void scheduleUpdate(std::chrono::system_clock::time_point expiry);

    QByteArray m_token;
    std::optional<TimeInfo> m_timeInfo;
    QString m_vasselin;
    mutable std::mutex m_mutex;
    QTimer m_timer;
};

} // namespace pefm::libs::user
