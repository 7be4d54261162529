#pragma once

// pestd::scope_guard: runs a callable when the scope that holds it ends, unless dismissed.
// A throwing callable never leaves the destructor: its exception is described to the
// guard's message handler, by default the process-wide scope-guard error handler.

#include "pestd/nothrow_function_wrapper.h"

#include <string>
#include <utility>

namespace pestd {

// The process-wide handler of exceptions thrown by scope-guard callables. By default it
// writes "[Scope guard] <text>." to standard error, without a line feed. It may be
// replaced; it is used from one thread at a time.
nothrow_function_wrapper<void(const std::string &)> &scopeGuardErrorHandler();

namespace detail {
void forwardToScopeGuardErrorHandler(const std::string &text);
} // namespace detail

class scope_guard
{
public:
    template<typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, scope_guard>>>
    explicit scope_guard(F &&function,
                         message_handler messageHandler = detail::forwardToScopeGuardErrorHandler)
        : m_function(std::forward<F>(function), std::move(messageHandler))
    { }

    // A moved guard hands its duty over: only the new one runs the callable.
    scope_guard(scope_guard &&other) noexcept = default;
    scope_guard(const scope_guard &) = delete;
    scope_guard &operator=(const scope_guard &) = delete;
    scope_guard &operator=(scope_guard &&) = delete;

    ~scope_guard()
    {
        if (m_function)
            m_function();
    }

    void dismiss() noexcept { [[maybe_unused]] auto discarded = m_function.release(); }

private:
    nothrow_function_wrapper<void()> m_function;
};

} // namespace pestd
