#pragma once

// Which bearer token requests carry now: the token itself, or why there is none. Handed by
// the account's token providers to the request managers, by value across threads.

#include "shared/enum-names.h"
#include "shared/formatters.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QMetaType>

#include <fmt/format.h>

#include <string>

namespace pefm::libs::user {

struct AuthToken
{
    // Exactly as it goes into the authorization header.
    QByteArray value;

    friend bool operator==(const AuthToken &, const AuthToken &) = default;
};

struct AuthTokenError
{
    // Expired: a refresh can produce a token, so requests wait for one. Unavailable: no
    // token can be had, so requests fail.
#define QZ_AUTH_TOKEN_ERROR_TYPES(X) X(Expired, 0) X(Unavailable, 1)
    enum class Type : std::int32_t { Expired = 0, Unavailable = 1 };
    QZ_ENUM_NAMES_IN_CLASS(Type, QZ_AUTH_TOKEN_ERROR_TYPES)
#undef QZ_AUTH_TOKEN_ERROR_TYPES

    Type type = Type::Unavailable;
    // For logs.
    std::string message;

    friend bool operator==(const AuthTokenError &, const AuthTokenError &) = default;
};

using AuthTokenResult = pestd::expected<AuthToken, AuthTokenError>;

// What a log line may show of a token: its length and the start of its SHA-256, enough to
// tell two tokens apart and nothing of the secret itself (any prefix of an opaque token is
// part of the secret). "len=0" for an empty one.
inline std::string tokenFingerprint(QByteArrayView token)
{
    if (token.isEmpty())
        return "len=0";
    const QByteArray hash = QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
    return "len=" + std::to_string(token.size()) + " sha256:" + hash.left(8).toStdString();
}

} // namespace pefm::libs::user

Q_DECLARE_METATYPE(pefm::libs::user::AuthTokenResult)

// A token is never printed, only its fingerprint.
template<>
struct fmt::formatter<pefm::libs::user::AuthToken>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    auto format(const pefm::libs::user::AuthToken &token, format_context &context) const
    {
        return fmt::format_to(context.out(), "AuthToken{{value: {}}}",
                              pefm::libs::user::tokenFingerprint(token.value));
    }
};

template<>
struct fmt::formatter<pefm::libs::user::AuthTokenError>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    auto format(const pefm::libs::user::AuthTokenError &error, format_context &context) const
    {
        return fmt::format_to(context.out(), "AuthTokenError{{type: {}, message: {}}}", error.type,
                              error.message);
    }
};

template<>
struct fmt::formatter<pefm::libs::user::AuthTokenResult>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    auto format(const pefm::libs::user::AuthTokenResult &result, format_context &context) const
    {
        if (result)
            return fmt::format_to(context.out(), "value({})", result.unwrap_as());
        return fmt::format_to(context.out(), "error({})", result.unwrap_error_as());
    }
};
