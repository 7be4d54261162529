/*
 * Checks the checksum helpers from the bare crc32c value up to whole replies and files. The
 * expected values come from generateXGoogHash() and QCryptographicHash, while the first test pins
 * the crc itself to a known constant. Failures are compared by their text, so a changed message
 * breaks these tests too.
 */
#include "crc32c.h"
#include "sync_core/checksum-helpers.h"

#include "reply-support.h"

#include "failing-file-system.h"
#include "filesystem/file.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

using http::Header;
using synctest::makeReply;

// Extending over "1234" and then "56789" must give the value of the whole, which is what lets a
// file be summed block by block. No bytes leave the start value 0, whose four zero bytes read
// "AAAAAA==" in base64.
TEST(Crc32c, matchesTheCastagnoliCheckValueInOneGoAndInParts)
{
    const QByteArray data("123456789");
    EXPECT_EQ(crc32c::Extend(0, data.constData(), 9), 0xe3069283u);
    EXPECT_EQ(crc32c::Extend(crc32c::Extend(0, data.constData(), 4), data.constData() + 4, 5),
              0xe3069283u);
    EXPECT_EQ(crc32c::Extend(0, data.constData(), 0), 0u);
    EXPECT_EQ(qzsync::crc32cToBase64(0), QByteArray("AAAAAA=="));
    EXPECT_EQ(qzsync::generateXGoogHash(QByteArray()), QByteArray("AAAAAA=="));
    // The round trip shows that both conversions agree on the byte order, not which order it is.
    EXPECT_EQ(qzsync::crc32cToNative(qzsync::crc32cToBase64(0xe3069283u)), 0xe3069283u);
}

TEST(Checksum, crc32cTextsThatAreNotFourBytesAreRefused)
{
    // The first two rows are valid base64 of the wrong length, the third has a character outside
    // the alphabet.
    const std::vector<std::pair<const char *, QByteArray>> rows = {
        {"3 bytes", QByteArray("abc").toBase64()},
        {"5 bytes", QByteArray("abcde").toBase64()},
        {"bad character", QByteArray("AAA*AA==")},
        {"empty", QByteArray()},
    };
    for (const auto &[name, text] : rows) {
        EXPECT_FALSE(qzsync::crc32cToNative(text)) << name;
        // A text that can't be read counts as no expected value, not as a mismatch.
        EXPECT_EQ(qzsync::verifyCrc32c(QByteArray("x"), text).unwrap_error_as(),
                  "no expected crc32 value provided")
            << name;
    }
}

TEST(Checksum, theReplyHeaderIsReadByItsCrc32cFirst)
{
    const QByteArray data("payload bytes");
    const QByteArray crc = qzsync::generateXGoogHash(data);
    const QByteArray md5 = QCryptographicHash::hash(data, QCryptographicHash::Md5).toBase64();
    struct Row
    {
        const char *name;
        QByteArray header;
        qzsync::ChecksumKind kind;
        QByteArray value;
        std::string result;
    };
    // The crc32c is chosen wherever it stands: "both" puts the md5 first. In "both, crc wrong" the
    // md5 would match, yet the check fails, so there is no falling back to it. In "later part
    // wins" the first crc32c is wrong, so success proves that the second one was used.
    const std::vector<Row> rows = {
        {"both", "md5=" + md5 + ",crc32c=" + crc, qzsync::ChecksumKind::Crc32c, crc, ""},
        {"both, crc wrong", "crc32c=AAAAAA==, md5=" + md5, qzsync::ChecksumKind::Crc32c,
         "AAAAAA==", "crc32c checksum mismatch"},
        {"upper-case md5", "  MD5=" + md5 + "  ", qzsync::ChecksumKind::Md5, md5, ""},
        {"md5 wrong", "md5=" + QByteArray(16, 'A').toBase64(), qzsync::ChecksumKind::Md5,
         QByteArray(16, 'A').toBase64(), "md5 checksum mismatch"},
        {"later part wins", "crc32c=AAAAAA==,crc32c=" + crc, qzsync::ChecksumKind::Crc32c, crc, ""},
        {"unknown parts", "sha1=abc, etag=1", qzsync::ChecksumKind::None, "",
         "No verification found"},
        {"absent", "", qzsync::ChecksumKind::None, "", "No verification found"},
    };
    for (const auto &row : rows) {
        http::ReplyHeaders headers;
        // The "absent" row sends no header at all, rather than an empty one.
        if (!row.header.isEmpty())
            headers[Header::xGoogHash] = row.header;
        const http::Reply reply = makeReply(200, headers);
        const auto checksum = qzsync::extractChecksumHeader(reply);
        EXPECT_EQ(checksum.kind, row.kind) << row.name;
        EXPECT_EQ(checksum.value, row.value) << row.name;
        const auto result = qzsync::verifyPayloadChecksum(data, reply);
        // An empty result stands for success. Otherwise only the start of the message is compared,
        // since a mismatch goes on with the values, which the hex test below covers.
        if (row.result.empty())
            EXPECT_TRUE(result.has_value()) << row.name << ": " << result.unwrap_error_as();
        else
            EXPECT_EQ(result.unwrap_error_as().substr(0, row.result.size()), row.result)
                << row.name;
    }
}

TEST(Checksum, aReplyWithoutChecksumIsLoggedWithItsUrl)
{
    // Has to exist before the call, or the message would go by uncaptured.
    qztest::CategoryLogCapture log("qz.synchronizer");
    (void)qzsync::extractChecksumHeader(makeReply(200));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0],
              QStringLiteral("No payload checksum found for url=/sync/v3/files/abc"));
}

TEST(Checksum, aMismatchNamesBothValuesInHexAndTheSize)
{
    const QByteArray data(1234, 'q');
    const std::uint32_t actual = crc32c::Extend(0, data.constData(), 1234);
    // The expected value 0x1f is printed without leading zeros, and the size is that of the data.
    EXPECT_EQ(qzsync::verifyCrc32c(data, qzsync::crc32cToBase64(0x1f)).unwrap_error_as(),
              fmt::format("crc32c checksum mismatch: actual={:#x} != expected=0x1f (1234 byte(s))",
                          actual));
}

class ChecksumFile : public ::testing::Test
{
protected:
    // 700 * 1024 + 4 = 716804 bytes: a reader working in blocks of a KiB or more ends on a partial
    // one, and losing the "tail" would change the sum.
    QByteArray contents = QByteArray(700 * 1024, 'z') + "tail";
    qztest::TempDir dir;
    // Initialized from dir and contents, so it has to be declared after both.
    QString path = dir.writeFile("blob", contents);
};

TEST_F(ChecksumFile, aFileIsCheckedWholeAndKeepsItsPosition)
{
    File file(path);
    ASSERT_TRUE(file.open(File::Read));
    // Starting at 100 shows two things: the sum still covers the bytes before it, and the position
    // is put back afterwards.
    ASSERT_TRUE(file.seek(100));
    const QByteArray crc = qzsync::generateXGoogHash(file);
    EXPECT_EQ(crc, qzsync::generateXGoogHash(contents));
    EXPECT_EQ(file.pos(), 100);
    EXPECT_TRUE(qzsync::verifyCrc32c(file, crc).has_value());
    EXPECT_EQ(file.pos(), 100);
    // The position has to come back after a mismatch as well.
    EXPECT_FALSE(qzsync::verifyCrc32c(file, qzsync::crc32cToBase64(1)).has_value());
    EXPECT_EQ(file.pos(), 100);
    const QByteArray md5 = QCryptographicHash::hash(contents, QCryptographicHash::Md5).toBase64();
    EXPECT_TRUE(qzsync::verifyMd5(file, md5).has_value());
    EXPECT_EQ(file.pos(), 100);
    // The crc32c text holds 4 bytes where an md5 has 16, so it can't match. The message for files
    // differs from the "md5 checksum mismatch" for bytes in memory.
    EXPECT_EQ(qzsync::verifyMd5(file, crc).unwrap_error_as(), "md5 checksum failed");
    EXPECT_EQ(file.pos(), 100);
}

TEST_F(ChecksumFile, aClosedOrUnreadableFileHasNoChecksum)
{
    // Never opened: the helpers report this instead of opening the file themselves.
    File closed(path);
    EXPECT_EQ(qzsync::verifyCrc32c(closed, "AAAAAA==").unwrap_error_as(),
              "Failed to calculate checksum");
    EXPECT_EQ(qzsync::verifyMd5(closed, "AAAAAA==").unwrap_error_as(),
              "Unable to open file for md5 verification");
    // Empty, and so distinct from the "AAAAAA==" that an empty payload gives.
    EXPECT_TRUE(qzsync::generateXGoogHash(closed).isEmpty());

    // A read that breaks off must not give the checksum of the bytes before it.
    fstest::FaultyFile broken(path, fstest::FileFaults {.readFails = true});
    // Opening succeeds, so the failures below come from reading.
    ASSERT_TRUE(broken.open(File::Read));
    EXPECT_FALSE(qzsync::checksumHelper(broken));
    EXPECT_TRUE(qzsync::generateXGoogHash(broken).isEmpty());
}

} // namespace
