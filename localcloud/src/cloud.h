#pragma once

// The accounts side of the service, without HTTP: one-time codes, pairing, device tokens,
// user tokens and their checks. Every change goes through the store before it is answered.
//
// A device token is the service's proof of one pairing; it names the pairing and stays valid
// until the device is removed or its lifetime, counted from the pairing, ends. A user token is
// short-lived and carries what clients read: the issue and expiry times, the gateway name, the
// profile and the scopes.
//
// One-time codes live in memory only: they are short-lived, a restart issues a new one, and
// issuing one writes nothing. Codes are issued only to the service's owner; wrong codes make
// pairing wait, longer for each, so that codes cannot be guessed.

#include "problem.h"
#include "store.h"
#include "token-signer.h"

#include "pestd/expected.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

namespace localcloud {

struct CloudSettings
{
    std::chrono::seconds tokenLifetime {3600};
    std::chrono::seconds codeLifetime {300};
    // Clients never renew it: at its end the device pairs again.
    std::chrono::seconds deviceTokenLifetime {std::chrono::days(90)};
    QString scopes = QStringLiteral("sync:tortoise docedit hws share-url");
    QString gateway = QStringLiteral("localcloud");
    // Issuing beyond it is refused: a code that a person holds is never dropped for another.
    int maxOpenCodes = 100;
    // Wrong codes in a row that pairing takes at once; each one after makes it wait twice as
    // long as the one before, up to the longest wait.
    int freeCodeAttempts = 5;
    std::chrono::seconds longestCodeWait {300};
    // How far the service's clock is from the machine's: what a client whose own clock is off
    // by the opposite amount sees of the cloud.
    std::chrono::seconds clockOffset {0};
};

enum class Failure {
    MissingToken,
    // Not a token of this service, or a token of the other kind.
    InvalidToken,
    ExpiredToken,
    // A token of a device that was removed since.
    RevokedDevice,
    // Unknown, used or expired: the three are not told apart.
    InvalidCode,
    // The account already has a pairing of this device id.
    AlreadyConnected,
    // A pairing of no device of the account.
    UnknownDevice,
    // As many codes are open as may be; the oldest expires in retryAfter().
    TooManyCodes,
    // Too many wrong codes in a row: pairing waits for retryAfter().
    TooManyAttempts,
    StorageFailed,
};

// The answer that clients expect for each failure: 401 for tokens that prove nothing, 403 for
// revoked ones, the phrase "invalid one-time-code" for codes, 409 for a device paired twice,
// 429 for waits.
Reply failureReply(Failure failure);
// The same for a person: the reply's detail.
QString failureText(Failure failure);

// The user of this machine whose process sent a request: wrong codes are counted for each,
// so that one user's guesses never keep another's right code out. Peers whose owner the
// kernel does not name share one count.
using LocalUser = std::int64_t;
inline constexpr LocalUser UnknownLocalUser = -1;

struct UserIdentity
{
    QString accountId;
    // The pairing that the token was issued to, and the id that device sent when pairing.
    QString deviceRecordId;
    QString deviceId;
    QDateTime expiresAt;
};

class Cloud
{
public:
    using Clock = std::function<QDateTime()>;

    Cloud(Store &store, TokenSigner signer, CloudSettings settings,
          Clock clock = &QDateTime::currentDateTimeUtc);

    const CloudSettings &settings() const { return m_settings; }
    QDateTime now() const { return m_clock(); }

    // Gives the state its account on first start and drops the codes that expired meanwhile.
    bool prepare();

    pestd::expected<QString, Failure> issueCode();
    // Whole seconds until the wait that the failure names ends, for that user; at least 1.
    qint64 retryAfter(Failure failure, LocalUser user = UnknownLocalUser) const;
    // The new device token.
    pestd::expected<QByteArray, Failure> pair(const QString &code, const QString &deviceId,
                                              const QString &description,
                                              LocalUser user = UnknownLocalUser);
    pestd::expected<QByteArray, Failure> userToken(QByteArrayView deviceToken);
    // The id of the pairing that was removed. An expired token still removes its own pairing:
    // the client that holds it drops it so.
    pestd::expected<QString, Failure> removeDevice(QByteArrayView deviceToken);
    // Removal by the account's owner, with the pairing's id.
    pestd::expected<QString, Failure> removeDeviceById(const QString &id);
    // The account's pairings, oldest first.
    std::vector<Device> devices() const;
    pestd::expected<UserIdentity, Failure> authenticateUser(QByteArrayView userToken) const;

private:
    enum class Expiry { Refused, Accepted };
    pestd::expected<Device, Failure> authenticateDevice(QByteArrayView deviceToken,
                                                        Expiry expiry) const;
    bool hasExpired(const Device &device) const;
    void dropExpiredCodes();
    void countWrongCode(LocalUser user);

    Store &m_store;
    TokenSigner m_signer;
    CloudSettings m_settings;
    Clock m_clock;
    // Oldest first.
    std::vector<OneTimeCode> m_codes;
    struct CodeAttempts
    {
        int wrong = 0;
        QDateTime waitEnds;
    };
    std::unordered_map<LocalUser, CodeAttempts> m_codeAttempts;
};

} // namespace localcloud
