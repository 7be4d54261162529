#pragma once

// pestd::optional<T>: std::optional whose value() is a fatal check instead of a throw.

#include "pestd/assert.h"

#include <optional>

namespace pestd {

template<typename T>
class optional : public std::optional<T>
{
public:
    using std::optional<T>::optional;
    using std::optional<T>::operator=;

    constexpr T &value() &
    {
        pestd::assert_true(this->has_value(), PESTD_HERE);
        return **this;
    }
    constexpr const T &value() const &
    {
        pestd::assert_true(this->has_value(), PESTD_HERE);
        return **this;
    }
    constexpr T &&value() &&
    {
        pestd::assert_true(this->has_value(), PESTD_HERE);
        return std::move(**this);
    }
};

} // namespace pestd
