#pragma once

// pestd::expected<T, E>: the result of an operation that can fail in an ordinary way. It
// holds the value or the error, never both and never neither. Taking the side that is not
// held is a programming error and ends the process.

#include "pestd/assert.h"

#include <type_traits>
#include <utility>
#include <optional>
#include <variant>

namespace pestd {

// Wraps an error so that it can be told from a value, also when T and E are one type.
template<typename E>
class unexpected
{
public:
    template<typename Err = E,
             typename = std::enable_if_t<std::is_constructible_v<E, Err &&>
                                         && !std::is_same_v<std::decay_t<Err>, unexpected>>>
    constexpr explicit unexpected(Err &&error) : m_error(std::forward<Err>(error))
    {}

    constexpr E &error() & noexcept { return m_error; }
    constexpr const E &error() const & noexcept { return m_error; }
    constexpr E &&error() && noexcept { return std::move(m_error); }

private:
    E m_error;
};

template<typename E>
unexpected(E) -> unexpected<E>;

template<typename E>
constexpr unexpected<std::decay_t<E>> make_unexpected(E &&error)
{
    return unexpected<std::decay_t<E>>(std::forward<E>(error));
}

// The accessors' checks name the accessor and this header as their location.
#define PESTD_EXPECTED_CHECK(held) ::pestd::assert_true((held), PESTD_HERE)
#define PESTD_EXPECTED_ARROW_CHECK(held)                                                           \
    ::pestd::assert_true((held), ::pestd::source_location{__FILE__, "operator ->",               \
                                                          static_cast<std::uint32_t>(__LINE__), 0})

// A result that is not looked at is a failure nobody hears of: dropping one takes an explicit
// cast to void, with the reason beside it.
template<typename T, typename E>
class [[nodiscard]] expected
{
public:
    using value_type = T;
    using error_type = E;

    template<typename U = T,
             typename = std::enable_if_t<std::is_default_constructible_v<U>>>
    constexpr expected() : m_state(std::in_place_index<0>)
    {}

    template<typename U = T,
             typename = std::enable_if_t<std::is_constructible_v<T, U &&>
                                         && !std::is_same_v<std::decay_t<U>, expected>>>
    constexpr expected(U &&value) : m_state(std::in_place_index<0>, std::forward<U>(value))
    {}

    // An error converts implicitly where it cannot be taken for a value.
    template<typename Err,
             typename = std::enable_if_t<!std::is_constructible_v<T, Err &&>
                                         && std::is_constructible_v<E, Err &&>
                                         && !std::is_same_v<std::decay_t<Err>, expected>>,
             typename = void>
    constexpr expected(Err &&error) : m_state(std::in_place_index<1>, std::forward<Err>(error))
    {}

    template<typename Err>
    constexpr expected(const unexpected<Err> &error)
        : m_state(std::in_place_index<1>, error.error())
    {}
    template<typename Err>
    constexpr expected(unexpected<Err> &&error)
        : m_state(std::in_place_index<1>, std::move(error).error())
    {}

    constexpr bool has_value() const noexcept { return m_state.index() == 0; }
    constexpr bool has_error() const noexcept { return m_state.index() == 1; }
    constexpr explicit operator bool() const noexcept { return has_value(); }

    constexpr T &unwrap_as() &
    {
        PESTD_EXPECTED_CHECK(has_value());
        return *std::get_if<0>(&m_state);
    }
    constexpr const T &unwrap_as() const &
    {
        PESTD_EXPECTED_CHECK(has_value());
        return *std::get_if<0>(&m_state);
    }
    constexpr T &&unwrap_as() &&
    {
        PESTD_EXPECTED_CHECK(has_value());
        return std::move(*std::get_if<0>(&m_state));
    }

    constexpr E &unwrap_error_as() &
    {
        PESTD_EXPECTED_CHECK(has_error());
        return *std::get_if<1>(&m_state);
    }
    constexpr const E &unwrap_error_as() const &
    {
        PESTD_EXPECTED_CHECK(has_error());
        return *std::get_if<1>(&m_state);
    }
    constexpr E &&unwrap_error_as() &&
    {
        PESTD_EXPECTED_CHECK(has_error());
        return std::move(*std::get_if<1>(&m_state));
    }

    constexpr T *operator->()
    {
        PESTD_EXPECTED_ARROW_CHECK(has_value());
        return std::get_if<0>(&m_state);
    }
    constexpr const T *operator->() const
    {
        PESTD_EXPECTED_ARROW_CHECK(has_value());
        return std::get_if<0>(&m_state);
    }

    friend bool operator==(const expected &, const expected &) = default;

private:
    std::variant<T, E> m_state;
};

// For operations that only succeed or fail.
template<typename E>
class [[nodiscard]] expected<void, E>
{
public:
    using value_type = void;
    using error_type = E;

    constexpr expected() = default;

    template<typename Err,
             typename = std::enable_if_t<std::is_constructible_v<E, Err &&>
                                         && !std::is_same_v<std::decay_t<Err>, expected>>>
    constexpr expected(Err &&error) : m_error(std::in_place, std::forward<Err>(error))
    {}

    template<typename Err>
    constexpr expected(const unexpected<Err> &error)
        : m_error(std::in_place, error.error())
    {}
    template<typename Err>
    constexpr expected(unexpected<Err> &&error)
        : m_error(std::in_place, std::move(error).error())
    {}

    constexpr bool has_value() const noexcept { return !m_error.has_value(); }
    constexpr bool has_error() const noexcept { return m_error.has_value(); }
    constexpr explicit operator bool() const noexcept { return has_value(); }

    constexpr void unwrap_as() const { PESTD_EXPECTED_CHECK(has_value()); }

    constexpr E &unwrap_error_as() &
    {
        PESTD_EXPECTED_CHECK(has_error());
        return *m_error;
    }
    constexpr const E &unwrap_error_as() const &
    {
        PESTD_EXPECTED_CHECK(has_error());
        return *m_error;
    }
    constexpr E &&unwrap_error_as() &&
    {
        PESTD_EXPECTED_CHECK(has_error());
        return std::move(*m_error);
    }

    friend bool operator==(const expected &, const expected &) = default;

private:
    std::optional<E> m_error;
};

#undef PESTD_EXPECTED_CHECK
#undef PESTD_EXPECTED_ARROW_CHECK

} // namespace pestd
