#pragma once

// Position strings: non-empty strings over a to z that keep the items of a list in order
// when compared as bytes. A new item gets a string between its neighbours, so nothing is
// ever renumbered. Trailing a letters add nothing: no string sorts between b and ba, so the
// generators never end a string on a room-less run of them.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace crdt {

// count increasing strings after lower, meant to sort before upper; none when lower or
// upper is empty, lower does not sort before upper, or upper is lower followed only by a
// letters. Where the bounds first differ by a letter that runs the wrong way (az and ba),
// the strings may reach upper.
std::vector<QByteArray> positionBetween(const QByteArray &lower, const QByteArray &upper,
                                        std::uint64_t count);
// The next string after s, one letter longer when its front is crowded (n to z).
QByteArray positionAfter(const QByteArray &s);
// count strings, each the positionAfter of the one before, starting from lower.
std::vector<QByteArray> positionsAfter(const QByteArray &lower, std::uint64_t count);
// A string well above s, so that devices appending at once start from different places.
QByteArray positionSpread(const QByteArray &s);
// True when y does not sort above x once the a letters of y beyond x's length are ignored.
bool positionNotBelow(const QByteArray &x, const QByteArray &y);
// Every character a to z; the empty string counts as valid.
bool isValidPosition(const QByteArray &s);
// s without its characters outside a to z; "a" when nothing is left.
QByteArray sanitizePosition(const QByteArray &s);

} // namespace crdt
