#pragma once

// Byte sources and sinks of the tagged readers and writers: a memory range, a counter and a
// QIODevice. Each keeps a level that only rises (0 none, 1 the end of the data was met, 2 a
// memory read started beyond the end or a memory write did not fit, 3 failed) and the text of
// everything recorded. Only a failure throws: it records its text at level 3 and throws
// std::runtime_error carrying the whole text; the end of the data and a full buffer are
// recorded and reading or writing goes on.

#include <QIODevice>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace serialization {

class BinaryState
{
public:
    static constexpr std::int32_t levelNone = 0;
    static constexpr std::int32_t levelEndOfData = 1;
    static constexpr std::int32_t levelOverflow = 2;
    static constexpr std::int32_t levelFailed = 3;

    std::int32_t level() const { return m_level; }
    const std::string &errorText() const { return m_errorText; }

    // Appends a non-empty text on a line of its own and raises the level to at least level.
    void logError(std::int32_t level, std::string_view text);
    // Appends a text without touching the level.
    void note(std::string_view text);
    // logError at level 3, then throws std::runtime_error with the whole error text.
    [[noreturn]] void fail(std::string_view text);

    void raiseLevel(std::int32_t level)
    {
        if (level > m_level)
            m_level = level;
    }
    // Between payloads a buffer owner takes a full buffer back to a clean state.
    void clearOverflow()
    {
        if (m_level == levelOverflow)
            m_level = levelNone;
    }

private:
    void append(std::string_view text);

    std::int32_t m_level = levelNone;
    std::string m_errorText;
};

template<typename Target, int Version = 1>
class Binary;

// A memory range: read from, or written into a caller-owned buffer of fixed capacity. A
// reader never writes through the data pointer.
template<>
class Binary<char, 1> : public BinaryState
{
public:
    Binary() = default;
    Binary(char *data, std::uint32_t size) : m_data(data), m_size(size) { }
    Binary(const char *data, std::uint32_t size)
        : m_data(const_cast<char *>(data)), m_size(size) { }

    const char *data() const { return m_data; }
    char *data() { return m_data; }
    std::uint32_t size() const { return m_size; }
    std::uint32_t capacity() const { return m_size; }
    void setData(char *data, std::uint32_t size)
    {
        m_data = data;
        m_size = size;
    }

    std::uint32_t position() const { return m_position; }
    void seek(std::uint32_t position) { m_position = position; }
    // Where the data ends, for bounding counts against what is there.
    std::uint64_t dataEnd() const { return m_size; }

    // Copies min(n, size - position) bytes; fewer than n raise the level to 1. From beyond
    // the end nothing is copied, the level becomes 2 and the result is -1.
    std::int64_t read(char *destination, std::uint32_t n);
    // The next byte, consumed; 0 at the end, with level 1.
    std::uint8_t peekExtra()
    {
        if (m_position >= m_size) [[unlikely]] {
            raiseLevel(levelEndOfData);
            return 0;
        }
        return static_cast<std::uint8_t>(m_data[m_position++]);
    }
    void skip(std::uint64_t n) { m_position = static_cast<std::uint32_t>(m_position + n); }
    // The rest up to limit, when the position is below it; otherwise bytes stays as it is.
    void readBytes(std::vector<std::uint8_t> &bytes, std::uint32_t limit);

    // Writing: past the capacity nothing is written and the level becomes 2.
    void putc(std::uint8_t byte)
    {
        if (m_position >= m_size) [[unlikely]] {
            logError(levelOverflow, {});
            return;
        }
        m_data[m_position++] = static_cast<char>(byte);
    }
    void puts(const char *bytes, std::uint32_t n);

private:
    char *m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
};

// Counts what the memory sink would hold for the same writes. The counter is the caller's.
template<>
class Binary<int, 1> : public BinaryState
{
public:
    explicit Binary(int *counter) : m_counter(counter) { }

    std::uint32_t position() const { return static_cast<std::uint32_t>(*m_counter); }
    void seek(std::uint32_t position) { *m_counter = static_cast<int>(position); }
    void putc(std::uint8_t) { ++*m_counter; }
    void puts(const char *, std::uint32_t n) { *m_counter += static_cast<int>(n); }

private:
    int *m_counter;
};

// An open QIODevice, not owned. Position and seek failures, a byte that cannot be read
// before the device's end and every short write are failures.
template<>
class Binary<QIODevice, 1> : public BinaryState
{
public:
    explicit Binary(QIODevice *device) : m_device(device) { }

    QIODevice *device() const { return m_device; }

    std::uint32_t position();
    void seek(std::uint32_t position);
    std::uint64_t dataEnd();
    // n, or the bytes from the position to the end of the data when they are fewer: buffers
    // are sized by what is there, not by what a length claims.
    std::uint32_t available(std::uint32_t n);

    // Nothing at the device's end (level 1); a short read raises the level to 1 as well.
    std::int64_t read(char *destination, std::uint32_t n);
    // The next byte, consumed; 0 at the end, with level 1.
    std::uint8_t peekExtra();
    void skip(std::uint64_t n);
    void readBytes(std::vector<std::uint8_t> &bytes, std::uint32_t limit);

    void putc(std::uint8_t byte);
    void puts(const char *bytes, std::uint32_t n);

private:
    QIODevice *m_device;
};

} // namespace serialization
