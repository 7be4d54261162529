#pragma once

// One run of a replicated sequence: consecutive ids of one author with the origins they were
// created between. Inside a run the element id + k has left origin id + k - 1 and the run's
// right origin, which is what lets runs be cut and joined without losing origins.

#include "crdt/id.h"
#include "crdt/logging.h"

#include "shared/log.h"

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace crdt {

// What a value check of ItemValueTraits reports.
enum class ValueCheck { Valid, Empty, TooLong };

// How a sequence treats its values. This primary template describes whole items: every
// live item is one element, live items are never joined or cut, and only tombstones grow
// into runs (the scene tree's item lists). A value type whose live items are runs of
// elements (text) specialises it, before any use of its sequence, with runs = true and the
// operations below (dropDeleted may be left out).
template<typename T>
struct ItemValueTraits
{
    static constexpr bool runs = false;

    // Elements of a live value.
    static std::uint64_t length(const T &) { return 1; }
    // Whether two values may stand in one run; asked for tombstones too.
    static bool joinable(const T &, const T &) { return true; }
    // Appends b to a (runs only).
    static void append(T &, const T &) { }
    // count elements from offset as a value of their own; nothing when the value cannot be
    // cut (runs only).
    static std::optional<T> part(const T &, std::uint32_t, std::uint32_t) { return {}; }
    // Keeps the first count elements (runs only).
    static void truncate(T &, std::uint32_t) { }
    // Extra validity of a live value.
    static ValueCheck check(const T &) { return ValueCheck::Valid; }
    // What a value that just became a tombstone still needs to hold (runs only).
    static void dropDeleted(T &) { }
};

// The bytes at the end of a stored record that the reader did not decode, written back by
// the writer. Absent for almost every item, so it costs one pointer; copies are deep.
class TrailingBytes
{
public:
    TrailingBytes() = default;
    TrailingBytes(std::vector<std::uint8_t> bytes)
        : m_bytes(std::make_unique<std::vector<std::uint8_t>>(std::move(bytes)))
    { }
    TrailingBytes(const TrailingBytes &other)
        : m_bytes(other.m_bytes ? std::make_unique<std::vector<std::uint8_t>>(*other.m_bytes)
                                : nullptr)
    { }
    TrailingBytes(TrailingBytes &&) noexcept = default;
    TrailingBytes &operator=(const TrailingBytes &other)
    {
        if (this != &other)
            *this = TrailingBytes(other);
        return *this;
    }
    TrailingBytes &operator=(TrailingBytes &&) noexcept = default;

    bool hasValue() const { return m_bytes != nullptr; }
    // Empty when absent.
    const std::vector<std::uint8_t> &bytes() const
    {
        static const std::vector<std::uint8_t> none;
        return m_bytes ? *m_bytes : none;
    }
    void reset() { m_bytes.reset(); }

    bool operator==(const TrailingBytes &other) const
    {
        return hasValue() == other.hasValue() && bytes() == other.bytes();
    }

private:
    std::unique_ptr<std::vector<std::uint8_t>> m_bytes;
};

template<typename T>
struct Item
{
    using Traits = ItemValueTraits<T>;

    // A run's length is a 32-bit count; a join that would reach this is refused.
    static constexpr std::uint64_t lengthLimit = std::uint64_t(1) << 32;

    Id id;
    Id left;
    Id right;
    // May share its tail padding with deletedLength: a text run's node then fits a smaller
    // allocation, and a page of text holds tens of thousands of them.
    [[no_unique_address]] T value {};
    // 0 for live content; otherwise the run is a tombstone of that many ids and its value no
    // longer counts.
    std::uint32_t deletedLength = 0;
    TrailingBytes trailingBytes {};

    bool isDeleted() const { return deletedLength != 0; }
    std::uint64_t length() const { return isDeleted() ? deletedLength : Traits::length(value); }
    Id lastId() const
    {
        const std::uint64_t n = length();
        return n <= 1 ? id : id + (n - 1);
    }
    bool contains(Id x) const
    {
        const std::uint64_t n = length();
        return x.author() == id.author() && x.counter() - id.counter() < (n == 0 ? 1 : n);
    }

    // Origins must be older than the item: a device that made it had already seen them.
    // Asked several times for every keystroke: what is wrong is told out of line.
    bool validate() const
    {
        const bool valid = id.counter() != 0 && (left.isNull() || left.counter() < id.counter())
            && (right.isNull() || right.counter() < id.counter())
            && (isDeleted() || Traits::check(value) == ValueCheck::Valid);
        return valid || reportInvalid();
    }
    // Logs why validate refuses the item; false.
    [[gnu::noinline, gnu::cold]] bool reportInvalid() const
    {
        if (id.counter() == 0) {
            LOG_WARNING(categoryItem, "Item: invalid id");
            return false;
        }
        if (!left.isNull() && left.counter() >= id.counter()) {
            LOG_WARNING(categoryItem, "Item: invalid origin left: {} id: {}", left, id);
            return false;
        }
        if (!right.isNull() && right.counter() >= id.counter()) {
            LOG_WARNING(categoryItem, "Item: invalid origin right: {} id: {}", right, id);
            return false;
        }
        if (!isDeleted()) {
            switch (Traits::check(value)) {
            case ValueCheck::Empty:
                LOG_WARNING(categoryItem, "Item: invalid length 0");
                return false;
            case ValueCheck::TooLong:
                LOG_WARNING(categoryItem, "Item: length exceed limit");
                return false;
            case ValueCheck::Valid:
                break;
            }
        }
        return false;
    }

    // Whether next continues this run: it was typed right behind this run's last element,
    // by the same author, with the next counter, in front of the same right neighbour.
    bool canConcat(const Item &next, bool ignoreDeleted) const;
    // Appends next when canConcat(next, false). Live whole items are never joined.
    bool concat(const Item &next);
    // Cuts the run in front of x: this item keeps the elements before x, the result holds
    // the rest (its left origin the last id kept here, its right origin this run's).
    std::optional<Item> split(Id x);
    // count elements from offset as a new run without trailing bytes.
    std::optional<Item> part(std::uint32_t offset, std::uint32_t count) const;

    // "Item(first-last,L=left,R=right,D=deletedLength)".
    std::string toString() const { return fmt::format("{}", *this); }
};

} // namespace crdt

template<typename T>
struct fmt::formatter<crdt::Item<T>> : fmt::formatter<fmt::string_view>
{
    auto format(const crdt::Item<T> &item, format_context &context) const
    {
        return fmt::format_to(context.out(), "Item({}-{},L={},R={},D={})", item.id, item.lastId(),
                              item.left, item.right, item.deletedLength);
    }
};

namespace crdt {

template<typename T>
bool Item<T>::canConcat(const Item &next, bool ignoreDeleted) const
{
    // Asked for every keystroke that joins the run typed into: the length is taken once.
    const std::uint64_t n = length();
    const Id last = n <= 1 ? id : id + (n - 1);
    if (last != next.left) {
        CRDT_DEBUG(categoryItem, "Right.left != Left");
        return false;
    }
    if (id.author() != next.id.author()) {
        CRDT_DEBUG(categoryItem, "Not the same author");
        return false;
    }
    if (last.counter() + 1 != next.id.counter()) {
        CRDT_DEBUG(categoryItem, "Not +1 sequence");
        return false;
    }
    if (next.right != right) {
        CRDT_DEBUG(categoryItem, "Not the same rightId");
        return false;
    }
    if (!validate() || !next.validate()) {
        CRDT_DEBUG(categoryItem, "Unable to concat invalid elements");
        return false;
    }
    if (const std::uint64_t total = n + next.length(); total >= lengthLimit) {
        CRDT_DEBUG(categoryItem, "Total length exceeds limit: {}", total);
        return false;
    }
    if (!ignoreDeleted && isDeleted() != next.isDeleted()) {
        CRDT_DEBUG(categoryItem, "isDeleted not same as Left: {}", isDeleted());
        return false;
    }
    CRDT_DEBUG(categoryItem, "Continuous: {} -> {}", *this, next);
    if (!Traits::joinable(value, next.value)) {
        CRDT_DEBUG(categoryItem, "Item value T not concatable");
        return false;
    }
    return true;
}

template<typename T>
bool Item<T>::concat(const Item &next)
{
    if (!canConcat(next, false))
        return false;
    CRDT_DEBUG(categoryItem, "Concat: {} + {}", *this, next);
    if (isDeleted()) {
        deletedLength += next.deletedLength;
        return true;
    }
    if constexpr (!Traits::runs) {
        return false;
    } else {
        Traits::append(value, next.value);
        CRDT_DEBUG(categoryItem, " = {}", *this);
        return true;
    }
}

template<typename T>
std::optional<Item<T>> Item<T>::split(Id x)
{
    if (x.author() != id.author() || x.counter() <= id.counter()
        || x.counter() > lastId().counter()) {
        LOG_WARNING(categoryItem, "{} not valid split for {}", x, *this);
        return {};
    }
    CRDT_DEBUG(categoryItem, "Split: {} @ {}", *this, x);
    const auto kept = static_cast<std::uint32_t>(x.counter() - id.counter());
    auto second = part(kept, static_cast<std::uint32_t>(length() - kept));
    if (!second)
        return {};
    if (isDeleted())
        deletedLength = kept;
    else
        Traits::truncate(value, kept);
    CRDT_DEBUG(categoryItem, "- into: {} & {}", *this, *second);
    return second;
}

template<typename T>
std::optional<Item<T>> Item<T>::part(std::uint32_t offset, std::uint32_t count) const
{
    CRDT_DEBUG(categoryItem, "Subpart {} [{},{}]", *this, offset, count);
    if (std::uint64_t(offset) + count > length()) {
        LOG_WARNING(categoryItem, "- outside item range: {}", *this);
        return {};
    }
    Item result;
    result.id = id + offset;
    // A part from the first element keeps the run's own left origin.
    result.left = offset == 0 ? left : result.id - 1;
    result.right = right;
    if (isDeleted()) {
        result.deletedLength = count;
        return result;
    }
    auto cut = Traits::part(value, offset, count);
    if (!cut)
        return {};
    result.value = std::move(*cut);
    return result;
}

} // namespace crdt
