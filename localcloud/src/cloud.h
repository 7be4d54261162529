#pragma once

// The accounts side of the service, without HTTP: one-time codes, pairing, device tokens,
// user tokens and their checks. Every change goes through the store before it is answered.
//
// A device token is the service's proof of one pairing; it names the pairing and stays valid
// until the device is removed. A user token is short-lived and carries what clients read: the
// issue and expiry times, the gateway name, the profile and the scopes.

#include "problem.h"
#include "store.h"
#include "token-signer.h"

#include "pestd/expected.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

namespace localcloud {

struct CloudSettings
{
    std::chrono::seconds tokenLifetime {3600};
    std::chrono::seconds codeLifetime {300};
    QString scopes = QStringLiteral("sync:tortoise docedit hws share-url");
    QString gateway = QStringLiteral("localcloud");
    // Issuing beyond it drops the oldest open code.
    int maxOpenCodes = 1000;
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
    StorageFailed,
};

// The answer that clients expect for each failure: 401 for tokens that prove nothing, 403 for
// revoked ones, the phrase "invalid one-time-code" for codes, 409 for a device paired twice.
Reply failureReply(Failure failure);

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
    // The new device token.
    pestd::expected<QByteArray, Failure> pair(const QString &code, const QString &deviceId,
                                              const QString &description);
    pestd::expected<QByteArray, Failure> userToken(QByteArrayView deviceToken);
    // The id of the pairing that was removed.
    pestd::expected<QString, Failure> removeDevice(QByteArrayView deviceToken);
    pestd::expected<UserIdentity, Failure> authenticateUser(QByteArrayView userToken) const;

private:
    pestd::expected<Device, Failure> authenticateDevice(QByteArrayView deviceToken) const;
    void dropExpiredCodes(State &state) const;

    Store &m_store;
    TokenSigner m_signer;
    CloudSettings m_settings;
    Clock m_clock;
};

} // namespace localcloud
