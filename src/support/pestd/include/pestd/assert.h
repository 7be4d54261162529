#pragma once

// Fatal checks. They guard programming errors only: a failed check writes one located
// line through the assertion message handler and ends the process. Recoverable failures
// are returned as pestd::expected instead.

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace pestd {

struct source_location
{
    const char *file = "";
    // The bare name of the function, as __func__ gives it.
    const char *function = "";
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

using assertion_message_handler = std::function<void(std::string_view)>;

// A copy of the process-wide handler; by default it writes the text and a line feed to
// standard error.
assertion_message_handler assertionMessageHandler();
void setAssertionMessageHandler(assertion_message_handler handler);

[[noreturn]] void fail_assertion(const source_location &location, std::string_view message);

template<typename Condition>
inline void assert_true(const Condition &condition, const source_location &location)
{
    if (!static_cast<bool>(condition)) [[unlikely]]
        fail_assertion(location, {});
}

// The message is formatted only when the check fails.
template<typename Condition, typename... Args>
inline void assert_true(const Condition &condition, const source_location &location,
                        fmt::format_string<Args...> format, Args &&...args)
{
    if (!static_cast<bool>(condition)) [[unlikely]]
        fail_assertion(location, fmt::format(format, std::forward<Args>(args)...));
}

} // namespace pestd

// The location of the statement in which it stands; columns are not recorded.
#define PESTD_HERE                                                                                 \
    ::pestd::source_location { __FILE__, __func__, static_cast<std::uint32_t>(__LINE__), 0 }

// PESTD_ASSERT(condition) or PESTD_ASSERT(condition, "format {}", arguments...)
#define PESTD_ASSERT(condition, ...)                                                               \
    ::pestd::assert_true((condition), PESTD_HERE __VA_OPT__(, ) __VA_ARGS__)
