#pragma once

// fmt formatter for enumerations that have names: those registered with Qt's meta-object
// system (Q_ENUM, Q_ENUM_NS) and those listed with shared/enum-names.h.
//
//     "{}"   Type::NotFound     the enumeration's own name, "::" and the enumerator's
//     "{:n}" 0                  the number
//     "{:s}" NotFound           the enumerator's name alone (so does any other letter)
//
// A value from -128 to 127 that names no enumerator prints an empty name; a value outside
// that range prints the number with a notice in place of the name.

#include "shared/enum-names.h"

#include <QMetaEnum>
#include <QMetaType>

#include <fmt/format.h>

#include <string_view>
#include <type_traits>

namespace qzlog::detail {

template<typename E>
concept QtMetaEnum = std::is_enum_v<E> && bool(QtPrivate::IsQEnumHelper<E>::Value);

template<typename E>
concept ListedEnum = std::is_enum_v<E> && requires(E value)
{
    qzEnumNames(value);
};

template<typename E>
concept NamedEnum = QtMetaEnum<E> || ListedEnum<E>;

template<NamedEnum E>
std::string_view enumTypeName()
{
    if constexpr (QtMetaEnum<E>)
        return QMetaEnum::fromType<E>().enumName();
    else
        return qzEnumNames(E {}).typeName;
}

// Empty when the value names no enumerator.
template<NamedEnum E>
std::string_view enumeratorName(E value)
{
    if constexpr (QtMetaEnum<E>) {
        const char *key = QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value));
        return key ? std::string_view(key) : std::string_view();
    } else {
        for (const auto &entry : qzEnumNames(E {}).entries) {
            if (entry.value == value)
                return entry.name;
        }
        return {};
    }
}

// Wide enough for every underlying type, and never a character type.
template<typename E>
auto enumNumber(E value)
{
    using Underlying = std::underlying_type_t<E>;
    if constexpr (std::is_signed_v<Underlying>)
        return static_cast<long long>(value);
    else
        return static_cast<unsigned long long>(value);
}

template<typename E>
bool enumInNamedRange(E value)
{
    const auto number = enumNumber(value);
    if constexpr (std::is_signed_v<decltype(number)>)
        return number >= kMinNamedEnumValue && number <= kMaxNamedEnumValue;
    else
        return number <= static_cast<unsigned long long>(kMaxNamedEnumValue);
}

} // namespace qzlog::detail

template<typename E>
struct fmt::formatter<E, char, std::enable_if_t<qzlog::detail::NamedEnum<E>>>
{
    // 0: qualified name; 'n': number; any other letter: bare name.
    char presentation = 0;

    constexpr auto parse(format_parse_context &context)
    {
        auto it = context.begin();
        if (it != context.end() && *it != '}')
            presentation = *it++;
        if (it != context.end() && *it != '}')
            throw format_error("invalid format specifier for an enumeration");
        return it;
    }

    auto format(E value, format_context &context) const
    {
        using namespace qzlog::detail;
        if (presentation == 'n')
            return fmt::format_to(context.out(), "{}", enumNumber(value));
        const std::string_view typeName = enumTypeName<E>();
        if (!enumInNamedRange(value))
            return fmt::format_to(context.out(),
                                  "{} /* <-- The value must be in the interval [{}, {}]. Use "
                                  "magic_enum::customize::enum_range to set a different range "
                                  "for {}. */",
                                  enumNumber(value), qzlog::kMinNamedEnumValue,
                                  qzlog::kMaxNamedEnumValue, typeName);
        if (presentation == 0)
            return fmt::format_to(context.out(), "{}::{}", typeName, enumeratorName(value));
        return fmt::format_to(context.out(), "{}", enumeratorName(value));
    }
};
