/*
 * Pairs devices with the account by one-time codes and turns device tokens into short-lived user
 * tokens. A code from issueCode is used up in pair, which stores a device record and signs a
 * device token naming it; userToken checks that token and signs a user token naming the same
 * record, so removing the record ends both kinds. Changes to accounts and devices are made on a
 * copy of the store's state and handed to commit, while open codes and wrong-code counts stay in
 * this object. Call prepare first: without an account no code is issued.
 */
#include "cloud.h"

#include "localcloud-log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>

namespace localcloud {

namespace {

constexpr int CodeLength = 8;

QString randomCode()
{
    // The system generator is used because a code must not be predictable. Eight letters give
    // 26^8, about 209 billion, codes, all in the lower case that pair converts typed text to.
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
    case Failure::UnknownDevice:
        return problemReply(404, "devices/unknown", "Not found", "the account has no such device");
    case Failure::TooManyCodes:
        return problemReply(429, "token/too-many-codes", "Too many requests",
                            "too many one-time codes are open; use one or wait");
    case Failure::TooManyAttempts:
        return problemReply(429, "token/too-many-attempts", "Too many requests",
                            "too many wrong one-time codes; wait and try again");
    case Failure::StorageFailed:
        return problemReply(500, "storage/write-failed", "Internal server error",
                            "the change could not be saved");
    }
    return problemReply(500, "internal", "Internal server error");
}

// Reads the detail back out of the reply's JSON body, so that the wording is kept in one place.
QString failureText(Failure failure)
{
    return QJsonDocument::fromJson(failureReply(failure).body).object().value("detail").toString();
}

Cloud::Cloud(Store &store, TokenSigner signer, CloudSettings settings, Clock clock)
    : m_store(store),
      m_signer(std::move(signer)),
      m_settings(std::move(settings)),
      m_clock(std::move(clock))
{ }

void Cloud::dropExpiredCodes()
{
    const QDateTime now = m_clock();
    // A code is over at the very second it expires: one issued at 12:00:00 for 300 s is gone at
    // 12:05:00.
    std::erase_if(m_codes, [&](const OneTimeCode &code) { return code.expiresAt <= now; });
}

bool Cloud::hasExpired(const Device &device) const
{
    // Counted from the stored pairing with the lifetime set now, so a changed setting also applies
    // to devices paired before it. The "exp" claim of a device token is not consulted.
    return device.pairedAt.addSecs(m_settings.deviceTokenLifetime.count()) <= m_clock();
}

bool Cloud::prepare()
{
    // An existing account is left as it is, so calling this at every start keeps the account's id
    // and its pairings.
    if (!m_store.state().accounts.empty())
        return true;
    State next = m_store.state();
    next.accounts.push_back({QStringLiteral("local|") + randomHex(12), QStringLiteral("Local User"),
                             QStringLiteral("localuser"), QStringLiteral("localuser@localhost"),
                             m_clock()});
    // Logged before the commit, because the state is moved from there.
    LOG_INFO(lcLocalCloud, "made the account {}", next.accounts.back().id);
    return m_store.commit(std::move(next));
}

pestd::expected<QString, Failure> Cloud::issueCode()
{
    if (m_store.state().accounts.empty())
        return pestd::unexpected(Failure::StorageFailed);
    dropExpiredCodes();
    // A setting of zero or less still lets one code be open. Expired codes were dropped just
    // above, so they take up no room.
    if (m_codes.size() >= size_t(std::max(1, m_settings.maxOpenCodes)))
        return pestd::unexpected(Failure::TooManyCodes);
    QString code;
    // Drawn again while it equals an open code: pair finds a code by its text alone, so two equal
    // ones could not be told apart.
    do {
        code = randomCode();
    } while (std::any_of(m_codes.begin(), m_codes.end(),
                         [&](const OneTimeCode &open) { return open.code == code; }));
    // Appending keeps the list oldest first, which retryAfter relies on.
    m_codes.push_back({code, m_store.state().accounts.front().id,
                       m_clock().addSecs(m_settings.codeLifetime.count())});
    return code;
}

qint64 Cloud::retryAfter(Failure failure, LocalUser user) const
{
    QDateTime end;
    if (failure == Failure::TooManyAttempts) {
        if (const auto attempts = m_codeAttempts.find(user); attempts != m_codeAttempts.end())
            end = attempts->second.waitEnds;
    }
    // All codes get the same lifetime, so the oldest is the first to make room.
    if (failure == Failure::TooManyCodes && !m_codes.empty())
        end = m_codes.front().expiresAt;
    // Rounded up, so that a client does not come back too early: 1200 ms become 2 s. With no wait,
    // or one already over, the result is 1.
    const qint64 milliseconds = end.isValid() ? m_clock().msecsTo(end) : 0;
    return std::max<qint64>(1, (milliseconds + 999) / 1000);
}

// Counts one more wrong code and sets the wait once the free attempts are used up. With the
// default settings the first five cost nothing, the sixth makes the user wait 1 s, the seventh 2 s
// and the fourteenth 256 s; from the fifteenth on, the longest wait of 300 s applies.
void Cloud::countWrongCode(LocalUser user)
{
    CodeAttempts &attempts = m_codeAttempts[user];
    ++attempts.wrong;
    const int beyond = attempts.wrong - std::max(0, m_settings.freeCodeAttempts);
    if (beyond <= 0)
        return;
    const qint64 longest = m_settings.longestCodeWait.count();
    // Past 30 the shift is skipped, which keeps it within the 64-bit type however long the run of
    // wrong codes gets.
    const qint64 wait
        = beyond > 30 ? longest : std::min<qint64>(longest, qint64(1) << (beyond - 1));
    attempts.waitEnds = m_clock().addSecs(wait);
    LOG_WARNING(lcLocalCloud,
                "{} wrong one-time codes in a row from local user {}; their pairing "
                "waits {} s",
                attempts.wrong, user, wait);
}

// Checks the wait first, then the code, then whether the device is already paired, and uses the
// code up only after the store has saved the new record. The failures up to that point change
// nothing in the store.
pestd::expected<QByteArray, Failure> Cloud::pair(const QString &code, const QString &deviceId,
                                                 const QString &description, LocalUser user)
{
    // Not even a right code counts while the user's pairing waits: guesses must not go on
    // meanwhile.
    if (const auto attempts = m_codeAttempts.find(user); attempts != m_codeAttempts.end()
        && attempts->second.waitEnds.isValid() && m_clock() < attempts->second.waitEnds)
        return pestd::unexpected(Failure::TooManyAttempts);
    // People type codes as they read them.
    const QString typed = code.trimmed().toLower();
    dropExpiredCodes();
    const auto open = std::find_if(m_codes.begin(), m_codes.end(),
                                   [&](const OneTimeCode &entry) { return entry.code == typed; });
    // The end test must come before the account lookup, which reads through the iterator.
    if (typed.isEmpty() || open == m_codes.end() || !m_store.state().account(open->accountId)) {
        countWrongCode(user);
        return pestd::unexpected(Failure::InvalidCode);
    }
    // A right code ends the user's run of wrong ones, even if the pairing is then refused below.
    m_codeAttempts.erase(user);
    // Copied, because the log line further down needs it after the code's entry is erased.
    const QString accountId = open->accountId;
    State next = m_store.state();
    // A pairing whose token expired is the same device pairing anew.
    std::erase_if(next.devices, [&](const Device &device) {
        return device.accountId == accountId && device.deviceId == deviceId && hasExpired(device);
    });
    // The code stays open: the user can remove the old pairing and use it still.
    if (std::any_of(next.devices.begin(), next.devices.end(), [&](const Device &device) {
            return device.accountId == accountId && device.deviceId == deviceId;
        })) {
        return pestd::unexpected(Failure::AlreadyConnected);
    }
    const Device device {newId(), accountId, deviceId, description, m_clock()};
    next.devices.push_back(device);
    if (!m_store.commit(std::move(next)))
        return pestd::unexpected(Failure::StorageFailed);
    // Erased only after the commit, so that a code survives a failed save and can be tried again.
    // The iterator still holds, as nothing has changed the list since the search.
    m_codes.erase(open);
    LOG_INFO(lcLocalCloud, "paired device {} with account {}", device.id, accountId);
    const qint64 issued = device.pairedAt.toSecsSinceEpoch();
    // "jti" is the record's id, by which authenticateDevice finds the pairing again. The times
    // start from pairedAt, so "exp" agrees with what hasExpired works out under the same lifetime.
    return m_signer.sign(QJsonObject {{"token-use", "device"},
                                      {"jti", device.id},
                                      {"iat", issued},
                                      {"exp", issued + m_settings.deviceTokenLifetime.count()}});
}

// A removed device is reported as revoked even when its lifetime has passed too, since the record
// is looked up before its age is judged.
pestd::expected<Device, Failure> Cloud::authenticateDevice(QByteArrayView deviceToken,
                                                           Expiry expiry) const
{
    if (deviceToken.isEmpty())
        return pestd::unexpected(Failure::MissingToken);
    const std::optional<QJsonObject> claims = m_signer.verify(deviceToken);
    // One signer signs both kinds of token, so a good signature alone does not keep a user token
    // from being passed off as a device token; this claim does.
    if (!claims || claims->value("token-use") != QLatin1String("device"))
        return pestd::unexpected(Failure::InvalidToken);
    const Device *device = m_store.state().device(claims->value("jti").toString());
    if (!device || !m_store.state().account(device->accountId))
        return pestd::unexpected(Failure::RevokedDevice);
    // The pairing's own time counts, so that tokens of earlier versions, which carry no
    // expiry, end too.
    if (expiry == Expiry::Refused && hasExpired(*device))
        return pestd::unexpected(Failure::ExpiredToken);
    // Returned by value, so callers can go on using it after a commit has changed the store's
    // state.
    return *device;
}

pestd::expected<QByteArray, Failure> Cloud::userToken(QByteArrayView deviceToken)
{
    const auto device = authenticateDevice(deviceToken, Expiry::Refused);
    if (!device)
        return pestd::unexpected(device.unwrap_error_as());
    // Dereferenced without a check, because authenticateDevice has already refused a device whose
    // account is missing.
    const Account &account = *m_store.state().account(device->accountId);
    const QDateTime issued = m_clock();
    const QJsonObject profile {
        {"UserID", account.id},
        {"Name", account.name},
        {"Nickname", account.nickname},
        {"Email", account.email},
        {"CreatedAt", account.createdAt.toUTC().toString(Qt::ISODateWithMs)}};
    // "device" holds the record's id, which authenticateUser looks up on each check; that is how a
    // removal ends a token before its expiry. The fresh "jti" makes two tokens issued within the
    // same second differ.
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
    const auto device = authenticateDevice(deviceToken, Expiry::Accepted);
    if (!device)
        return pestd::unexpected(device.unwrap_error_as());
    return removeDeviceById(device->id);
}

pestd::expected<QString, Failure> Cloud::removeDeviceById(const QString &id)
{
    // Checked before the state is copied, so an unknown id costs no write and is not reported as a
    // success.
    if (!m_store.state().device(id))
        return pestd::unexpected(Failure::UnknownDevice);
    State next = m_store.state();
    std::erase_if(next.devices, [&](const Device &entry) { return entry.id == id; });
    if (!m_store.commit(std::move(next)))
        return pestd::unexpected(Failure::StorageFailed);
    LOG_INFO(lcLocalCloud, "removed device {}", id);
    return id;
}

std::vector<Device> Cloud::devices() const
{
    return m_store.state().devices;
}

// Unlike for device tokens, expiry is judged before the record: an expired token of a removed
// device counts as expired, not revoked.
pestd::expected<UserIdentity, Failure> Cloud::authenticateUser(QByteArrayView userToken) const
{
    if (userToken.isEmpty())
        return pestd::unexpected(Failure::MissingToken);
    const std::optional<QJsonObject> claims = m_signer.verify(userToken);
    if (!claims || claims->value("token-use") != QLatin1String("user"))
        return pestd::unexpected(Failure::InvalidToken);
    // A token without a numeric "exp" reads as 0 here and so counts as expired.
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
