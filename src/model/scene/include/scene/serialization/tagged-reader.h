#pragma once

// The tagged reader: one field getter per value kind over a memory or device source. A
// getter only looks at the next field: a different index there means the field is absent
// (the position goes back to the tag), so a codec asks for its fields in ascending order and
// a field it does not know hides every later one. Every getter takes the limit of the
// contents holding its field, 0 meaning none.
//
// A malformed record fails: the message goes into the error text at level 3 and
// std::runtime_error carrying the whole text leaves the reader. The owner of a read turns it
// into a failed result with serialization::guarded(). The end of the data is not an error:
// missing bytes read as 0 and every further field is absent.
//
// Counts and lengths in the data are never trusted beyond the bytes that are there: a list,
// map or string that claims more than remains fails before anything is allocated.

#include "scene/serialization/tagged-binary.h"
#include "scene/serialization/tagged-conversions.h"
#include "scene/serialization/tagged-encoding.h"

#include "crdt/id.h"

#include "pestd/expected.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace serialization {

template<typename Source>
class Reader : public Source
{
public:
    using Source::Source;

    // Fewest bytes a list element (tag and length) and a map entry (its key) take.
    static constexpr std::uint64_t minListElementSize = 5;
    static constexpr std::uint64_t minMapEntrySize = 2;

    Conversions &conversions() { return m_conversions; }
    const Conversions &conversions() const { return m_conversions; }

    // Primitives. At the end of the data they give what was gathered (0 when nothing).
    std::uint16_t getVarUInt16();
    std::uint64_t getVarUInt64();
    // min(n, 4) bytes, least significant first.
    std::uint32_t getFixed(std::uint16_t n);
    // 8 raw bytes, then the overflow check against limit.
    void getFixed64(double &target, std::uint32_t limit);
    void getFixed64(std::uint64_t &target, std::uint32_t limit);
    // An id without tag: map keys, and the body of an id field.
    void readId(crdt::Id &target, std::uint32_t limit);
    // A raw string: byte count, encoding byte, bytes. The limit only bounds the byte count.
    void getString(QString &target, std::uint32_t limit = 0);

    Reader &getField(std::uint8_t index, bool &target, std::uint32_t limit)
    {
        return getFixedField(index, target, limit);
    }
    Reader &getField(std::uint8_t index, std::uint8_t &target, std::uint32_t limit)
    {
        return getFixedField(index, target, limit);
    }
    Reader &getField(std::uint8_t index, std::uint32_t &target, std::uint32_t limit)
    {
        return getFixedField(index, target, limit);
    }
    Reader &getField(std::uint8_t index, std::int32_t &target, std::uint32_t limit)
    {
        return getFixedField(index, target, limit);
    }
    Reader &getField(std::uint8_t index, float &target, std::uint32_t limit)
    {
        return getFixedField(index, target, limit);
    }
    Reader &getField(std::uint8_t index, double &target, std::uint32_t limit);
    Reader &getField(std::uint8_t index, crdt::Id &target, std::uint32_t limit);
    // A sub-block of exactly x and y as f64.
    Reader &getField(std::uint8_t index, QPointF &target, std::uint32_t limit);
    // A sub-block holding a raw string.
    Reader &getField(std::uint8_t index, QString &target, std::uint32_t limit);

    // Enumerations of 8 or 32 bits.
    template<typename E>
    requires std::is_enum_v<E> Reader &getField(std::uint8_t index, E &target, std::uint32_t limit)
    {
        return getEnumField(*this, index, target, limit);
    }

    // A value with fields of its own, read in place.
    template<Coded T>
    Reader &getField(std::uint8_t index, T &target, std::uint32_t limit)
    {
        getSubBlock(index, limit, [&](std::uint32_t end) { Codec<T>::read(*this, target, end); });
        return *this;
    }

    // Lists: every element is read into a fresh value and appended.
    template<Coded T>
    Reader &getField(std::uint8_t index, std::vector<T> &target, std::uint32_t limit)
    {
        getSubBlock(index, limit, [&](std::uint32_t end) { readElements(target, end); });
        return *this;
    }
    template<Coded T>
    Reader &getField(std::uint8_t index, QList<T> &target, std::uint32_t limit)
    {
        getSubBlock(index, limit, [&](std::uint32_t end) { readElements(target, end); });
        return *this;
    }

    // Maps keyed by ids: the first entry for a key wins.
    template<Coded V>
    Reader &getField(std::uint8_t index, std::unordered_map<crdt::Id, V> &target,
                     std::uint32_t limit)
    {
        getSubBlock(index, limit, [&](std::uint32_t end) {
            readMap(end, [&](crdt::Id key, std::uint32_t entryLimit) {
                V value {};
                Codec<V>::read(*this, value, entryLimit);
                checkOverflow(entryLimit);
                target.try_emplace(key, std::move(value));
            });
        });
        return *this;
    }

    // A sub-block field with contents of the caller's own form: contents(end) reads them.
    // True when the field was there.
    template<typename F>
    bool getSubBlock(std::uint8_t index, std::uint32_t limit, F &&contents)
    {
        if (!findField(index, subBlockTypeCode, limit))
            return false;
        const std::uint32_t size = getFixed(4);
        // A stored length of 0 is never written; its contents are taken as empty rather than
        // read on with the enclosing limit.
        const std::uint32_t end = contentsEnd(size, limit);
        contents(end);
        checkOverflow(end);
        return true;
    }

    // The contents of a list: count, then elements of tag code 12, a length and the
    // element's bytes; element(end) reads one.
    template<typename F>
    void readList(std::uint32_t limit, F &&element);
    // The contents of a map: count, then per entry the key id and the value's fields;
    // entry(key, limit) reads one and keeps or drops it.
    template<typename F>
    void readMap(std::uint32_t limit, F &&entry);

    // Fails when the position has passed end (0: no end).
    void checkOverflow(std::uint32_t end)
    {
        if (end == 0)
            return;
        const std::uint32_t at = this->position();
        if (at > end) [[unlikely]]
            this->fail(fmt::format("Read caused an overflow. Expected to stop at position {} but "
                                   "real position is {}",
                                   end, at));
    }

    // The bytes between the position and the limit, or the end of the data when that comes
    // first (or there is no limit).
    std::uint64_t remaining(std::uint32_t limit)
    {
        std::uint64_t end = this->dataEnd();
        if (limit != 0)
            end = std::min<std::uint64_t>(end, limit);
        const std::uint32_t at = this->position();
        return end > at ? end - at : 0;
    }

    // Fails when count items of at least minSize bytes each cannot fit in what remains.
    void checkCount(const char *what, std::uint64_t count, std::uint64_t minSize,
                    std::uint32_t limit)
    {
        const std::uint64_t left = remaining(limit);
        if (count > left / minSize) [[unlikely]]
            this->fail(fmt::format("{} count {} at position {} exceeds the {} bytes that remain",
                                   what, count, this->position(), left));
    }

private:
    // The field's tag when it is next, with the code checked; false when it is absent.
    bool findField(std::uint8_t index, std::uint8_t typeCode, std::uint32_t limit);
    // Where contents of size bytes starting here end, checked against the limit.
    std::uint32_t contentsEnd(std::uint64_t size, std::uint32_t limit);
    // Fields of 1 byte (bool, 8-bit integers) or 4 bytes (32-bit integers, f32).
    template<typename T>
    Reader &getFixedField(std::uint8_t index, T &target, std::uint32_t limit)
    {
        constexpr std::uint8_t code = sizeof(T) == 1 ? byteTypeCode : fixed32TypeCode;
        if (!findField(index, code, limit))
            return *this;
        const std::uint32_t end = contentsEnd(sizeof(T), limit);
        const std::uint32_t value = getFixed(sizeof(T));
        checkOverflow(end);
        if constexpr (std::is_same_v<T, bool>) {
            target = value != 0;
        } else {
            using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t, std::uint32_t>;
            target = std::bit_cast<T>(static_cast<Bits>(value));
        }
        return *this;
    }

    template<typename List>
    void readElements(List &target, std::uint32_t limit)
    {
        readList(limit, [&](std::uint32_t end) {
            typename List::value_type element {};
            Codec<typename List::value_type>::read(*this, element, end);
            target.push_back(std::move(element));
        });
    }

    Conversions m_conversions;
    // String bytes of a device come through here; allocated with the first string.
    std::unique_ptr<char[]> m_scratch;
};

template<typename R>
class Buffer;

// A memory reader owning its payload buffer, refilled for every block of a file.
template<>
class Buffer<Reader<Binary<char, 1>>> : public Reader<Binary<char, 1>>
{
public:
    // A zeroed buffer of that many bytes, made by the first prepare: a reader whose
    // payloads are all lent never needs it, and zeroing the megabyte a page load asks for
    // cost 3 % of reading a page held in memory. std::bad_alloc when it cannot be had.
    explicit Buffer(std::uint32_t capacity) : m_capacity(capacity) { setData(nullptr, 0); }

    // Room for a payload of n bytes at position 0; the payload goes where this points. The
    // readable size is n, so nothing of an earlier, longer payload shows behind it.
    char *prepare(std::uint32_t n)
    {
        if (m_capacity < n) {
            m_buffer.reset();
            m_capacity = n;
            clearOverflow();
        }
        if (!m_buffer)
            m_buffer = std::make_unique<char[]>(m_capacity);
        setData(m_buffer.get(), n);
        seek(0);
        return m_buffer.get();
    }
    // Reads a payload of n bytes where it already lies in memory, instead of copying it in;
    // the bytes must stay in place until the next prepare or lend. Nothing writes through
    // them.
    void lend(const char *bytes, std::uint32_t n)
    {
        setData(const_cast<char *>(bytes), n);
        seek(0);
    }
    std::uint32_t bufferCapacity() const { return m_capacity; }

private:
    std::unique_ptr<char[]> m_buffer;
    std::uint32_t m_capacity;
};

using MemoryReader = Reader<Binary<char, 1>>;
using DeviceReader = Reader<Binary<QIODevice, 1>>;
using BufferReader = Buffer<Reader<Binary<char, 1>>>;

// Runs body, turning a failure raised inside a reader or writer into its text.
template<typename F>
pestd::expected<void, std::string> guarded(F &&body)
{
    try {
        body();
    } catch (const std::exception &error) {
        return pestd::make_unexpected(std::string(error.what()));
    }
    return {};
}

// ---------------------------------------------------------------------------------------

template<typename Source>
std::uint16_t Reader<Source>::getVarUInt16()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t byte = this->peekExtra();
        value |= std::uint32_t(byte & 0x7f) << (7 * i);
        if ((byte & 0x80) == 0)
            break;
    }
    return static_cast<std::uint16_t>(value);
}

template<typename Source>
std::uint64_t Reader<Source>::getVarUInt64()
{
    std::uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t byte = this->peekExtra();
        value |= std::uint64_t(byte & 0x7f) << (7 * i);
        if ((byte & 0x80) == 0)
            break;
    }
    return value;
}

template<typename Source>
std::uint32_t Reader<Source>::getFixed(std::uint16_t n)
{
    const int count = std::min<int>(n, 4);
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= std::uint32_t(this->peekExtra()) << (8 * i);
    return value;
}

template<typename Source>
void Reader<Source>::getFixed64(std::uint64_t &target, std::uint32_t limit)
{
    const std::uint64_t low = getFixed(4);
    const std::uint64_t high = getFixed(4);
    target = low | (high << 32);
    checkOverflow(limit);
}

template<typename Source>
void Reader<Source>::getFixed64(double &target, std::uint32_t limit)
{
    std::uint64_t bits = 0;
    getFixed64(bits, limit);
    target = std::bit_cast<double>(bits);
}

template<typename Source>
void Reader<Source>::readId(crdt::Id &target, std::uint32_t limit)
{
    const std::uint16_t author = getVarUInt16();
    const std::uint64_t counter = getVarUInt64();
    target = counter > crdt::Id::maxCounter ? crdt::Id()
                                            : m_conversions.convert(crdt::Id(author, counter));
    checkOverflow(limit);
}

template<typename Source>
void Reader<Source>::getString(QString &target, std::uint32_t limit)
{
    const std::uint64_t n = getVarUInt64();
    const std::uint8_t encoding = this->peekExtra();
    if (encoding != 1) {
        const std::uint64_t skipped = encoding == 0 ? 0
            : n > std::numeric_limits<std::uint64_t>::max() / encoding
            ? std::numeric_limits<std::uint64_t>::max()
            : n * encoding;
        this->note(fmt::format("Utf type {} is not handled. Skip {} bytes.", encoding, skipped));
        if (encoding != 0 && n > remaining(limit) / encoding)
            this->fail(fmt::format("String length {} at position {} exceeds the {} bytes that "
                                   "remain",
                                   skipped, this->position(), remaining(limit)));
        this->skip(skipped);
        return;
    }
    const std::uint64_t left = remaining(limit);
    if (n > left)
        this->fail(fmt::format("String length {} at position {} exceeds the {} bytes that remain",
                               n, this->position(), left));
    const auto size = static_cast<std::uint32_t>(n);
    target.clear();
    if (size == 0)
        return;
    if constexpr (std::is_same_v<Source, Binary<char, 1>>) {
        // The bytes are all in memory: decode them where they are.
        target = QString::fromUtf8(this->data() + this->position(), static_cast<qsizetype>(size));
        this->seek(this->position() + size);
    } else {
        constexpr std::uint32_t scratchSize = 8192;
        if (!m_scratch)
            m_scratch = std::make_unique<char[]>(scratchSize);
        // Gathered whole before decoding, so that a character cut by a piece boundary is
        // decoded once.
        QByteArray bytes;
        bytes.reserve(static_cast<qsizetype>(size));
        std::uint32_t done = 0;
        while (done < size) {
            const std::uint32_t piece = std::min(scratchSize, size - done);
            const std::int64_t got = this->read(m_scratch.get(), piece);
            if (got <= 0)
                break;
            bytes.append(m_scratch.get(), static_cast<qsizetype>(got));
            done += static_cast<std::uint32_t>(got);
        }
        target = QString::fromUtf8(bytes);
    }
}

template<typename Source>
bool Reader<Source>::findField(std::uint8_t index, std::uint8_t typeCode, std::uint32_t limit)
{
    if (index == 0)
        return false;
    const std::uint32_t start = this->position();
    if (limit != 0 && start >= limit)
        return false;
    const std::uint16_t tag = getVarUInt16();
    if (tagIndex(tag) != index) {
        this->seek(start);
        return false;
    }
    if (tagType(tag) != typeCode) [[unlikely]]
        this->fail(fmt::format("Serialization type ({}) does not match actual type ({}) at "
                               "position {}",
                               tagType(tag), typeCode, this->position()));
    return true;
}

template<typename Source>
std::uint32_t Reader<Source>::contentsEnd(std::uint64_t size, std::uint32_t limit)
{
    const std::uint32_t at = this->position();
    const std::uint64_t end = at + size;
    if ((limit != 0 && end > limit) || end > std::numeric_limits<std::uint32_t>::max()) [[unlikely]]
        this->fail(fmt::format("Extracting length ({}) at position ({}) exceeds the limit ({})",
                               size, at, limit));
    return static_cast<std::uint32_t>(end);
}

template<typename Source>
Reader<Source> &Reader<Source>::getField(std::uint8_t index, double &target, std::uint32_t limit)
{
    if (!findField(index, fixed64TypeCode, limit))
        return *this;
    const std::uint32_t end = contentsEnd(8, limit);
    getFixed64(target, end);
    return *this;
}

template<typename Source>
Reader<Source> &Reader<Source>::getField(std::uint8_t index, crdt::Id &target, std::uint32_t limit)
{
    if (findField(index, idTypeCode, limit))
        readId(target, limit);
    return *this;
}

template<typename Source>
Reader<Source> &Reader<Source>::getField(std::uint8_t index, QPointF &target, std::uint32_t limit)
{
    getSubBlock(index, limit, [&](std::uint32_t end) {
        double x = 0;
        double y = 0;
        getFixed64(x, end);
        getFixed64(y, end);
        target = QPointF(x, y);
    });
    return *this;
}

template<typename Source>
Reader<Source> &Reader<Source>::getField(std::uint8_t index, QString &target, std::uint32_t limit)
{
    getSubBlock(index, limit, [&](std::uint32_t end) { getString(target, end); });
    return *this;
}

template<typename Source>
template<typename F>
void Reader<Source>::readList(std::uint32_t limit, F &&element)
{
    const auto count = static_cast<std::uint32_t>(getVarUInt64());
    checkCount("List", count, minListElementSize, limit);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t tag = getVarUInt16();
        if (tagType(tag) != subBlockTypeCode) [[unlikely]]
            this->fail({});
        const std::uint32_t length = getFixed(4);
        const std::uint32_t at = this->position();
        const std::uint64_t end = std::uint64_t(at) + length;
        if ((limit != 0 && end > limit) || end > std::numeric_limits<std::uint32_t>::max())
            [[unlikely]]
            this->fail(fmt::format("Reading length {} from position {} will go over expected "
                                   "stop at position {}",
                                   length, at, limit));
        element(static_cast<std::uint32_t>(end));
        checkOverflow(static_cast<std::uint32_t>(end));
    }
    checkOverflow(limit);
}

template<typename Source>
template<typename F>
void Reader<Source>::readMap(std::uint32_t limit, F &&entry)
{
    const std::uint64_t count = getVarUInt64();
    checkCount("Map", count, minMapEntrySize, limit);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Entries have no length of their own, so one that is not there would read as a
        // key of zeros: the rest of the count must still fit.
        checkCount("Map", count - i, minMapEntrySize, limit);
        crdt::Id key;
        readId(key, limit);
        entry(key, limit);
        checkOverflow(limit);
    }
    checkOverflow(limit);
}

} // namespace serialization
