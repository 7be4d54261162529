/*
 * Implements the basic parse steps on string views: exact text, text up to a separator, and
 * decimal numbers. The two number readers share scanDigits, which checks the range while it counts
 * the digits. A failing step hands back its whole input as the rest, so the caller sees where
 * parsing stopped. Returned views point into the caller's text, which has to outlive them.
 */
#include "search/parse.h"

#include <fmt/format.h>

#include <limits>

namespace pefm::libs::search {

namespace {

// The longest run of digits at the start, accumulated without overflow; nothing when there
// is no digit or the value passes the limit.
struct DigitRun
{
    std::size_t length = 0;
    bool overflow = false;
    std::uint64_t value = 0;
};

DigitRun scanDigits(std::string_view text, std::uint64_t limit)
{
    DigitRun run;
    while (run.length < text.size() && text[run.length] >= '0' && text[run.length] <= '9') {
        const auto digit = std::uint64_t(text[run.length] - '0');
        // Checked before multiplying, so value never wraps. With limit 2147483647 and value
        // 214748364, digit 7 gives 2147483640 / 10 = 214748364 and passes, while digit 8 gives
        // 214748363 and overflows.
        if (!run.overflow && run.value > (limit - digit) / 10)
            run.overflow = true;
        if (!run.overflow)
            run.value = run.value * 10 + digit;
        ++run.length;
    }
    return run;
}

std::string invalidNumber(std::string_view input)
{
    return fmt::format("invalid number near {:?}", input);
}

} // namespace

ParseResult<char> expectChar(std::string_view input, char c)
{
    if (input.empty() || input.front() != c)
        return parseFailure<char>(fmt::format("expected char {} here {:?}", c, input), input);
    return parseSuccess(c, input.substr(1));
}

ParseResult<std::string_view> expectString(std::string_view input, std::string_view expected)
{
    // An empty text would match everywhere without consuming anything, so it is refused.
    if (expected.empty())
        return parseFailure<std::string_view>("cant parse for an empty string", input);
    // substr clamps the length, so an input shorter than the expected text compares unequal
    // instead of throwing.
    if (input.substr(0, expected.size()) != expected) {
        return parseFailure<std::string_view>(
            fmt::format("expected string {:?} here {:?}", expected, input), input);
    }
    return parseSuccess(input.substr(0, expected.size()), input.substr(expected.size()));
}

ParseResult<std::string_view> takeUntil(std::string_view input, char c)
{
    const std::size_t at = input.find(c);
    if (at == std::string_view::npos)
        return parseSuccess(input, std::string_view());
    return parseSuccess(input.substr(0, at), input.substr(at + 1));
}

ParseResult<std::int32_t> readInt32(std::string_view input)
{
    const bool negative = !input.empty() && input.front() == '-';
    const std::string_view digits = negative ? input.substr(1) : input;
    // The most negative value has one more unit than the most positive one.
    const std::uint64_t limit = negative
        ? std::uint64_t(std::numeric_limits<std::int32_t>::max()) + 1
        : std::uint64_t(std::numeric_limits<std::int32_t>::max());
    const DigitRun run = scanDigits(digits, limit);
    // A lone "-" has no digits and fails; the rest then still includes the sign.
    if (run.length == 0 || run.overflow)
        return parseFailure<std::int32_t>(invalidNumber(input), input);
    // Negated in 64 bits because 2147483648 itself does not fit std::int32_t.
    const auto value = negative ? std::int32_t(-std::int64_t(run.value)) : std::int32_t(run.value);
    return parseSuccess(value, digits.substr(run.length));
}

ParseResult<std::uint64_t> readUInt64(std::string_view input)
{
    const DigitRun run = scanDigits(input, std::numeric_limits<std::uint64_t>::max());
    if (run.length == 0 || run.overflow)
        return parseFailure<std::uint64_t>(invalidNumber(input), input);
    return parseSuccess(run.value, input.substr(run.length));
}

std::string_view optionalChar(std::string_view input, char c)
{
    return !input.empty() && input.front() == c ? input.substr(1) : input;
}

} // namespace pefm::libs::search
