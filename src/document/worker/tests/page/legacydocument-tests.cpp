/*
 * Converts legacy lines files, assembled value by value, into page files and loads those pages
 * again to see what arrived. LegacyFile builds the bytes, a test writes them to the legacy path of
 * a fresh library, and LegacyDocument does the conversion. The checks cover the files on disk as
 * much as the strokes: success with removeLegacyFiles set clears the old files away, while a
 * failed conversion, or current pages already in place, leaves the legacy file where it was.
 */
#include "worker/page/legacydocument.h"
#include "worker/page/pageio.h"

#include "page-test-support.h"

#include "testsupport/category-log.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using pagetest::LibraryFixture;

// A legacy lines file of point form 2, built value by value.
class LegacyFile
{
public:
    // Exactly 43 bytes are taken from the header, so a replacement must be padded to at least that
    // length.
    explicit LegacyFile(int pages,
                        const char *header = "Corvantine .lines file, version=2          ")
    {
        m_bytes.append(header, 43);
        putInt(pages);
    }
    // Counts are written as given and not compared with what follows, so a file can announce
    // eleven layers and contain none.
    LegacyFile &layers(int count) { return putInt(count); }
    LegacyFile &lines(int count) { return putInt(count); }
    // One line of points (x, y, speed, direction, width, pressure).
    LegacyFile &line(const std::vector<std::array<float, 6>> &points, int tool = 15)
    {
        // A line starts with 20 bytes: tool, a zero, the thickness as an 8-byte double and the
        // point count. Each point adds six floats, or 24 bytes, so a line of two points takes 68.
        putInt(tool);
        putInt(0);
        const double thickness = 1.0;
        m_bytes.append(reinterpret_cast<const char *>(&thickness), 8);
        putInt(static_cast<int>(points.size()));
        for (const auto &point : points)
            m_bytes.append(reinterpret_cast<const char *>(point.data()), 24);
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    LegacyFile &putInt(int value)
    {
        const qint32 stored = qToLittleEndian(static_cast<qint32>(value));
        m_bytes.append(reinterpret_cast<const char *>(&stored), 4);
        return *this;
    }
    QByteArray m_bytes;
};

// The first page has one layer with two lines, of two points and one point. The second has no
// layers, so the stroke counts to expect are 2 and 0.
LegacyFile twoPages()
{
    LegacyFile file(2);
    file.layers(1)
        .lines(2)
        .line({{1, 2, 2.5f, float(M_PI), 1.25f, 0.5f}, {3, 4, 0, 0, 1, 1}})
        .line({{5, 6, 0, 0, 1, 1}});
    file.layers(0);
    return file;
}

QString legacyPath(const LibraryFixture &library)
{
    return library.files.legacyLinesPath();
}

// Gives -1 when the page does not load or is not of version 5, which keeps a missing page apart
// from an empty one with 0 strokes. The page is locked for as long as its scene is in use.
int strokesOfPage(const LibraryFixture &library, const QString &pageId)
{
    Page page;
    page.lock();
    const auto result = PageIO::loadPage(page, {library.files, pageId}, {});
    const int count = result.status == PageIO::LoadPageStatus::Success && result.version == 5
        ? pagetest::strokeCount(page.scene())
        : -1;
    page.unlock();
    return count;
}

TEST(LegacyDocument, ConvertsEveryPageIntoPageFiles)
{
    LibraryFixture library;
    ASSERT_TRUE(qztest::writeFile(legacyPath(library), twoPages().bytes()));
    LegacyDocument document(library.files);
    document.removeLegacyFiles = true;
    ASSERT_TRUE(document.hasLegacyLines());
    ASSERT_TRUE(document.convertLegacyLines());
    // The new pages are named by their position in the legacy file, starting at 0.
    EXPECT_EQ(strokesOfPage(library, "0"), 2);
    EXPECT_EQ(strokesOfPage(library, "1"), 0);
    EXPECT_FALSE(QFile::exists(legacyPath(library)));
    EXPECT_FALSE(QFile::exists(library.files.documentFilePrefix() + ".tmp"));

    Page page;
    page.lock();
    ASSERT_EQ(PageIO::loadPage(page, {library.files, "0"}, {}).status,
              PageIO::LoadPageStatus::Success);
    const auto items
        = page.scene().tree().findNode(page.scene().layerIdAt(0))->items(SceneItem::Line);
    ASSERT_EQ(items.size(), 2);
    // Floats become small integers. Speed and width are multiplied by 4: 2.5 gives 10 and 1.25
    // gives 5. Direction maps a full turn to 255 and pressure maps 1.0 to 255, so half a turn and
    // 0.5 both come to 127.5, rounded to 128.
    const LinePoint point = static_cast<const SceneLineItem &>(*items.at(0)).line.points.at(0);
    EXPECT_EQ(int(point.speed), 10);
    EXPECT_EQ(int(point.dir), 128);
    EXPECT_EQ(int(point.width), 5);
    EXPECT_EQ(int(point.press), 128);
    page.unlock();
}

TEST(LegacyDocument, NothingToConvertWithoutALegacyFile)
{
    LibraryFixture library;
    // Having nothing to convert counts as success, and no document folder is made for it.
    EXPECT_TRUE(LegacyDocument(library.files).convertLegacyLines());
    EXPECT_FALSE(QFile::exists(library.files.documentPath()));
}

TEST(LegacyDocument, FallsBackToTheTemporaryCopy)
{
    LibraryFixture library;
    // Sixty bytes are more than the 43 of a header, so this copy is refused for its content and
    // not for being too short to hold one.
    ASSERT_TRUE(qztest::writeFile(legacyPath(library), QByteArray(60, 'x')));
    ASSERT_TRUE(qztest::writeFile(legacyPath(library) + ".tmp", twoPages().bytes()));
    ASSERT_TRUE(qztest::writeFile(legacyPath(library) + ".backup", QByteArray(60, 'y')));
    qztest::CategoryLogCapture log("qz.legacydocument", true);
    LegacyDocument document(library.files);
    document.removeLegacyFiles = true;
    ASSERT_TRUE(document.convertLegacyLines());
    EXPECT_TRUE(log.messages(QtDebugMsg).contains("Converted temp legacy line file"));
    EXPECT_EQ(strokesOfPage(library, "0"), 2);
    // The backup goes too, although nothing usable was in it.
    for (const char *suffix : {"", ".tmp", ".backup"})
        EXPECT_FALSE(QFile::exists(legacyPath(library) + suffix)) << suffix;
}

TEST(LegacyDocument, InvalidCountsFailAndLeaveTheWorkFolder)
{
    struct Row
    {
        const char *name;
        LegacyFile file;
    };
    std::vector<Row> rows;
    rows.push_back({"eleven layers", LegacyFile(1).layers(11)});
    rows.push_back({"too many lines", LegacyFile(1).layers(1).lines(131072)});
    {
        LegacyFile file(1);
        file.layers(1).lines(1);
        // These points are really written, so the file is complete and the count of 30001 is what
        // is refused.
        std::vector<std::array<float, 6>> points(30001, {0, 0, 0, 0, 1, 1});
        file.line(points);
        rows.push_back({"too many points", file});
    }
    for (const Row &row : rows) {
        LibraryFixture library;
        ASSERT_TRUE(qztest::writeFile(legacyPath(library), row.file.bytes()));
        EXPECT_FALSE(LegacyDocument(library.files).convertLegacyLines()) << row.name;
        // After a failure the work folder remains and so does the source, so no strokes are lost.
        EXPECT_TRUE(QFile::exists(library.files.documentFilePrefix() + ".tmp")) << row.name;
        EXPECT_TRUE(QFile::exists(legacyPath(library))) << row.name;
    }
}

TEST(LegacyDocument, EmptyLegacyFileGivesAnEmptyDocumentFolder)
{
    LibraryFixture library;
    // Just the header and a page count of 0, 47 bytes in all. Unlike a missing legacy file, this
    // one does create the document folder.
    ASSERT_TRUE(qztest::writeFile(legacyPath(library), LegacyFile(0).bytes()));
    ASSERT_TRUE(LegacyDocument(library.files).convertLegacyLines());
    EXPECT_TRUE(QFileInfo(library.files.documentPath()).isDir());
    EXPECT_TRUE(QDir(library.files.documentPath()).isEmpty());
}

// A legacy file that turns up again beside current pages never replaces them.
TEST(LegacyDocument, CurrentPagesAreNeverRemoved)
{
    LibraryFixture library;
    {
        pagetest::HeldPage held(library.files, library.pageId);
        pagetest::appendStrokes(held.page.scene(), 3);
        ASSERT_EQ(PageIO::storePage(nullptr, {&held.page, {library.files, library.pageId}, false}),
                  PageIO::StorePageResult::AllStored);
    }
    // Read before the conversion, so the comparison below covers the page byte for byte.
    const QByteArray current = qztest::readFile(library.pagePath());
    ASSERT_TRUE(qztest::writeFile(legacyPath(library), twoPages().bytes()));
    qztest::CategoryLogCapture log("qz.legacydocument");
    LegacyDocument document(library.files);
    document.removeLegacyFiles = true;
    EXPECT_TRUE(document.convertLegacyLines());
    EXPECT_EQ(qztest::readFile(library.pagePath()), current);
    // The file stays even though removeLegacyFiles is set, because its strokes were not taken
    // over; page 0 is not created beside the current one either.
    EXPECT_TRUE(QFile::exists(legacyPath(library)));
    EXPECT_FALSE(QFile::exists(library.files.pageLinesPath(QStringLiteral("0"))));
    EXPECT_EQ(log.messages(QtWarningMsg).filter("legacy lines are kept beside them").size(), 1);
}

} // namespace
