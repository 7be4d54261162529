#pragma once

// The account's short-lived bearer token and the claims the program reads from it. Five
// minutes before the token expires it asks for a new one (requestUpdate). The getters may be
// called from any thread; setUserToken and clear only on the object's own thread.
//
// A token the cloud has just given is good for its lifetime ("exp" less "iat", both the
// cloud's clock) counted from its arrival on this computer's monotonic clock: this computer's
// own date may be hours off, and judged by it a fresh token would look expired and be
// fetched again at once, and again. Only a token read back from the store, whose arrival is
// unknown, is judged by the date, and then never for longer than its lifetime.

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
    enum class Arrival {
        // Read back from the store: when it came is unknown.
        Stored,
        // The cloud's answer just now.
        Fresh,
    };

    UserToken();
    ~UserToken() override;

    // A token without a readable expiry is refused: nothing changes and nothing is emitted.
    // Returns whether it was accepted.
    bool setUserToken(const QByteArray &token, Arrival arrival = Arrival::Stored);
    void clear();

    QByteArray userToken() const;
    bool isEmpty() const;
    QString vasselin() const;
    bool isExpired() const;

    // How far this computer's date is ahead of the cloud's (behind when negative), as the
    // issue time of the last fresh token showed it; none before one came.
    std::optional<std::chrono::seconds> clockOffset() const;

    // When the pending update fires; for tests.
    std::chrono::milliseconds updateDelay() const;
    bool updateScheduled() const { return m_timer.isActive(); }

Q_SIGNALS:
    void requestUpdate();
    void updated(QByteArray userToken);
    void cleared();

private:
    void scheduleUpdate(std::chrono::system_clock::time_point expiry,
                        std::optional<std::chrono::milliseconds> delay);

    QByteArray m_token;
    std::optional<TimeInfo> m_timeInfo;
    QString m_vasselin;
    // When the token's life ends on the monotonic clock; none while it has no known end.
    std::optional<std::chrono::steady_clock::time_point> m_end;
    std::optional<std::chrono::seconds> m_clockOffset;
    mutable std::mutex m_mutex;
    QTimer m_timer;
};

} // namespace pefm::libs::user
