#pragma once

// Parse steps for the compact one-line encodings of search results. A step takes the
// remaining input as a view and returns a value or an error text, with the input that
// remains; on failure the rest is the input of the step that failed. Steps compare single
// 8-bit characters, never throw and copy nothing on success beyond the values they return.

#include "pestd/expected.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pefm::libs::search {

template<typename T>
struct ParseResult
{
    pestd::expected<T, std::string> result;
    std::string_view rest;

    bool ok() const { return result.has_value(); }
};

template<typename T>
ParseResult<T> parseSuccess(T value, std::string_view rest)
{
    return {pestd::expected<T, std::string>(std::move(value)), rest};
}

template<typename T>
ParseResult<T> parseFailure(std::string error, std::string_view rest)
{
    return {pestd::expected<T, std::string>(pestd::make_unexpected(std::move(error))), rest};
}

ParseResult<char> expectChar(std::string_view input, char c);
ParseResult<std::string_view> expectString(std::string_view input, std::string_view expected);
// Never fails: the text before the first c (all of it without one), and the text after c.
ParseResult<std::string_view> takeUntil(std::string_view input, char c);
ParseResult<std::int32_t> readInt32(std::string_view input);
ParseResult<std::uint64_t> readUInt64(std::string_view input);
// The rest after c when the input starts with it, else the input unchanged.
std::string_view optionalChar(std::string_view input, char c);

// Runs first, then next on its rest; the first failure is the result.
template<typename First, typename Next>
auto andThen(std::string_view input, First first, Next next)
    -> ParseResult<std::pair<typename decltype(first(input).result)::value_type,
                             typename decltype(next(input).result)::value_type>>
{
    using A = typename decltype(first(input).result)::value_type;
    using B = typename decltype(next(input).result)::value_type;
    auto a = first(input);
    if (!a.ok())
        return parseFailure<std::pair<A, B>>(std::move(a.result).unwrap_error_as(), a.rest);
    auto b = next(a.rest);
    if (!b.ok())
        return parseFailure<std::pair<A, B>>(std::move(b.result).unwrap_error_as(), b.rest);
    return parseSuccess(
        std::pair<A, B>(std::move(a.result).unwrap_as(), std::move(b.result).unwrap_as()), b.rest);
}

// Elements, each optionally followed by ",", up to the terminator (consumed) or the end of
// the input. An element that does not parse fails the list.
template<typename Element>
auto listUntil(std::string_view input, char terminator, Element element)
    -> ParseResult<std::vector<typename decltype(element(input).result)::value_type>>
{
    using T = typename decltype(element(input).result)::value_type;
    std::vector<T> values;
    std::string_view rest = input;
    while (!rest.empty()) {
        if (rest.front() == terminator) {
            rest.remove_prefix(1);
            break;
        }
        auto parsed = element(rest);
        if (!parsed.ok())
            return parseFailure<std::vector<T>>(std::move(parsed.result).unwrap_error_as(),
                                                parsed.rest);
        values.push_back(std::move(parsed.result).unwrap_as());
        rest = optionalChar(parsed.rest, ',');
    }
    return parseSuccess(std::move(values), rest);
}

} // namespace pefm::libs::search
