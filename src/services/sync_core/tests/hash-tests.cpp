/*
 * Covers the 32-byte SHA-256 value from parsing and streaming to the digest contexts that compute
 * it. The known digests of no data and of abc are the fixed points that text, raw bytes and
 * contexts are held against. Malformed input comes back as a result with an exact message or as a
 * stream status. The test of context reuse depends on the order in which contexts are released.
 */
#include "sync_core/hash.h"

#include <QBuffer>
#include <QDataStream>
#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using qzsync::Hash;

constexpr const char *emptySha256
    = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char *abcSha256
    = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Hash, defaultAndEmptyDataAreTheDigestOfZeroBytes)
{
    // A default value is a real digest and not 32 zero bytes, so it cannot be told from the hash
    // of empty data.
    EXPECT_EQ(Hash().toString(), emptySha256);
    EXPECT_EQ(qzsync::hashData({}).toString(), emptySha256);
    EXPECT_EQ(qzsync::hashData("abc").toString(), abcSha256);
    EXPECT_EQ(fmt::format("{}", qzsync::hashData("abc")), abcSha256);
}

TEST(Hash, fromHexAcceptsEitherCaseInEveryEncodingAndPrintsLowerCase)
{
    const QString mixed
        = QStringLiteral("BA7816bf8f01CFEA414140de5dae2223b00361a396177a9cb410ff61f20015AD");
    const QByteArray latin1 = mixed.toLatin1();
    // The views own no text, so mixed and latin1 have to outlive the table. The digits are all
    // ASCII, which lets the same bytes serve as UTF-8.
    const std::vector<std::pair<const char *, QAnyStringView>> rows = {
        {"utf16", QStringView(mixed)},
        {"latin1", QLatin1StringView(latin1)},
        {"utf8", QUtf8StringView(latin1)},
        {"lower", QLatin1StringView(abcSha256)},
    };
    for (const auto &[name, text] : rows) {
        const auto hash = Hash::fromHex(text);
        ASSERT_TRUE(hash.has_value()) << name << ": " << hash.unwrap_error_as();
        EXPECT_EQ(hash.unwrap_as().toString(), abcSha256) << name;
    }
}

TEST(Hash, fromHexRefusesMalformedTextWithTheFirstFault)
{
    const std::string good = abcSha256;
    auto with = [&good](std::size_t position, const std::string &replacement) {
        std::string text = good;
        text.replace(position, 1, replacement);
        return text;
    };
    struct Row
    {
        const char *name;
        QString text;
        std::string error;
    };
    // A wrong length is reported with both sizes. Of several bad digits the leftmost is named:
    // with x at 10 and z at 30 the message is about x. U+0416 is given by its code point, while
    // U+00E9 is printed as the letter, two bytes in UTF-8.
    const std::vector<Row> rows = {
        {"63 digits", QString::fromStdString(good.substr(1)), "Expected size 64 but got 63"},
        {"65 digits", QString::fromStdString(good + "0"), "Expected size 64 but got 65"},
        {"empty", QString(), "Expected size 64 but got 0"},
        {"g at 10", QString::fromStdString(with(10, "g")), "Could not parse 'g' as hex digit"},
        {"two faults", QString::fromStdString(with(30, "z").replace(10, 1, "x")),
         "Could not parse 'x' as hex digit"},
        {"bad last digit", QString::fromStdString(with(63, " ")),
         "Could not parse ' ' as hex digit"},
        {"U+0416", QString::fromStdString(good).replace(10, 1, QChar(0x0416)),
         "Could not parse U+0416 as hex digit"},
        {"Latin-1 letter", QString::fromStdString(good).replace(0, 1, QChar(0xe9)),
         "Could not parse '\xc3\xa9' as hex digit"},
    };
    for (const auto &row : rows) {
        const auto hash = Hash::fromHex(row.text);
        ASSERT_FALSE(hash.has_value()) << row.name;
        EXPECT_EQ(hash.unwrap_error_as(), row.error) << row.name << ": " << row.text.toStdString();
    }
    // A byte above 0x7f in 8-bit text counts as a signed unit.
    std::string eightBit = good;
    // 0xe9 is -23 as a signed char, and widened to 16 bits that is FFE9, unlike the same letter in
    // the UTF-16 row above, which keeps the value E9.
    eightBit[4] = '\xe9';
    const auto hash = Hash::fromHex(QLatin1StringView(eightBit.data(), 64));
    ASSERT_FALSE(hash.has_value());
    EXPECT_EQ(hash.unwrap_error_as(), "Could not parse U+FFE9 as hex digit");
}

TEST(Hash, fromBytesTakesExactlyThirtyTwoBytes)
{
    const QByteArray raw = qzsync::hashData("abc").toByteArray();
    ASSERT_EQ(raw.size(), 32);
    EXPECT_EQ(Hash::fromBytes(raw).unwrap_as().toString(), abcSha256);
    EXPECT_EQ(Hash::fromBytes(raw.left(31)).unwrap_error_as(), "Expected size 32 but got 31");
    EXPECT_EQ(Hash::fromBytes(raw + "x").unwrap_error_as(), "Expected size 32 but got 33");
}

TEST(Hash, streamsAsAThirtyTwoByteArrayAndRefusesOtherLengths)
{
    const Hash hash = qzsync::hashData("abc");
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << hash;
    }
    // A hash has the same stream form as a QByteArray: a four-byte length, then the bytes. Data
    // written as a 32-byte array can therefore be read as a hash.
    QByteArray asArray;
    {
        QDataStream out(&asArray, QIODevice::WriteOnly);
        out << hash.toByteArray();
    }
    EXPECT_EQ(data, asArray);
    {
        QDataStream in(data);
        Hash read;
        in >> read;
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_EQ(read, hash);
    }
    {
        // The array is complete but one byte short of a hash, so the status is corrupt data and
        // not a short read, and the target holds the default value.
        QByteArray wrong;
        QDataStream out(&wrong, QIODevice::WriteOnly);
        out << QByteArray(31, 'a');
        QDataStream in(wrong);
        Hash read;
        in >> read;
        EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
        EXPECT_EQ(read, Hash());
    }
    {
        // Four of the 20 bytes are the length, which still promises 32; only 16 follow, so the
        // read runs past the end.
        QDataStream in(data.left(20));
        Hash read;
        in >> read;
        EXPECT_EQ(in.status(), QDataStream::ReadPastEnd);
    }
}

TEST(Hash, aReleasedContextIsReusedFromAFreshState)
{
    // Both contexts are held at once, so they must differ. Finalizing first puts its context in
    // the slot, second then finds the slot full, and third takes first's context back. Swapping
    // the two finalize calls would change which pointer third gets.
    qzsync::DigestContext first = qzsync::acquireDigestContext();
    qzsync::DigestContext second = qzsync::acquireDigestContext();
    ASSERT_NE(first.get(), second.get());
    // Leaves state behind that would spoil the digest of abc below if the context were not reset
    // before reuse.
    updateDigest(first, "something else entirely");
    const auto *reused = first.get();
    (void)qzsync::finalizeDigest(first);
    EXPECT_FALSE(first);
    // The slot is full: this one is freed.
    updateDigest(second, "abc");
    EXPECT_EQ(qzsync::finalizeDigest(second).toString(), abcSha256);

    qzsync::DigestContext third = qzsync::acquireDigestContext();
    EXPECT_EQ(third.get(), reused);
    updateDigest(third, "a");
    updateDigest(third, "bc");
    EXPECT_EQ(qzsync::finalizeDigest(third).toString(), abcSha256);
}

TEST(Hash, threadsHashingAtOnceEachGetTheirOwnContext)
{
    std::vector<std::thread> threads;
    // Counts mismatches from four threads at once, over 8000 digests in all, and is read only
    // after the joins.
    std::atomic<int> wrong {0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 2000; ++i)
                if (qzsync::hashData("abc").toString() != abcSha256)
                    ++wrong;
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
