#pragma once

// Enumerator names for enumerations that live outside Qt's meta-object system (those in a
// Qt class or namespace take their names from Q_ENUM / Q_ENUM_NS instead). The enumeration
// and its names are generated from one list, so neither can miss an enumerator:
//
//     #define QZ_ERROR_TYPE_LIST(X) X(NotFound) X(NotAccessible) X(Generic, 2)
//     enum class Type { QZ_ERROR_TYPE_LIST(QZ_ENUMERATOR) };
//     QZ_ENUM_NAMES_IN_CLASS(Type, QZ_ERROR_TYPE_LIST)  // inside the class holding Type
//     QZ_ENUM_NAMES(Type, QZ_ERROR_TYPE_LIST)           // or in the enumeration's namespace
//
// Each entry is X(name) or X(name, value). Names are kept for the values -128 to 127
// only: a value outside that range prints as a notice instead of a name, which the
// static_assert below rules out for the listed enumerators.

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace qzlog {

inline constexpr long long kMinNamedEnumValue = -128;
inline constexpr long long kMaxNamedEnumValue = 127;

template<typename E>
struct EnumEntry
{
    E value;
    std::string_view name;
};

template<typename E, std::size_t N>
struct EnumNames
{
    std::string_view typeName;
    std::array<EnumEntry<E>, N> entries;
};

namespace detail {

// "pefs::Error::Type" -> "Type".
constexpr std::string_view bareEnumTypeName(std::string_view qualified)
{
    const auto colon = qualified.rfind("::");
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 2);
}

template<typename E, std::size_t N>
constexpr bool enumEntriesInNamedRange(const std::array<EnumEntry<E>, N> &entries)
{
    for (const auto &entry : entries) {
        const auto value = static_cast<long long>(entry.value);
        if (value < kMinNamedEnumValue || value > kMaxNamedEnumValue)
            return false;
    }
    return true;
}

template<typename E, std::size_t N>
constexpr bool enumEntriesDistinct(const std::array<EnumEntry<E>, N> &entries)
{
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            if (entries[i].value == entries[j].value)
                return false;
        }
    }
    return true;
}

} // namespace detail
} // namespace qzlog

#define QZ_ENUMERATOR(name, ...) name __VA_OPT__(= __VA_ARGS__),
#define QZ_ENUM_NAME_ENTRY(name, ...) ::qzlog::EnumEntry<QzNamedEnum> {QzNamedEnum::name, #name},

#define QZ_ENUM_NAMES_BODY(Enum, LIST)                                                             \
    {                                                                                              \
        using QzNamedEnum = Enum;                                                                  \
        constexpr std::array qzEntries {LIST(QZ_ENUM_NAME_ENTRY)};                                 \
        static_assert(::qzlog::detail::enumEntriesInNamedRange(qzEntries),                         \
                      "enumerators print by name only from -128 to 127");                          \
        static_assert(::qzlog::detail::enumEntriesDistinct(qzEntries),                             \
                      "two enumerators share a value, so a value would have two names");           \
        return ::qzlog::EnumNames<Enum, qzEntries.size()> {                                        \
            ::qzlog::detail::bareEnumTypeName(#Enum), qzEntries};                                  \
    }

// Found through argument-dependent lookup by the enumeration formatter.
#define QZ_ENUM_NAMES(Enum, LIST)                                                                  \
    [[maybe_unused]] constexpr auto qzEnumNames(Enum) QZ_ENUM_NAMES_BODY(Enum, LIST)
#define QZ_ENUM_NAMES_IN_CLASS(Enum, LIST)                                                         \
    friend constexpr auto qzEnumNames(Enum) QZ_ENUM_NAMES_BODY(Enum, LIST)
