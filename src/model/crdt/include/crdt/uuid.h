#pragma once

// An author's worldwide name: 16 bytes in the order of the text form, so that comparing the
// bytes compares the lower-case texts. All zero is the nil UUID, "no author".

#include <QByteArray>
#include <QUuid>

#include <fmt/format.h>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace crdt {

class Uuid
{
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes &bytes) : m_bytes(bytes) { }

    // 36 characters "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", hexadecimal digits of either case,
    // one or two per byte. Text after the 16th byte is ignored; anything else that does not
    // fit (braces, a missing digit, a null string) gives the nil UUID.
    static Uuid fromString(const char *text);
    static Uuid fromString(std::string_view text);
    static Uuid fromString(const QByteArray &text);
    static Uuid fromQUuid(const QUuid &uuid);

    // Lower case, no braces.
    QByteArray toString() const;
    QUuid toQUuid() const;

    constexpr bool isNull() const
    {
        for (std::uint8_t b : m_bytes) {
            if (b != 0)
                return false;
        }
        return true;
    }

    constexpr const Bytes &bytes() const { return m_bytes; }

    // Byte order, which is also the order of the text forms.
    friend constexpr auto operator<=>(const Uuid &, const Uuid &) = default;
    friend constexpr bool operator==(const Uuid &, const Uuid &) = default;

private:
    Bytes m_bytes {};
};

std::size_t hashValue(const Uuid &uuid);

inline std::size_t qHash(const Uuid &uuid, std::size_t seed = 0)
{
    return hashValue(uuid) ^ seed;
}

} // namespace crdt

template<>
struct std::hash<crdt::Uuid>
{
    std::size_t operator()(const crdt::Uuid &uuid) const { return crdt::hashValue(uuid); }
};

template<>
struct fmt::formatter<crdt::Uuid> : fmt::formatter<fmt::string_view>
{
    auto format(const crdt::Uuid &uuid, format_context &context) const
    {
        const QByteArray text = uuid.toString();
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(text.constData(), static_cast<std::size_t>(text.size())), context);
    }
};
