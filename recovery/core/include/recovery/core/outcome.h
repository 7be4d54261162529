#pragma once

// Success with a value, or one error value: every fallible step of the recovery program
// returns one of these instead of throwing.

#include <cassert>
#include <utility>
#include <variant>

namespace qzrecover {

struct Done
{ };

template<typename E>
struct Failure
{
    E error;
};

template<typename E>
Failure<std::decay_t<E>> fail(E &&error)
{
    return {std::forward<E>(error)};
}

template<typename T, typename E>
class [[nodiscard]] Outcome
{
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) { }
    template<typename F>
    Outcome(Failure<F> failure) : m_state(std::in_place_index<1>, E(std::move(failure.error)))
    { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value()
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T &value() const
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    E &error()
    {
        assert(!ok());
        return std::get<1>(m_state);
    }
    const E &error() const
    {
        assert(!ok());
        return std::get<1>(m_state);
    }

private:
    std::variant<T, E> m_state;
};

} // namespace qzrecover
