#pragma once

// The login status and the interactive-login results of a sign-in back-end, and the
// interface such a back-end follows. The back-end reports changes through its two notifiers;
// AuthWrapper turns them into QML properties and signals.

#include "pestd/expected.h"
#include "pestd/notifier.h"

#include "shared/enum-names.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace pefm::libs::user {

struct LoginNone
{
    friend bool operator==(const LoginNone &, const LoginNone &) = default;
};

struct LoginOk
{
    friend bool operator==(const LoginOk &, const LoginOk &) = default;
};

// A back-end's own explanation, shown as it stands.
struct VerbatimError
{
    std::string title;
    std::string body;

    friend bool operator==(const VerbatimError &, const VerbatimError &) = default;
};

#define QZ_LOGIN_CONDITIONS(X) X(LacksEmailVerification, 0) X(Expired, 1) X(Verbatim, 2)
enum class Condition : std::int32_t { LacksEmailVerification = 0, Expired = 1, Verbatim = 2 };
QZ_ENUM_NAMES(Condition, QZ_LOGIN_CONDITIONS)
#undef QZ_LOGIN_CONDITIONS

// Signed in, but something still stands in the way.
struct LoginPartial
{
    Condition condition = Condition::Verbatim;
    std::optional<VerbatimError> verbatim;

    friend bool operator==(const LoginPartial &, const LoginPartial &) = default;
};

using LoginStatus = std::variant<LoginNone, LoginPartial, LoginOk>;

// The device code the user confirms on the web page.
struct LoginAuthorization
{
    std::string userCode;
    std::string verificationUri;
    std::int64_t expiresIn = 0;
};

struct LoginProcessError
{
#define QZ_LOGIN_PROCESS_ERROR_TYPES(X)                                                            \
    X(Generic, 0) X(ExpiredUserCode, 1) X(ReauthenticatedToDifferentAccount, 2)
    enum class Type : std::int32_t {
        Generic = 0,
        ExpiredUserCode = 1,
        ReauthenticatedToDifferentAccount = 2
    };
    QZ_ENUM_NAMES_IN_CLASS(Type, QZ_LOGIN_PROCESS_ERROR_TYPES)
#undef QZ_LOGIN_PROCESS_ERROR_TYPES

    Type type = Type::Generic;
    std::string message;
};

using LoginProcessResult = pestd::expected<LoginAuthorization, LoginProcessError>;

class IAuth
{
public:
    virtual ~IAuth();

    // After every change of the login status.
    pestd::notifier<> loginStatusNotifier;
    // Once per result of the interactive login.
    pestd::notifier<LoginProcessResult> loginProcessNotifier;

    virtual LoginStatus loginStatus() = 0;
    virtual void updateLoginStatus() = 0;
    virtual void login() = 0;
    virtual void abortLogin() = 0;
    virtual void logout() = 0;
};

} // namespace pefm::libs::user

template<>
struct fmt::formatter<pefm::libs::user::LoginStatus>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    format_context::iterator format(const pefm::libs::user::LoginStatus &status,
                                    format_context &context) const;
};

template<>
struct fmt::formatter<pefm::libs::user::LoginProcessResult>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    format_context::iterator format(const pefm::libs::user::LoginProcessResult &result,
                                    format_context &context) const;
};
