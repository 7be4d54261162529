#pragma once

// Unsigned JSON Web Tokens with the claims a test names.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace usertest {

inline QByteArray makeJwt(const QJsonObject &claims)
{
    const auto encode = [](const QByteArray &bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return encode(R"({"alg":"none"})") + '.'
        + encode(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".c2ln";
}

inline qint64 secondsFromNow(std::chrono::seconds offset)
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               (std::chrono::system_clock::now() + offset).time_since_epoch())
        .count();
}

// Issued now, expiring after `lifetime`.
inline QByteArray makeUserToken(std::chrono::seconds lifetime, const QJsonObject &extra = {})
{
    QJsonObject claims = extra;
    claims.insert("iat", secondsFromNow(std::chrono::seconds(0)));
    claims.insert("exp", secondsFromNow(lifetime));
    return makeJwt(claims);
}

} // namespace usertest
