/*
 * Converts 16-byte UUIDs between their text form, QUuid and raw bytes, and hashes them. The
 * pointer and QByteArray overloads of fromString turn null input into a default Uuid and pass the
 * rest to the string_view parser, which alone reads the text form. Parser and writer share one
 * rule for where the dashes go, so text written here reads back to the same bytes.
 */
#include "crdt/uuid.h"

#include <cstring>

namespace crdt {

namespace {

int uuidHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes after which the text form has a dash.
constexpr bool uuidDashAfter(std::size_t byte)
{
    return byte == 3 || byte == 5 || byte == 7 || byte == 9;
}

} // namespace

Uuid Uuid::fromString(const char *text)
{
    if (text == nullptr)
        return {};
    return fromString(std::string_view(text));
}

Uuid Uuid::fromString(const QByteArray &text)
{
    if (text.isNull())
        return {};
    return fromString(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// Text that breaks off or has a wrong character gives a default Uuid, never a partly filled one.
// Whatever follows the sixteenth byte is not looked at.
Uuid Uuid::fromString(std::string_view text)
{
    Bytes bytes {};
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Every byte is one or two digits; a field that is one digit long is taken as it is,
        // like a scanf "%02x" field.
        if (at >= text.size())
            return {};
        const int high = uuidHexDigit(text[at]);
        if (high < 0)
            return {};
        ++at;
        int value = high;
        // The second digit is optional: "b-" gives 11 and leaves the dash unread, while "bd" gives
        // 11 * 16 + 13 = 189.
        if (at < text.size()) {
            const int low = uuidHexDigit(text[at]);
            if (low >= 0) {
                value = value * 16 + low;
                ++at;
            }
        }
        bytes[i] = static_cast<std::uint8_t>(value);
        if (uuidDashAfter(i)) {
            if (at >= text.size() || text[at] != '-')
                return {};
            ++at;
        }
    }
    return Uuid(bytes);
}

Uuid Uuid::fromQUuid(const QUuid &uuid)
{
    // toRfc4122() returns 16 bytes in big-endian order, which is the order of the text form, so
    // they fill the array exactly.
    const QByteArray raw = uuid.toRfc4122();
    Bytes bytes {};
    std::memcpy(bytes.data(), raw.constData(), bytes.size());
    return Uuid(bytes);
}

QUuid Uuid::toQUuid() const
{
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(m_bytes.data()),
                                             static_cast<qsizetype>(m_bytes.size())));
}

QByteArray Uuid::toString() const
{
    static constexpr char digits[] = "0123456789abcdef";
    QByteArray text;
    // 32 digits and 4 dashes.
    text.reserve(36);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        text.append(digits[m_bytes[i] >> 4]);
        text.append(digits[m_bytes[i] & 0xf]);
        if (uuidDashAfter(i))
            text.append('-');
    }
    return text;
}

std::size_t hashValue(const Uuid &uuid)
{
    // FNV-1a over all 16 bytes; nothing stored depends on it.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : uuid.bytes()) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

} // namespace crdt
