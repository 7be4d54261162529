#include "cloud.h"

#include "localcloud-log.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>

namespace localcloud {

namespace {

constexpr int CodeLength = 8;

QString randomCode()
{
    QString code;
    for (int index = 0; index < CodeLength; ++index)
        code += QChar(u'a' + QRandomGenerator::system()->bounded(26));
    return code;
}

QString randomHex(int bytes)
{
    QByteArray data;
    for (int index = 0; index < bytes; ++index)
        data += char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

Reply failureReply(Failure failure)
{
    switch (failure) {
    case Failure::MissingToken:
        return problemReply(401, "auth/missing-token", "Unauthorized",
                            "the request carries no bearer token");
    case Failure::InvalidToken:
        return problemReply(401, "auth/invalid-token", "Unauthorized", "invalid token");
    case Failure::ExpiredToken:
        return problemReply(401, "auth/expired-token", "Unauthorized", "the token has expired");
    case Failure::RevokedDevice:
        return problemReply(403, "auth/device-removed", "Forbidden",
                            "the device was removed from the account");
    case Failure::InvalidCode:
        return problemReply(400, "token/invalid-one-time-code", "Bad request",
                            "invalid one-time-code");
    case Failure::AlreadyConnected:
        return problemReply(409, "token/device-already-connected", "Conflict",
                            "the device is already connected to the account");
    case Failure::StorageFailed:
        return problemReply(500, "storage/write-failed", "Internal server error",
                            "the change could not be saved");
    }
    return problemReply(500, "internal", "Internal server error");
}

Cloud::Cloud(Store &store, TokenSigner signer, CloudSettings settings, Clock clock)
    : m_store(store),
      m_signer(std::move(signer)),
      m_settings(std::move(settings)),
      m_clock(std::move(clock))
{ }

void Cloud::dropExpiredCodes(State &state) const
{
    const QDateTime now = m_clock();
    std::erase_if(state.codes, [&](const OneTimeCode &code) { return code.expiresAt <= now; });
}

bool Cloud::prepare()
{
    State next = m_store.state();
    dropExpiredCodes(next);
    if (next.accounts.empty()) {
        next.accounts.push_back({QStringLiteral("local|") + randomHex(12),
                                 QStringLiteral("Local User"), QStringLiteral("localuser"),
                                 QStringLiteral("localuser@localhost"), m_clock()});
        LOG_INFO(lcLocalCloud, "made the account {}", next.accounts.back().id);
    }
    return next == m_store.state() || m_store.commit(std::move(next));
}

pestd::expected<QString, Failure> Cloud::issueCode()
{
    State next = m_store.state();
    if (next.accounts.empty())
        return pestd::unexpected(Failure::StorageFailed);
    dropExpiredCodes(next);
    while (!next.codes.empty() && next.codes.size() >= size_t(m_settings.maxOpenCodes))
        next.codes.erase(next.codes.begin());
    QString code;
    do {
        code = randomCode();
    } while (std::any_of(next.codes.begin(), next.codes.end(),
                         [&](const OneTimeCode &open) { return open.code == code; }));
    next.codes.push_back(
        {code, next.accounts.front().id, m_clock().addSecs(m_settings.codeLifetime.count())});
    if (!m_store.commit(std::move(next)))
        return pestd::unexpected(Failure::StorageFailed);
    return code;
}

pestd::expected<QByteArray, Failure> Cloud::pair(const QString &code, const QString &deviceId,
                                                 const QString &description)
{
    // People type codes as they read them.
    const QString typed = code.trimmed().toLower();
    State next = m_store.state();
    dropExpiredCodes(next);
    const auto open = std::find_if(next.codes.begin(), next.codes.end(),
                                   [&](const OneTimeCode &entry) { return entry.code == typed; });
    if (typed.isEmpty() || open == next.codes.end() || !next.account(open->accountId))
        return pestd::unexpected(Failure::InvalidCode);
    const QString accountId = open->accountId;
    // The code stays open: the user can remove the old pairing and use it still.
    if (std::any_of(next.devices.begin(), next.devices.end(), [&](const Device &device) {
            return device.accountId == accountId && device.deviceId == deviceId;
        })) {
        return pestd::unexpected(Failure::AlreadyConnected);
    }
    next.codes.erase(open);
    const Device device {newId(), accountId, deviceId, description, m_clock()};
    next.devices.push_back(device);
    if (!m_store.commit(std::move(next)))
        return pestd::unexpected(Failure::StorageFailed);
    LOG_INFO(lcLocalCloud, "paired device {} with account {}", device.id, accountId);
    return m_signer.sign(QJsonObject {
        {"token-use", "device"}, {"jti", device.id}, {"iat", device.pairedAt.toSecsSinceEpoch()}});
}

pestd::expected<Device, Failure> Cloud::authenticateDevice(QByteArrayView deviceToken) const
{
    if (deviceToken.isEmpty())
        return pestd::unexpected(Failure::MissingToken);
    const std::optional<QJsonObject> claims = m_signer.verify(deviceToken);
    if (!claims || claims->value("token-use") != QLatin1String("device"))
        return pestd::unexpected(Failure::InvalidToken);
    const Device *device = m_store.state().device(claims->value("jti").toString());
    if (!device || !m_store.state().account(device->accountId))
        return pestd::unexpected(Failure::RevokedDevice);
    return *device;
}

pestd::expected<QByteArray, Failure> Cloud::userToken(QByteArrayView deviceToken)
{
    const auto device = authenticateDevice(deviceToken);
    if (!device)
        return pestd::unexpected(device.unwrap_error_as());
    const Account &account = *m_store.state().account(device->accountId);
    const QDateTime issued = m_clock();
    const QJsonObject profile {
        {"UserID", account.id},
        {"Name", account.name},
        {"Nickname", account.nickname},
        {"Email", account.email},
        {"CreatedAt", account.createdAt.toUTC().toString(Qt::ISODateWithMs)}};
    return m_signer.sign(QJsonObject {
        {"token-use", "user"},
        {"jti", newId()},
        {"device", device->id},
        {"iat", issued.toSecsSinceEpoch()},
        {"exp", issued.toSecsSinceEpoch() + m_settings.tokenLifetime.count()},
        {"vasselin", m_settings.gateway},
        {"auth0-profile", profile},
        {"scopes", m_settings.scopes},
    });
}

pestd::expected<QString, Failure> Cloud::removeDevice(QByteArrayView deviceToken)
{
    const auto device = authenticateDevice(deviceToken);
    if (!device)
        return pestd::unexpected(device.unwrap_error_as());
    State next = m_store.state();
    std::erase_if(next.devices, [&](const Device &entry) { return entry.id == device->id; });
    if (!m_store.commit(std::move(next)))
        return pestd::unexpected(Failure::StorageFailed);
    LOG_INFO(lcLocalCloud, "removed device {}", device->id);
    return device->id;
}

pestd::expected<UserIdentity, Failure> Cloud::authenticateUser(QByteArrayView userToken) const
{
    if (userToken.isEmpty())
        return pestd::unexpected(Failure::MissingToken);
    const std::optional<QJsonObject> claims = m_signer.verify(userToken);
    if (!claims || claims->value("token-use") != QLatin1String("user"))
        return pestd::unexpected(Failure::InvalidToken);
    const qint64 expiry = claims->value("exp").toInteger();
    if (m_clock().toSecsSinceEpoch() >= expiry)
        return pestd::unexpected(Failure::ExpiredToken);
    const Device *device = m_store.state().device(claims->value("device").toString());
    if (!device || !m_store.state().account(device->accountId))
        return pestd::unexpected(Failure::RevokedDevice);
    return UserIdentity {device->accountId, device->id, device->deviceId,
                         QDateTime::fromSecsSinceEpoch(expiry, Qt::UTC)};
}

} // namespace localcloud
