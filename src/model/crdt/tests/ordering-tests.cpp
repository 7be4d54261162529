/*
 * Checks the functions that make and compare position strings, which are lowercase words ordered
 * like text. Tables pin the exact strings, because devices that compute a position for the same
 * place should agree on it, and loops check that generated strings lie strictly between their
 * bounds. The last test covers the padded comparison and the handling of text that is not a valid
 * position.
 */
#include "crdt/ordering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

Strings toStrings(const std::vector<QByteArray> &positions)
{
    Strings out;
    for (const QByteArray &p : positions)
        out.push_back(p.toStdString());
    return out;
}

// Both strings need the same length and last must not sort before first; otherwise the loop never
// meets last and the carry runs off the front.
Strings sequenceFrom(const std::string &first, const std::string &last)
{
    // The strings from first to last in steps of one letter at the end, z carrying over.
    Strings out;
    std::string s = first;
    for (;;) {
        out.push_back(s);
        if (s == last)
            return out;
        std::size_t i = s.size() - 1;
        // For example, "abcaz" becomes "abcaa" here and "abcba" after the step below.
        while (s[i] == 'z') {
            s[i] = 'a';
            --i;
        }
        ++s[i];
    }
}

TEST(PositionBetweenTest, Table)
{
    struct Row
    {
        const char *lower;
        const char *upper;
        std::uint64_t count;
        Strings expected;
    };
    Strings thirty = sequenceFrom("abcab", "abcaz");
    for (const char *s : {"abcba", "abcbb", "abcbc", "abcbd", "abcbe"})
        thirty.push_back(s);
    // Between "a" and "b" the results start at "ab", not "aa", since nothing would fit between "a"
    // and "aa" later. One more letter gives 25 strings from b to z, so 30 need two: "abcab" to
    // "abcaz" and five more. Bounds that are equal, reversed or empty give no strings.
    const std::vector<Row> rows = {
        {"a", "b", 1, {"ab"}},      {"a", "b", 3, {"ab", "ac", "ad"}},
        {"ba", "bc", 1, {"bb"}},    {"ba", "bc", 2, {"bab", "bac"}},
        {"abc", "abd", 30, thirty}, {"a", "ab", 1, {"aab"}},
        {"a", "ba", 1, {"aab"}},    {"m", "n", 2, {"mb", "mc"}},
        {"a", "aa", 1, {}},         {"b", "a", 1, {}},
        {"ab", "ab", 1, {}},        {"", "b", 1, {}},
        {"a", "", 1, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.lower) + " .. " + row.upper);
        const auto result = crdt::positionBetween(row.lower, row.upper, row.count);
        EXPECT_EQ(toStrings(result), row.expected);
        for (const QByteArray &p : result) {
            EXPECT_LT(QByteArray(row.lower), p);
            EXPECT_LT(p, QByteArray(row.upper));
        }
    }
}

TEST(PositionBetweenTest, ManyStringsStayBetweenTheirBounds)
{
    // Strings between these bounds begin with "bd". Two further letters give 676 endings, so 10000
    // strings need at least three, which give 17576.
    const auto result = crdt::positionBetween("bd", "be", 10000);
    ASSERT_EQ(result.size(), 10000u);
    for (std::size_t i = 0; i < result.size(); ++i) {
        ASSERT_LT(QByteArray("bd"), result[i]);
        ASSERT_LT(result[i], QByteArray("be"));
        if (i > 0) {
            ASSERT_LT(result[i - 1], result[i]);
        }
    }
}

TEST(PositionBetweenDeathTest, CountBeyondThe32BitRoom)
{
    // The cast comes before the shift because 1 << 40 does not fit an int. The process must stop
    // with a message naming the function.
    EXPECT_DEATH(crdt::positionBetween("a", "b", std::uint64_t(1) << 40), "positionBetween");
}

TEST(PositionAfterTest, Table)
{
    struct Row
    {
        const char *in;
        const char *out;
    };
    // A last z wraps and carries, so "mz" gives "na". With only z there is nothing to carry into,
    // and the string grows: "zz" gives "zzaa".
    const std::vector<Row> rows = {
        {"", "aa"},   {"a", "ba"},  {"z", "za"},   {"zz", "zzaa"}, {"ba", "bb"},
        {"mz", "na"}, {"nz", "oa"}, {"nn", "noa"}, {"yz", "za"},   {"zy", "zza"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(crdt::positionAfter(row.in).toStdString(), row.out) << row.in;
    EXPECT_EQ(toStrings(crdt::positionsAfter("a", 5)), (Strings {"ba", "bb", "bc", "bd", "be"}));
}

TEST(PositionSpreadTest, Table)
{
    struct Row
    {
        const char *in;
        const char *out;
    };
    // A spread string need not sort above its input: "znz" is below "zz".
    const std::vector<Row> rows = {{"a", "ona"}, {"ab", "onb"}, {"abcd", "nocd"}, {"zz", "znz"}};
    for (const Row &row : rows)
        EXPECT_EQ(crdt::positionSpread(row.in).toStdString(), row.out) << row.in;
    EXPECT_EQ(crdt::positionSpread(crdt::positionSpread("a")).toStdString(), "pnna");
}

TEST(PositionTextTest, NotBelowValidAndSanitized)
{
    struct Row
    {
        const char *x;
        const char *y;
        bool notBelow;
    };
    // Missing letters count as a: "ab" is not below "abaa", although plain text order puts it
    // first, but it is below "abab".
    const std::vector<Row> rows = {
        {"ab", "abaa", true}, {"ab", "abab", false}, {"b", "a", true},
        {"a", "b", false},    {"ab", "ab", true},    {"abc", "ab", true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(crdt::positionNotBelow(row.x, row.y), row.notBelow) << row.x << " " << row.y;

    EXPECT_TRUE(crdt::isValidPosition(""));
    EXPECT_TRUE(crdt::isValidPosition("abz"));
    EXPECT_FALSE(crdt::isValidPosition("aB"));
    EXPECT_EQ(crdt::sanitizePosition("Ab1c"), "bc");
    // With no letter left the result is "a" rather than an empty string, which positionBetween()
    // could not use as a bound.
    EXPECT_EQ(crdt::sanitizePosition("123"), "a");
}

} // namespace
