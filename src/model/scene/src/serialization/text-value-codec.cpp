/*
 * Puts text items into a text sequence in an order it can take, and keeps bytes left over behind a
 * value.
 */
#include "scene/serialization/text-value-codec.h"

#include <algorithm>

namespace serialization {

void detail::logDeletedValueError(const crdt::TextItem &item)
{
    LOG_WARNING(crdt::categoryItem, "Error parsing deleted value of: {}", item);
}

void detail::keepTrailing(crdt::TrailingBytes &target, std::vector<std::uint8_t> bytes)
{
    // Without bytes the target keeps what it already holds.
    if (!bytes.empty())
        target = crdt::TrailingBytes(std::move(bytes));
}

void loadTextItems(crdt::TextSequence &sequence, std::vector<crdt::TextItem> items)
{
    const crdt::UuidIndexMap &authors = sequence.authors();
    const auto idLess = [&authors](const crdt::TextItem &a, const crdt::TextItem &b) {
        return crdt::idLess(a.id, b.id, authors);
    };
    if (!sequence.empty()) {
        // Integration needs each item's origins in place first, which id order gives.
        std::sort(items.begin(), items.end(), idLess);
        for (const crdt::TextItem &item : items)
            sequence.integrateWithHint(item);
        return;
    }
    // An empty sequence integrates the items one by one only if they are already in id order; a
    // list in another order is appended as it stands, which leaves its order untouched.
    if (std::is_sorted(items.begin(), items.end(), idLess)) {
        for (const crdt::TextItem &item : items)
            sequence.integrateWithHint(item);
        return;
    }
    for (crdt::TextItem &item : items)
        sequence.append(std::move(item));
}

} // namespace serialization
