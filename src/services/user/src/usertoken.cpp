#include "user/usertoken.h"

#include "user-log.h"

#include "http/authtokenresult.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSettings>

#include <fmt/chrono.h>

namespace pefm::libs::user {

using detail::lcUserToken;

namespace {

constexpr auto kUpdateAhead = std::chrono::minutes(5);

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

void UserToken::scheduleUpdate(std::chrono::system_clock::time_point expiry)
{
    m_timer.stop();
    const auto target = expiry - kUpdateAhead;
    const auto now = std::chrono::system_clock::now();
    if (target <= now) {
        m_timer.start(0);
        LOG_DEBUG(lcUserToken, "Scheduled immediate token update. Token expiry: {}",
                  utcText(expiry));
        return;
    }
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(target - now);
    m_timer.start(delay);
    LOG_DEBUG(lcUserToken, "Scheduled token update at {}, {} from now", utcText(target), delay);
}

bool UserToken::setUserToken(const QByteArray &token)
{
    const std::optional<TimeInfo> timeInfo = parseTimeinfo(token);
    if (!timeInfo)
        return false;
    scheduleUpdate(timeInfo->expiry);
    bool unchanged = false;
    {
        const std::lock_guard lock(m_mutex);
        unchanged = m_token == token;
        m_token = token;
        m_timeInfo = timeInfo;
        m_vasselin = parseVasselin(token).value_or(QString());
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
    return !m_timeInfo || m_timeInfo->expiry < std::chrono::system_clock::now();
}

std::chrono::milliseconds UserToken::updateDelay() const
{
    return m_timer.remainingTimeAsDuration();
}

} // namespace pefm::libs::user
