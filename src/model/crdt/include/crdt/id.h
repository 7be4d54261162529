#pragma once

// The name of one element of a replicated structure: the author's index in the document's
// author table (top 16 bits) and that author's counter (low 48 bits). An id means something
// only together with the table it was made for; ids from two tables are compared with
// idEqualAcrossMaps (crdt/uuidindexmap.h), never by value.

#include <QByteArray>
#include <QDebug>

#include <fmt/format.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace crdt {

class Id
{
public:
    static constexpr int counterBits = 48;
    static constexpr std::uint64_t maxCounter = (std::uint64_t(1) << counterBits) - 1;

    // The null id: no origin, no parent, not found.
    constexpr Id() = default;
    constexpr explicit Id(std::uint64_t value) : m_value(value) { }
    // A counter that does not fit 48 bits gives the null id.
    constexpr Id(std::uint16_t author, std::uint64_t counter)
        : m_value(counter > maxCounter ? 0 : (std::uint64_t(author) << counterBits) | counter)
    { }

    constexpr std::uint16_t author() const
    {
        return static_cast<std::uint16_t>(m_value >> counterBits);
    }
    constexpr std::uint64_t counter() const { return m_value & maxCounter; }
    constexpr std::uint64_t value() const { return m_value; }
    constexpr bool isNull() const { return m_value == 0; }

    // The same author k counters further on; the null id where the counter would leave
    // 48 bits.
    constexpr Id operator+(std::uint64_t k) const
    {
        return k > maxCounter - counter() ? Id() : Id(author(), counter() + k);
    }
    // The same author k counters back; the null id below counter 0.
    constexpr Id operator-(std::uint64_t k) const
    {
        return k > counter() ? Id() : Id(author(), counter() - k);
    }

    // "author:counter" in decimal, "0:0" for the null id.
    QByteArray toString() const;
    // The inverse of toString. A counter above 48 bits gives the null id; a part that cannot
    // be read counts as 0 (and so does everything after it).
    static Id fromString(std::string_view text);
    static Id fromString(const QByteArray &text);

    friend constexpr bool operator==(Id, Id) = default;
    // Raw value order, for ordered containers of one table only. The replicated orders
    // (idLess and its relatives) go through the author UUIDs.
    friend constexpr auto operator<=>(Id, Id) = default;

private:
    std::uint64_t m_value = 0;
};

// "first-last", such as 3:17-3:20.
QByteArray idRangeToString(Id first, Id last);

inline std::size_t qHash(Id id, std::size_t seed = 0)
{
    return std::hash<std::uint64_t>()(id.value()) ^ seed;
}

QDebug operator<<(QDebug debug, Id id);

} // namespace crdt

template<>
struct std::hash<crdt::Id>
{
    std::size_t operator()(crdt::Id id) const { return std::hash<std::uint64_t>()(id.value()); }
};

template<>
struct fmt::formatter<crdt::Id> : fmt::formatter<fmt::string_view>
{
    auto format(crdt::Id id, format_context &context) const
    {
        return fmt::format_to(context.out(), "{}:{}", id.author(), id.counter());
    }
};
