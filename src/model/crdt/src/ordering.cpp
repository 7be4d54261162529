#include "crdt/ordering.h"

#include "pestd/assert.h"

#include <algorithm>
#include <limits>

namespace crdt {

namespace {

constexpr char fillLetter = 'a';
constexpr char carryLetter = 'z';

bool isPositionLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

// The last letter that is not z goes up by one and everything after it becomes fill; a
// string of z only (or an empty one) grows by fill instead.
QByteArray positionSuccessor(QByteArray s, char fill)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (s[i] != carryLetter) {
            s[i] = static_cast<char>(s[i] + 1);
            for (qsizetype k = i + 1; k < s.size(); ++k)
                s[k] = fill;
            return s;
        }
    }
    s.append(fill);
    return s;
}

// A string whose front half runs from n to z leaves little room above it; such strings grow
// by one letter so that the next ones have room again.
QByteArray growWhenCrowded(QByteArray t, char crowded, char grow)
{
    if (t.size() == 1) {
        t.append(grow);
        return t;
    }
    for (qsizetype i = 0;; ++i) {
        if (t[i] < crowded)
            return t;
        if (i == t.size() / 2) {
            t.append(grow);
            return t;
        }
    }
}

bool onlyFillAfter(const QByteArray &s, qsizetype from)
{
    return std::all_of(s.begin() + from, s.end(), [](char c) { return c == fillLetter; });
}

} // namespace

QByteArray positionAfter(const QByteArray &s)
{
    return growWhenCrowded(positionSuccessor(s, fillLetter), 'n', fillLetter);
}

std::vector<QByteArray> positionsAfter(const QByteArray &lower, std::uint64_t count)
{
    std::vector<QByteArray> out;
    out.reserve(count);
    QByteArray last = lower;
    for (std::uint64_t i = 0; i < count; ++i) {
        last = positionAfter(last);
        out.push_back(last);
    }
    return out;
}

std::vector<QByteArray> positionBetween(const QByteArray &lower, const QByteArray &upper,
                                        std::uint64_t count)
{
    // The room is a 32-bit product; asking for more strings than it can count is a mistake
    // of the caller, and would never leave the loop below.
    PESTD_ASSERT(count <= std::uint64_t(std::numeric_limits<std::int32_t>::max()),
                 "positionBetween: {} positions", count);
    if (lower.isEmpty() || upper.isEmpty() || !(lower < upper))
        return {};
    if (upper.startsWith(lower) && onlyFillAfter(upper, lower.size()))
        return {};

    const auto lowAt = [&lower](qsizetype j) { return j < lower.size() ? lower[j] : fillLetter; };
    const auto highAt = [&upper](qsizetype j) { return j < upper.size() ? upper[j] : carryLetter; };

    QByteArray prefix;
    qsizetype j = 0;
    while (j < upper.size() && lowAt(j) == upper[j]) {
        prefix.append(upper[j]);
        ++j;
    }
    char lo = lowAt(j);
    char hi = highAt(j);
    // An empty common prefix always goes one level deeper: between a and c comes ab.
    std::int32_t room = prefix.isEmpty() ? 0 : hi - lo;
    // A negative room reads as larger than any count and ends the loop.
    while (static_cast<std::uint64_t>(static_cast<std::int64_t>(room)) <= count) {
        prefix.append(lo);
        ++j;
        lo = lowAt(j);
        hi = highAt(j);
        room = static_cast<std::int32_t>(std::int64_t(room < 1 ? 1 : room) * (hi - lo));
    }
    prefix.append(lo);

    std::vector<QByteArray> out;
    out.reserve(count);
    QByteArray last = prefix;
    for (std::uint64_t i = 0; i < count; ++i) {
        last = positionSuccessor(last, fillLetter);
        out.push_back(last);
    }
    return out;
}

QByteArray positionSpread(const QByteArray &s)
{
    QByteArray r = s;
    if (r.size() == 1)
        r.append(fillLetter);
    const qsizetype half = r.size() / 2;
    QByteArray front = r.left(half);
    for (char &c : front)
        c = std::max(c, 'n');
    const QByteArray raised = growWhenCrowded(positionSuccessor(front, 'n'), 'r', 'n');
    return raised + r.mid(half);
}

bool positionNotBelow(const QByteArray &x, const QByteArray &y)
{
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return static_cast<unsigned char>(x[i]) > static_cast<unsigned char>(y[i]);
    }
    if (x.size() >= y.size())
        return true;
    return onlyFillAfter(y, x.size());
}

bool isValidPosition(const QByteArray &s)
{
    return std::all_of(s.begin(), s.end(), isPositionLetter);
}

QByteArray sanitizePosition(const QByteArray &s)
{
    QByteArray out;
    for (char c : s) {
        if (isPositionLetter(c))
            out.append(c);
    }
    return out.isEmpty() ? QByteArray(1, fillLetter) : out;
}

} // namespace crdt
