/*
 * Moves raw bytes between callers and either a fixed memory buffer or a QIODevice, and records
 * what went wrong on the way. A short read raises a level in the error state and hands back what
 * there was, so callers have to look at the state and not only at the bytes. The device side
 * throws through fail() when positioning or writing goes wrong, while a write past the end of the
 * memory buffer is only logged. Limits are absolute positions, not byte counts.
 */
#include "scene/serialization/tagged-binary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace serialization {

void BinaryState::append(std::string_view text)
{
    if (!m_errorText.empty())
        m_errorText += '\n';
    m_errorText += text;
}

void BinaryState::logError(std::int32_t level, std::string_view text)
{
    if (!text.empty())
        append(text);
    raiseLevel(level);
}

void BinaryState::note(std::string_view text)
{
    append(text);
}

// The exception carries the whole text gathered so far, one message per line, so earlier notes
// appear in front of the final one.
void BinaryState::fail(std::string_view text)
{
    logError(levelFailed, text);
    throw std::runtime_error(m_errorText);
}

std::int64_t Binary<char, 1>::read(char *destination, std::uint32_t n)
{
    // The unsigned subtraction below would wrap for a position past the end, so that case leaves
    // first with -1. At size 10 and position 8, a request for 4 copies 2 bytes, moves to 10,
    // returns 2 and raises the level.
    if (m_position > m_size) {
        raiseLevel(levelOverflow);
        return -1;
    }
    const std::uint32_t available = std::min(n, m_size - m_position);
    if (available > 0)
        std::memcpy(destination, m_data + m_position, available);
    m_position += available;
    if (available < n)
        raiseLevel(levelEndOfData);
    return available;
}

void Binary<char, 1>::readBytes(std::vector<std::uint8_t> &bytes, std::uint32_t limit)
{
    if (m_position >= limit)
        return;
    // Only what is there: a limit past the data is a short read, never a matching allocation.
    const std::uint32_t present = m_position < m_size ? std::min(limit, m_size) - m_position : 0;
    if (present < limit - m_position)
        raiseLevel(levelEndOfData);
    bytes.assign(m_data + m_position, m_data + m_position + present);
    m_position += present;
}

void Binary<char, 1>::puts(const char *bytes, std::uint32_t n)
{
    // The sum is taken in 64 bits because a 32-bit one could wrap and pass the test. On overflow
    // nothing is written and the position stays.
    if (std::uint64_t(m_position) + n > m_size) {
        logError(levelOverflow,
                 fmt::format("writting  {} bytes at position {} in a buffer of {} will cause "
                             "overflow",
                             n, m_position, m_size));
        return;
    }
    if (n > 0)
        std::memcpy(m_data + m_position, bytes, n);
    m_position += n;
}

std::uint32_t Binary<QIODevice, 1>::position()
{
    const qint64 position = m_device->pos();
    if (position < 0)
        fail("Fatal error in position");
    return static_cast<std::uint32_t>(position);
}

void Binary<QIODevice, 1>::seek(std::uint32_t position)
{
    if (!m_device->seek(position))
        fail(fmt::format("Failed to seek to position {}", position));
}

std::uint64_t Binary<QIODevice, 1>::dataEnd()
{
    if (m_device->isSequential())
        return position()
            + static_cast<std::uint64_t>(std::max<qint64>(m_device->bytesAvailable(), 0));
    return static_cast<std::uint64_t>(std::max<qint64>(m_device->size(), 0));
}

std::uint32_t Binary<QIODevice, 1>::available(std::uint32_t n)
{
    const std::uint64_t at = position();
    const std::uint64_t end = dataEnd();
    // Clamping the position to the end keeps the difference at 0 when the device stands past its
    // data: position 12 with an end of 10 gives 0, not a wrapped number.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, end - std::min(at, end)));
}

std::int64_t Binary<QIODevice, 1>::read(char *destination, std::uint32_t n)
{
    if (m_device->atEnd()) {
        raiseLevel(levelEndOfData);
        return 0;
    }
    const qint64 got = m_device->read(destination, n);
    if (got < static_cast<qint64>(n))
        raiseLevel(levelEndOfData);
    return std::max<qint64>(got, 0);
}

std::uint8_t Binary<QIODevice, 1>::peekExtra()
{
    if (m_device->atEnd()) {
        raiseLevel(levelEndOfData);
        return 0;
    }
    char byte = 0;
    // getChar takes the byte off the device, so the position is one further afterwards.
    if (!m_device->getChar(&byte))
        fail(fmt::format("Unable to get extra character at position {}", position()));
    return static_cast<std::uint8_t>(byte);
}

void Binary<QIODevice, 1>::skip(std::uint64_t n)
{
    seek(static_cast<std::uint32_t>(position() + n));
}

void Binary<QIODevice, 1>::readBytes(std::vector<std::uint8_t> &bytes, std::uint32_t limit)
{
    const std::uint32_t at = position();
    if (at >= limit)
        return;
    // The size comes from the bytes present: at position 4 with a limit of 1000 and data ending at
    // 10, 6 bytes are allocated and the level is raised.
    const std::uint64_t end
        = std::min<std::uint64_t>(limit, std::max<std::uint64_t>(dataEnd(), at));
    bytes.resize(static_cast<std::size_t>(end - at));
    const std::int64_t got = bytes.empty()
        ? 0
        : read(reinterpret_cast<char *>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    if (end < limit)
        raiseLevel(levelEndOfData);
}

void Binary<QIODevice, 1>::putc(std::uint8_t byte)
{
    if (!m_device->putChar(static_cast<char>(byte)))
        fail(fmt::format("Fatal error in putc at position {}", m_device->pos()));
}

void Binary<QIODevice, 1>::puts(const char *bytes, std::uint32_t n)
{
    if (m_device->write(bytes, n) < static_cast<qint64>(n))
        fail(fmt::format("Fatal error in puts {} bytes at position {}", n, m_device->pos()));
}

} // namespace serialization
