/*
 * Builds small page files in memory, writes them to a temporary directory and checks which version
 * number or exact error text the verifier returns. The helpers at the top assemble a file from its
 * header, little-endian counts, version 6 blocks and version 5 lines, so a table row can break one
 * thing at a time. Later tests call the parsing steps singly to fix where they leave the file
 * position, and cover files that are closed or absent.
 */
#include "entryfile/qzfile.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

namespace {

// The 43-byte header with the version field padded with blanks.
QByteArray header(const QByteArray &version)
{
    // The prefix takes 32 bytes and this field 11, which makes 43. A version text must not be
    // longer than 11 characters; "99999999999" fills the field exactly.
    QByteArray field = version;
    field.append(QByteArray(11 - version.size(), ' '));
    return "Corvantine .lines file, version=" + field;
}

QByteArray u32(quint32 value)
{
    // The lowest byte goes first whatever the host's byte order: 131072 (0x20000) becomes 00 00 02
    // 00.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// An 8-byte block header and its extra header and payload.
QByteArray block(quint32 payload, quint8 extra, qint64 missing = 0)
{
    // The extra header is not counted in the payload size, so block(3, 2) is 8 + 2 + 3 = 13 bytes.
    // A non-zero missing shortens the body while the header still claims the full size.
    QByteArray bytes
        = u32(payload) + QByteArray(1, static_cast<char>(extra)) + QByteArray("\x01\x06\x03", 3);
    bytes += QByteArray(qint64(payload) + extra - missing, 'x');
    return bytes;
}

// A version-5 line: its header, point count and points.
QByteArray line(quint32 points)
{
    // A line takes 24 bytes before its points and 24 for each point, so line(2) is 72 bytes long.
    return QByteArray(20, 'h') + u32(points) + QByteArray(24 * points, 'p');
}

class QzFileTest : public ::testing::Test
{
protected:
    pestd::expected<int, std::string> verify(const QByteArray &bytes)
    {
        return entry::file::verifyPageFile(m_dir.writeFile(QStringLiteral("page.qz"), bytes));
    }

    qztest::TempDir m_dir;
    FileSystem m_fs;
};

TEST_F(QzFileTest, VersionsAndStructure)
{
    const QByteArray v6 = header("6");
    const QByteArray v5 = header("5");
    // Offsets in the errors follow from the sizes. In the row one byte too long, the header and
    // block header end at 43 + 8 = 51 and the body needs 12 more, giving 63 in a file of 62.
    // Trailing bytes are reported at the position after reading them: 43 + 12 + 3 = 58. The limits
    // are tested from both sides: 30000 points pass and 30001 do not, while 131071 lines get past
    // the count check and fail only for want of data.
    const struct
    {
        const char *name;
        QByteArray bytes;
        int version;
        // Null means that the file must verify with the version given; otherwise the version is
        // not looked at.
        const char *error;
    } rows[] = {
        {"header alone", v6, 6, nullptr},
        {"blocks", v6 + block(10, 0) + block(0, 0) + block(3, 2), 6, nullptr},
        {"a few bytes after the last block", v6 + block(4, 0) + "abc", 0,
         "failed to read header at 58"},
        {"block one byte too long", v6 + block(10, 2, 1), 0,
         "Unable to seek from 51 to 63, fileSize:62"},
        {"no layers", v5 + u32(0), 5, nullptr},
        {"a byte after the layers", v5 + u32(0) + "z", 0, "Still data at end 48"},
        {"lines and points", v5 + u32(2) + u32(1) + line(3) + u32(2) + line(0) + line(30000), 5,
         nullptr},
        {"eleven layers", v5 + u32(11), 0, "Invalid number of layers:11"},
        {"layer count with the top bit", v5 + u32(0xFFFFFFFF), 0, "Invalid number of layers:-1"},
        {"too many lines", v5 + u32(1) + u32(131072), 0, "Invalid number of lines:131072"},
        {"most lines", v5 + u32(1) + u32(131071), 0, "Unable to seek from 51 to 71, fileSize:51"},
        {"too many points", v5 + u32(1) + u32(1) + QByteArray(20, 'h') + u32(30001), 0,
         "Invalid number of points:30001"},
        {"points cut short", v5 + u32(1) + u32(1) + line(2).chopped(1), 0,
         "Unable to skip over points"},
        {"no layer count", v5 + "ab", 0, "Unable to read layers"},
        {"no line count", v5 + u32(1), 0, "Unable to read num lines"},
        {"no point count", v5 + u32(1) + u32(1) + QByteArray(20, 'h'), 0,
         "Unable to read num points"},
        {"legacy version 3", header("3") + "anything", 3, nullptr},
        {"version 4", header("4"), 4, nullptr},
        {"version 7", header("7") + "x", 7, nullptr},
        {"blanks before the digit", header("  5") + u32(0), 5, nullptr},
        {"a letter after the digit", header("5a") + u32(0), 5, nullptr},
        {"blank version", header(""), 0, "unable to convert version to number"},
        {"version 0", header("0"), 0, "unable to convert version to number"},
        {"letter first", header("a5"), 0, "unable to convert version to number"},
        {"negative", header("-5"), 0, "unable to convert version to number"},
        {"huge", header("99999999999"), 0, "unable to convert version to number"},
        {"short file", QByteArray(20, 'C'), 0, "Read 20 header bytes from page.qz, expected 43"},
        {"other prefix", "Corvantine .lines file: version=6          ", 0,
         "Invalid header prefix in file page.qz"},
    };
    for (const auto &row : rows) {
        const auto result = verify(row.bytes);
        if (row.error) {
            // A failed assertion leaves the whole test, so later rows are not run; the row's name
            // tells where it stopped.
            ASSERT_TRUE(result.has_error()) << row.name;
            EXPECT_EQ(result.unwrap_error_as(), row.error) << row.name;
        } else {
            ASSERT_TRUE(result.has_value()) << row.name << ": " << result.unwrap_error_as();
            EXPECT_EQ(result.unwrap_as(), row.version) << row.name;
        }
    }
}

TEST_F(QzFileTest, ParsingLeavesTheFileBehindTheHeader)
{
    // The file is 43 + 8 + 1 = 52 bytes long, the size handed to skipV6Block() below.
    const QString path = m_dir.writeFile(QStringLiteral("p.qz"), header("6") + block(1, 0));
    File file(path);
    ASSERT_TRUE(file.open(File::Read));
    EXPECT_EQ(entry::file::parseVersion(file).unwrap_as(), 6);
    EXPECT_EQ(file.pos(), 43);
    // The first call moves from 43 to the end at 52 and reports a block. The second finds nothing
    // left and returns false as a value, not an error, which is how a caller can tell the regular
    // end from damage.
    EXPECT_TRUE(entry::file::skipV6Block(file, 52).unwrap_as());
    EXPECT_FALSE(entry::file::skipV6Block(file, 52).unwrap_as());
}

TEST_F(QzFileTest, FilesThatAreNotOpen)
{
    // The file exists on disk but was never opened, so this overload reports its state. The
    // overload taking a path opens the file itself and has its own message for failure.
    File closed(m_dir.writeFile(QStringLiteral("p.qz"), header("6")));
    EXPECT_EQ(entry::file::verifyPageFile(closed).unwrap_error_as(), "file is not open");
    EXPECT_EQ(
        entry::file::verifyPageFile(m_dir.filePath(QStringLiteral("none.qz"))).unwrap_error_as(),
        "Unable to open file");
}

} // namespace
