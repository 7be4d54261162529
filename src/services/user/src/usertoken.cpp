#include "user/usertoken.h"

#include "user-log.h"

#include "http/authtokenresult.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSettings>

#include <fmt/chrono.h>

#include <algorithm>
#include <limits>

namespace pefm::libs::user {

using detail::lcUserToken;

namespace {

constexpr auto kUpdateAhead = std::chrono::minutes(5);
constexpr auto kLongestDelay = std::chrono::milliseconds(std::numeric_limits<int>::max());

// A claim read as a 32-bit count; anything else reads as 0.
qint64 secondsClaim(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    const auto whole = static_cast<qint64>(number);
    if (static_cast<double>(whole) != number || whole < INT32_MIN || whole > INT32_MAX)
        return 0;
    return whole;
}

// How long the token is good for from now: a fresh one for its whole lifetime, whatever this
// computer's date says; a stored one until its expiry by the date, and never for longer than
// its lifetime, so that a date behind the cloud's does not keep it past its end. None for a
// fresh token that names no lifetime: the cloud judges it, and its refusal brings the next.
std::optional<std::chrono::milliseconds> remainingLife(const TimeInfo &info,
                                                       UserToken::Arrival arrival,
                                                       std::chrono::system_clock::time_point now)
{
    using std::chrono::milliseconds;
    const auto lifetime = std::chrono::duration_cast<milliseconds>(info.expiry - info.issuedAt);
    if (arrival == UserToken::Arrival::Fresh) {
        if (lifetime <= milliseconds(0))
            return std::nullopt;
        return lifetime;
    }
    const auto byDate = std::chrono::duration_cast<milliseconds>(info.expiry - now);
    return lifetime > milliseconds(0) ? std::min(byDate, lifetime) : byDate;
}

// Five minutes before the end. A fresh token of five minutes or less is renewed halfway
// through its life instead: renewed at once, every answer would ask for the next one.
std::optional<std::chrono::milliseconds>
updateDelayFor(std::optional<std::chrono::milliseconds> life, UserToken::Arrival arrival)
{
    if (!life)
        return std::nullopt;
    const std::chrono::milliseconds ahead = *life - kUpdateAhead;
    if (ahead > std::chrono::milliseconds(0) || arrival == UserToken::Arrival::Stored)
        return ahead;
    return *life / 2;
}

std::string utcText(std::chrono::system_clock::time_point point)
{
    return fmt::format("{:%F %T}", std::chrono::floor<std::chrono::seconds>(point));
}

} // namespace

QString authServiceAddress()
{
    const QSettings store;
    return store
        .value(QLatin1StringView("Network/AuthServiceAddress"),
               QStringLiteral("https://auth.corvantine.no"))
        .toString();
}

QJsonDocument userToken2Json(const QByteArray &token)
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() < 3) {
        LOG_WARNING(lcUserToken, "Invalid UserToken : {}", tokenFingerprint(token));
        return QJsonDocument();
    }
    const QByteArray claims = QByteArray::fromBase64(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QJsonDocument::fromJson(claims);
}

std::optional<TimeInfo> parseTimeinfo(const QByteArray &token)
{
    const QJsonDocument claims = userToken2Json(token);
    if (claims.isNull()) {
        LOG_DEBUG(lcUserToken, "Could not parse UserToken as Json object");
        return std::nullopt;
    }
    const QJsonObject object = claims.object();
    const QJsonValue issued = object.value(QLatin1StringView("iat"));
    const QJsonValue expiry = object.value(QLatin1StringView("exp"));
    if (issued.isNull() || expiry.isNull())
        return std::nullopt;
    const std::chrono::system_clock::time_point epoch;
    return TimeInfo {epoch + std::chrono::seconds(secondsClaim(expiry)),
                     epoch + std::chrono::seconds(secondsClaim(issued))};
}

std::optional<QString> parseVasselin(const QByteArray &token)
{
    const QJsonDocument claims = userToken2Json(token);
    if (claims.isNull())
        return std::nullopt;
    const QJsonObject object = claims.object();
    QString name = object.value(authServiceAddress() + QStringLiteral("/vasselin")).toString();
    if (name.isEmpty())
        name = object.value(QLatin1StringView("vasselin")).toString();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

UserToken::UserToken()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &UserToken::requestUpdate);
}

UserToken::~UserToken() = default;

void UserToken::scheduleUpdate(std::chrono::system_clock::time_point expiry,
                               std::optional<std::chrono::milliseconds> delay)
{
    m_timer.stop();
    if (!delay) {
        LOG_DEBUG(lcUserToken, "No token update scheduled: the token names no lifetime");
        return;
    }
    if (*delay <= std::chrono::milliseconds(0)) {
        m_timer.start(0);
        LOG_DEBUG(lcUserToken, "Scheduled immediate token update. Token expiry: {}",
                  utcText(expiry));
        return;
    }
    // A timer counts in an int of milliseconds.
    const auto bounded = std::min(*delay, kLongestDelay);
    m_timer.start(bounded);
    LOG_DEBUG(lcUserToken, "Scheduled token update at {}, {} from now",
              utcText(std::chrono::system_clock::now() + bounded), bounded);
}

bool UserToken::setUserToken(const QByteArray &token, Arrival arrival)
{
    const std::optional<TimeInfo> timeInfo = parseTimeinfo(token);
    if (!timeInfo)
        return false;
    const auto wallNow = std::chrono::system_clock::now();
    const std::optional<std::chrono::milliseconds> life
        = remainingLife(*timeInfo, arrival, wallNow);
    scheduleUpdate(timeInfo->expiry, updateDelayFor(life, arrival));
    bool unchanged = false;
    {
        const std::lock_guard lock(m_mutex);
        unchanged = m_token == token;
        m_token = token;
        m_timeInfo = timeInfo;
        m_vasselin = parseVasselin(token).value_or(QString());
        m_end.reset();
        if (life)
            m_end = std::chrono::steady_clock::now() + *life;
        // A token without an issue time or a lifetime says nothing of the cloud's clock.
        if (arrival == Arrival::Fresh && life
            && timeInfo->issuedAt != std::chrono::system_clock::time_point())
            m_clockOffset = std::chrono::floor<std::chrono::seconds>(wallNow - timeInfo->issuedAt);
    }
    if (unchanged)
        LOG_WARNING(lcUserToken, "UserToken: userToken not changed. {}", tokenFingerprint(token));
    LOG_DEBUG(lcUserToken, "UserToken: setting a new userToken ({}) with expiry {}",
              tokenFingerprint(token), utcText(timeInfo->expiry));
    Q_EMIT updated(token);
    return true;
}

void UserToken::clear()
{
    {
        const std::lock_guard lock(m_mutex);
        m_token.clear();
        m_timeInfo.reset();
        m_vasselin.clear();
        m_end.reset();
    }
    m_timer.stop();
    Q_EMIT cleared();
}

QByteArray UserToken::userToken() const
{
    const std::lock_guard lock(m_mutex);
    return m_token;
}

bool UserToken::isEmpty() const
{
    const std::lock_guard lock(m_mutex);
    return m_token.isEmpty();
}

QString UserToken::vasselin() const
{
    const std::lock_guard lock(m_mutex);
    return m_vasselin;
}

bool UserToken::isExpired() const
{
    const std::lock_guard lock(m_mutex);
    return !m_timeInfo || (m_end && *m_end < std::chrono::steady_clock::now());
}

std::optional<std::chrono::seconds> UserToken::clockOffset() const
{
    const std::lock_guard lock(m_mutex);
    return m_clockOffset;
}

std::chrono::milliseconds UserToken::updateDelay() const
{
    return m_timer.remainingTimeAsDuration();
}

} // namespace pefm::libs::user
