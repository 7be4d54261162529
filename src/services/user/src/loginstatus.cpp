#include "user/loginstatus.h"

#include "shared/enum-format.h"

namespace pefm::libs::user {

IAuth::~IAuth() = default;

namespace {

std::string loginStatusText(const LoginNone &)
{
    return "LoginNone{}";
}

std::string loginStatusText(const LoginOk &)
{
    return "LoginOk{}";
}

std::string loginStatusText(const LoginPartial &partial)
{
    const std::string verbatim = partial.verbatim
        ? fmt::format("optional(VerbatimError{{title: {}, body: {}}})", partial.verbatim->title,
                      partial.verbatim->body)
        : std::string("none");
    return fmt::format("LoginPartial{{condition={}, verbatim={}}}", partial.condition, verbatim);
}

} // namespace

} // namespace pefm::libs::user

fmt::format_context::iterator
fmt::formatter<pefm::libs::user::LoginStatus>::format(const pefm::libs::user::LoginStatus &status,
                                                      format_context &context) const
{
    const std::string inner = std::visit(
        [](const auto &alternative) { return pefm::libs::user::loginStatusText(alternative); },
        status);
    return fmt::format_to(context.out(), "variant({})", inner);
}

fmt::format_context::iterator fmt::formatter<pefm::libs::user::LoginProcessResult>::format(
    const pefm::libs::user::LoginProcessResult &result, format_context &context) const
{
    if (result) {
        const pefm::libs::user::LoginAuthorization &authorization = result.unwrap_as();
        return fmt::format_to(context.out(),
                              "value(LoginAuthorization{{userCode: {}, verificationUri: {}}})",
                              authorization.userCode, authorization.verificationUri);
    }
    const pefm::libs::user::LoginProcessError &error = result.unwrap_error_as();
    return fmt::format_to(context.out(), "error(LoginProcessError{{type: {}, message: {}}})",
                          error.type, error.message);
}
