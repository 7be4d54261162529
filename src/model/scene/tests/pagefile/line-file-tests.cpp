/*
 * Checks how one stroke is saved to and loaded from a file through linefile::saveToFile and
 * linefile::loadFromFile. The expected bytes come from two places: a literal hex dump pins the
 * writer, while lineFileHeader and pointRecords build streams by hand so that single header fields
 * can be wrong. A file on disk is a 37-byte header followed by 24 bytes for each point. Loading is
 * all or nothing: a refused file must leave the caller's line as it was. The 30000-point limit is
 * enforced on both sides, by refusal when loading and by cutting when saving.
 */
#include "scene/items/line.h"

#include "pagefile/line-file.h"

#include "filesystem/file-system.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QDataStream>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace linefiletests {

// A stroke whose every field differs from the defaults.
Line sampleLine()
{
    Line line;
    line.setTool(Line::Calligraphy);
    line.color = Line::HighlighterBlue;
    line.argbCode = 0xff123456;
    line.setThicknessScale(1.1);
    line.startingLength = 42.5f;
    line.points
        = {LinePoint {1.5f, -2.25f, 3, 4, 64, 255}, LinePoint {1e6f, 7.0f, 65535, 1, 255, 0},
           LinePoint {-0.0f, 0.125f, 12345, 54321, 17, 128}};
    // The points were assigned directly to the field, so a rectangle cached earlier would not know
    // about them.
    line.invalidateBoundingRect();
    return line;
}

// The header of a stroke file up to and including the point count, as a hand-written
// stream would put it.
QByteArray lineFileHeader(const QByteArray &magic, qint32 version, qint8 recordSize, qint32 count)
{
    // The header takes 37 bytes: 12 for a four-letter magic (a 4-byte length and 8 bytes of
    // UTF-16), 4 for the version, 1 for the record size, then five 4-byte values. The arguments
    // are written unchecked, which lets the tests produce counts such as -1.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // QDataStream defaults to double precision and would then write each float as 8 bytes,
    // shifting everything after the thickness.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << QString::fromLatin1(magic) << version << recordSize << qint32(Line::Marker)
        << qint32(Line::Red) << 2.0f << 0.0f << count;
    return bytes;
}

// Streams count points through the LinePoint operator, 24 bytes each. Point i has x = i, so the x
// of the last loaded point tells how many were read: 29999 after 30000 points.
QByteArray pointRecords(int count)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // This is a separate stream from the header's, so the single precision has to be set again or
    // the point floats would double in size.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (int i = 0; i < count; ++i)
        out << LinePoint {float(i), float(-i), 4, 8, 0, 255};
    return bytes;
}

// Copies of the fields: the packed ones cannot be bound to the references gtest takes.
std::tuple<float, float, int, int, int, int> pointFields(const LinePoint &p)
{
    // The conversions make temporaries, so no reference to a packed member is formed. Speed,
    // width, direction and pressure are compared as the integers held in memory, not as the floats
    // in the file.
    return {float(p.x), float(p.y), int(p.speed), int(p.width), int(p.dir), int(p.press)};
}

// Names the starting length and thickness next to operator==, so the result does not depend on
// whether that operator covers them.
bool sameLine(const Line &a, const Line &b)
{
    return a == b && a.startingLength == b.startingLength
        && a.thicknessScale() == b.thicknessScale();
}

// gtest builds a new fixture for each test, so file names such as stroke.line can be reused
// between tests. Members are built in declaration order: fileSystem exists before dir and is
// destroyed after it.
class LineFile : public ::testing::Test
{
protected:
    FileSystem fileSystem;
    qztest::TempDir dir;
};

} // namespace linefiletests

using namespace linefiletests;

TEST_F(LineFile, LayoutByteForByte)
{
    Line line;
    line.setTool(Line::Fineliner);
    line.color = Line::Blue;
    line.setThicknessScale(2.0);
    line.startingLength = 0.5f;
    // The values are chosen to show the scaling from integers to floats: speed 6 / 4 = 1.5, width
    // 8 / 4 = 2.0, direction 255 / 255 of a full turn = 2π, and pressure 51 / 255 = 0.2.
    line.points = {LinePoint {1.0f, -2.0f, 6, 8, 255, 51}};
    const QString path = dir.filePath("stroke.line");
    ASSERT_TRUE(linefile::saveToFile(line, path));

    // Everything is big-endian, the QDataStream default. The magic is a QString, so it starts with
    // its length in bytes, 8, followed by four UTF-16 units. The record size byte says 14 although
    // the point takes 24 bytes in the stream; both are part of the format, and a file with another
    // record size is refused.
    const QByteArray expected = QByteArray::fromHex("00000008004c0049004e0045" // "LINE"
                                                    "00000001" // version
                                                    "0e" // point record size
                                                    "00000004" // Fineliner
                                                    "00000006" // Blue
                                                    "40000000" // thickness 2.0
                                                    "3f000000" // starting length 0.5
                                                    "00000001" // point count
                                                    "3f800000c0000000" // x, y
                                                    "3fc00000" // speed 1.5
                                                    "40000000" // width 2.0
                                                    "40c90fdb" // direction 2π
                                                    "3e4ccccd"); // pressure 0.2
    // Comparing the hex text makes a mismatch readable in the test output.
    EXPECT_EQ(qztest::readFile(path).toHex(), expected.toHex());
}

TEST_F(LineFile, RoundTripKeepsEveryPointFieldExactly)
{
    const Line saved = sampleLine();
    const QString path = dir.filePath("stroke.line");
    ASSERT_TRUE(linefile::saveToFile(saved, path));

    // The target is deliberately not fresh. It has its own point, its own ARGB value and a filled
    // rectangle cache, so the test sees which of these a load replaces and which it leaves.
    Line loaded;
    loaded.argbCode = 0xffabcdef;
    loaded.points = {LinePoint {500, 500, 0, 0, 0, 0}};
    loaded.boundingRect();
    ASSERT_TRUE(linefile::loadFromFile(loaded, path));

    EXPECT_EQ(loaded.tool(), Line::Calligraphy);
    EXPECT_EQ(loaded.color, Line::HighlighterBlue);
    // The file keeps the thickness as a float and no ARGB colour at all.
    EXPECT_EQ(loaded.thicknessScale(), double(1.1f));
    // The value set before the load survives, since the file has nothing to replace it with.
    EXPECT_EQ(loaded.argbCode, 0xffabcdefu);
    EXPECT_EQ(loaded.startingLength, 42.5f);
    ASSERT_EQ(loaded.points.size(), saved.points.size());
    for (qsizetype i = 0; i < saved.points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pointFields(loaded.points[i]), pointFields(saved.points[i]));
    }
    // The cache has to be checked before boundingRect() is called below, because that call would
    // fill it again.
    EXPECT_TRUE(loaded.cachedBoundingRect().isNull());
    EXPECT_EQ(loaded.boundingRect(), saved.boundingRect());
}

TEST_F(LineFile, TheLargestAcceptedFileHoldsThirtyThousandPoints)
{
    // Exactly at the limit, with all 30000 records present; 30001 complete records are refused in
    // the next test.
    const QString path
        = dir.writeFile("full.line", lineFileHeader("LINE", 1, 14, 30000) + pointRecords(30000));
    Line line;
    ASSERT_TRUE(linefile::loadFromFile(line, path));
    EXPECT_EQ(line.pointCount(), 30000);
    EXPECT_EQ(float(line.points.last().x), 29999.0f);

    // Loaded into the line that still holds 30000 points: a count of zero is valid and must empty
    // the line, not count as a failure.
    const QString empty = dir.writeFile("empty.line", lineFileHeader("LINE", 1, 14, 0));
    ASSERT_TRUE(linefile::loadFromFile(line, empty));
    EXPECT_EQ(line.pointCount(), 0);
    EXPECT_EQ(line.tool(), Line::Marker);
}

TEST_F(LineFile, RefusedFilesLeaveTheLineUnchanged)
{
    struct Row
    {
        const char *name;
        // A function rather than the bytes themselves, so that large contents, such as the 30001
        // records of the last row, are built only when their row runs.
        std::function<QByteArray()> contents;
        // A damaged point count is worth a warning; a file of another kind is not.
        bool warns;
    };
    // Each row spoils one thing. Cutting the header to 36 of its 37 bytes loses the last byte of
    // the count, so no count was read and no warning is due. The row with 30001 points has all its
    // data, so only the limit can refuse it.
    const std::vector<Row> rows = {
        {"empty file", [] { return QByteArray(); }, false},
        {"magic in another case", [] { return lineFileHeader("line", 1, 14, 1) + pointRecords(1); },
         false},
        {"longer magic", [] { return lineFileHeader("LINES", 1, 14, 1) + pointRecords(1); }, false},
        {"version 2", [] { return lineFileHeader("LINE", 2, 14, 1) + pointRecords(1); }, false},
        {"record size 13", [] { return lineFileHeader("LINE", 1, 13, 1) + pointRecords(1); },
         false},
        {"header cut short", [] { return lineFileHeader("LINE", 1, 14, 1).left(36); }, false},
        {"negative count", [] { return lineFileHeader("LINE", 1, 14, -1) + pointRecords(1); },
         true},
        {"count beyond the data", [] { return lineFileHeader("LINE", 1, 14, 3) + pointRecords(2); },
         true},
        {"last record cut short",
         [] { return lineFileHeader("LINE", 1, 14, 2) + pointRecords(2).chopped(1); }, true},
        {"count asking for gigabytes",
         [] { return lineFileHeader("LINE", 1, 14, 0x7fffffff) + pointRecords(4); }, true},
        {"more points than the limit",
         [] { return lineFileHeader("LINE", 1, 14, 30001) + pointRecords(30001); }, true},
    };
    const Line original = sampleLine();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.writeFile("refused.line", row.contents());
        Line line = original;
        // Opened anew for each row just before the load, so a warning from an earlier row cannot
        // satisfy this one.
        qztest::CategoryLogCapture log("qz.scene");
        EXPECT_FALSE(linefile::loadFromFile(line, path));
        EXPECT_TRUE(sameLine(line, original));
        EXPECT_EQ(line.tool(), original.tool());
        EXPECT_EQ(!log.records().empty(), row.warns);
    }

    Line line = original;
    EXPECT_FALSE(linefile::loadFromFile(line, dir.filePath("missing.line")));
    EXPECT_TRUE(sameLine(line, original));
}

TEST_F(LineFile, ALongerStrokeIsSavedWithItsFirstThirtyThousandPoints)
{
    Line line;
    line.setTool(Line::Pencil);
    // Five points over the limit. With x = i, the points that must be dropped are those with x
    // from 30000 to 30004.
    for (int i = 0; i < 30005; ++i)
        line.points.append(LinePoint {float(i), 0, 0, 4, 0, 0});
    const QString path = dir.filePath("long.line");
    {
        qztest::CategoryLogCapture log("qz.scene");
        ASSERT_TRUE(linefile::saveToFile(line, path));
        // Cutting the stroke still counts as a successful save, but it must be reported once, not
        // once per dropped point.
        EXPECT_EQ(log.records().size(), 1u);
    }
    Line loaded;
    // The load succeeds only if the written count was cut along with the points, because a count
    // of 30005 would be refused.
    ASSERT_TRUE(linefile::loadFromFile(loaded, path));
    EXPECT_EQ(loaded.pointCount(), 30000);
    EXPECT_EQ(float(loaded.points.last().x), 29999.0f);
}

TEST_F(LineFile, SavingIntoAMissingFolderFails)
{
    EXPECT_FALSE(linefile::saveToFile(sampleLine(), dir.filePath("missing/stroke.line")));
}
