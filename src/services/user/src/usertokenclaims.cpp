#include "user/usertokenclaims.h"

#include "user-log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace pefm::libs::user {

using detail::lcUserClaims;

namespace {

QString claimText(const QJsonObject &object, QLatin1StringView name)
{
    return object.value(name).toString();
}

} // namespace

UserInfo::AccountType accountTypeFromUserId(const QString &userId)
{
    if (userId.startsWith(QLatin1StringView("google")))
        return UserInfo::Google;
    if (userId.startsWith(QLatin1StringView("facebook")))
        return UserInfo::Facebook;
    return UserInfo::Undefined;
}

pestd::expected<UserInfo::Data, std::string> parseUserToken(const QByteArray &token)
{
    LOG_DEBUG(lcUserClaims, "Parsing user token");
    if (token.isEmpty() || !token.contains('.'))
        return pestd::make_unexpected(
            fmt::format("Invalid user token: {}", tokenFingerprint(token)));
    const QByteArray payload = token.split('.').value(1);
    // Padding is optional, and characters outside the alphabet are passed over.
    const QByteArray decoded = QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(decoded, &error);
    if (document.isNull())
        return pestd::make_unexpected(
            fmt::format("Failed to parse user token JSON: {}", error.errorString()));

    const QJsonObject claims = document.object();
    const QJsonObject profile = claims.value(QLatin1StringView("auth0-profile")).toObject();
    UserInfo::Data data;
    data.id = claimText(profile, QLatin1StringView("UserID"));
    data.name = claimText(profile, QLatin1StringView("Name"));
    data.username = claimText(profile, QLatin1StringView("Nickname"));
    data.email = claimText(profile, QLatin1StringView("Email"));
    data.createdAt = QDateTime::fromString(claimText(profile, QLatin1StringView("CreatedAt")),
                                           Qt::ISODateWithMs);
    data.accountType = accountTypeFromUserId(data.id);
    data.vasselin = claimText(claims, QLatin1StringView("vasselin"));
    data.scopes = claimText(claims, QLatin1StringView("scopes")).split(u' ', Qt::SkipEmptyParts);
    return data;
}

UserInfo::Data toUserInfoData(const AuthTokenResult &result)
{
    if (!result) {
        LOG_DEBUG(lcUserClaims, "No usertoken to parse, authTokenResult is: {}", result);
        return {};
    }
    auto parsed = parseUserToken(result.unwrap_as().value);
    if (!parsed) {
        LOG_WARNING(lcUserClaims, "Failed to parse user token data from auth token result: {}",
                    parsed.unwrap_error_as());
        return {};
    }
    return std::move(parsed).unwrap_as();
}

} // namespace pefm::libs::user
