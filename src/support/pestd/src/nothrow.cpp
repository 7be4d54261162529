#include "pestd/scope_guard.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>

namespace pestd {

void writeMessageToStandardError(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

namespace detail {

void reportCurrentException(const message_handler &handler) noexcept
{
    try {
        try {
            throw;
        } catch (const std::exception &exception) {
            handler(fmt::format("An exception occurred during a no-throw operation with: {}",
                                exception.what()));
        } catch (...) {
            handler("An unknown exception occurred during a no-throw operation.");
        }
    } catch (...) { }
}

void forwardToScopeGuardErrorHandler(const std::string &text)
{
    scopeGuardErrorHandler()(text);
}

} // namespace detail

namespace {

void writeScopeGuardError(const std::string &text)
{
    fmt::print(stderr, "[Scope guard] {}.", text);
}

} // namespace

nothrow_function_wrapper<void(const std::string &)> &scopeGuardErrorHandler()
{
    static nothrow_function_wrapper<void(const std::string &)> handler(writeScopeGuardError);
    return handler;
}

} // namespace pestd
