/*
 * Writes scenes to lines files and reads them back, to fix which versions are accepted, how
 * version 5 lays out its bytes and where its limits lie. Tests reach the code through writeTo and
 * readFrom, which open the file and pass a SceneFileVersion along. That record works in both
 * directions: the reader takes its minimum version from it, and reader and writer leave in it the
 * version they dealt with. Limits are tested by a round trip, so that a file the writer produces
 * is one the reader takes.
 */
#include "worker/page/linesfile.h"

#include "page-test-support.h"

#include "scene/pagefile/legacypage.h"
#include "scene/pagefile/pagefile-header.h"

#include "filesystem/file-system.h"

#include "testsupport/category-log.h"

#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

namespace {

using pagetest::HeldPage;
using pagetest::LibraryFixture;

// The file object is destroyed on return, so a test can read the path straight afterwards. The
// result tells whether the scene was written; an open that fails is reported here.
LinesWriteResult writeTo(const QString &path, const Scene &scene, int version,
                         SceneFileVersion &record)
{
    const std::unique_ptr<File> file = FileSystem::instance().openFile(path);
    EXPECT_TRUE(file->open(File::Write));
    return writeSceneFile(record, *file, scene, version);
}

SceneFile::ReadResult readFrom(const QString &path, Scene &scene, SceneFileVersion &record)
{
    const std::unique_ptr<File> file = FileSystem::instance().openFile(path);
    EXPECT_TRUE(file->open(File::Read));
    return readSceneFile(record, *file, scene);
}

// The minimum goes into the record before reading and the version is what it holds afterwards. It
// is -1 when no header was recognised, while versionError marks a good header whose version is not
// accepted.
struct HeaderRow
{
    const char *name;
    QByteArray bytes;
    int minimum;
    bool success;
    bool versionError;
    int version;
};

TEST(LinesFile, HeaderDecidesWhatIsRead)
{
    // Four zero bytes are a layer count of 0, the shortest complete body, so the version 4 rows
    // differ in the minimum alone: 5 refuses the file and 3 accepts it.
    const QByteArray v5Body(4, '\0');
    const std::vector<HeaderRow> rows = {
        {"wrong phrase", QByteArray("Something else entirely, version=6          "), 3, false,
         false, -1},
        {"short file", QByteArray("Corvantine .lines"), 3, false, false, -1},
        {"version 2", scenefile::versionHeader(2), 3, false, true, 2},
        {"version 7", scenefile::versionHeader(7), 3, false, true, 7},
        {"version 4 below minimum 5", scenefile::versionHeader(4) + v5Body, 5, false, true, 4},
        {"version 4 with minimum 3", scenefile::versionHeader(4) + v5Body, 3, true, false, 4},
    };
    LibraryFixture library;
    for (const HeaderRow &row : rows) {
        const QString path = library.dir.writeFile("page.qz", row.bytes);
        Scene scene {scene::makeSceneHelpers};
        SceneFileVersion record;
        // Has to be set before the read, which compares the header's version with it.
        record.minimumVersion = row.minimum;
        const SceneFile::ReadResult result = readFrom(path, scene, record);
        EXPECT_EQ(result.success != 0, row.success) << row.name;
        EXPECT_EQ(result.versionError != 0, row.versionError) << row.name;
        EXPECT_EQ(record.version, row.version) << row.name;
    }
}

TEST(LinesFile, RequestedVersionChoosesTheWriter)
{
    LibraryFixture library;
    HeldPage held(library.files, library.pageId);
    const QString path = library.dir.filePath("out.qz");
    // Version 4 can be read but not written. A request for 7, which no writer here serves, falls
    // back to version 5 and still counts as written. The last number means nothing in the failing
    // row.
    for (const auto &[requested, result, written] :
         std::vector<std::tuple<int, LinesWriteResult, int>> {{4, LinesWriteResult::Failed, 5},
                                                              {5, LinesWriteResult::Written, 5},
                                                              {6, LinesWriteResult::Written, 6},
                                                              {7, LinesWriteResult::Written, 5}}) {
        SceneFileVersion record;
        // Starts at a value no writer stores, so a match below shows that the call filled it in.
        record.version = 0;
        EXPECT_EQ(writeTo(path, held.page.scene(), requested, record), result) << requested;
        if (result == LinesWriteResult::Written) {
            EXPECT_EQ(record.version, written) << requested;
        }
        EXPECT_TRUE(qztest::readFile(path).startsWith(
            result == LinesWriteResult::Written ? scenefile::versionHeader(written) : QByteArray()))
            << requested;
    }
}

TEST(LinesFile, VersionFivePointsAreSixFloats)
{
    LibraryFixture library;
    HeldPage held(library.files, library.pageId);
    Scene &scene = held.page.scene();
    // Makes sure there is a layer 0, which the lookup by layerIdAt(0) below relies on.
    scene.ensureLayer();
    Line line = pagetest::strokeOf(1);
    // The stored integers turn back into floats: 255 becomes a full turn of 6.2831855 for the
    // direction and 1.0 for the pressure, while speed 10 and width 5 are divided by 4 to give 2.5
    // and 1.25.
    line.points[0].dir = 255;
    line.points[0].press = 255;
    line.points[0].speed = 10;
    line.points[0].width = 5;
    scene.tree().findNode(scene.layerIdAt(0))->appendItems({std::make_shared<SceneLineItem>(line)});
    const QString path = library.dir.filePath("v5.qz");
    SceneFileVersion record;
    ASSERT_EQ(writeTo(path, scene, 5, record), LinesWriteResult::Written);
    const QByteArray bytes = qztest::readFile(path);
    // header, layers, lines, tool, colour, thickness, starting length, point count.
    const qsizetype pointStart = 43 + 4 + 4 + 4 + 4 + 8 + 4 + 4;
    // The parts before the points add up to 75 bytes, so a single point of 24 bytes makes a file
    // of 99.
    ASSERT_EQ(bytes.size(), pointStart + 24);
    float values[6];
    // Copied out because byte 75 is not aligned for a float and must not be read through a float
    // pointer.
    std::memcpy(values, bytes.constData() + pointStart, sizeof values);
    EXPECT_FLOAT_EQ(values[2], 2.5f);
    EXPECT_FLOAT_EQ(values[3], 6.2831855f);
    EXPECT_FLOAT_EQ(values[4], 1.25f);
    EXPECT_FLOAT_EQ(values[5], 1.0f);
}

TEST(LinesFile, VersionFiveOfAnEmptySceneIsHeaderAndNoLayers)
{
    Scene scene {scene::makeSceneHelpers};
    LibraryFixture library;
    const QString path = library.dir.filePath("empty.qz");
    SceneFileVersion record;
    record.version = 0;
    ASSERT_EQ(writeTo(path, scene, 5, record), LinesWriteResult::Written);
    // Header and layer count take 43 + 4 = 47 bytes, and each empty layer adds its line count of 4
    // bytes, so two layers would make 55.
    EXPECT_EQ(qztest::readFile(path).size(),
              scene.layerCount() == 0 ? 47 : 47 + 4 * scene.layerCount());
    EXPECT_EQ(record.version, 5);
}

// What the version-5 reader takes, the writer writes: ten layers, and as many lines as a
// layer may hold.
TEST(LinesFile, VersionFiveWriterTakesWhatTheReaderTakes)
{
    LibraryFixture library;
    struct Row
    {
        const char *name;
        int layers;
        int linesInFirst;
        LinesWriteResult result;
        int layersRead;
    };
    // The two limits are handled differently: an eleventh layer is dropped and the file is still
    // written, while one line too many in a layer makes the whole write fail with TooLarge. The
    // layersRead of that last row is not used.
    const std::vector<Row> rows = {
        {"ten layers", 10, 1, LinesWriteResult::Written, 10},
        {"eleven layers keep the first ten", 11, 1, LinesWriteResult::Written, 10},
        {"a full layer", 1, scenefile::legacyMaxLinesPerLayer, LinesWriteResult::Written, 1},
        {"one line more than a layer holds", 1, scenefile::legacyMaxLinesPerLayer + 1,
         LinesWriteResult::TooLarge, 0},
    };
    for (const Row &row : rows) {
        HeldPage held(library.files, library.pageId);
        Scene &scene = held.page.scene();
        scene.ensureLayer();
        // Adds layers at the end until the row's number is reached, whatever number the page
        // started with.
        while (scene.layerCount() < row.layers)
            scene.tree().addNode(SceneTree::rootId, QString(), scene.layerCount());
        for (int layer = 0; layer < row.layers; ++layer) {
            QList<SceneItemPtr> items;
            // The first layer gets the row's number of lines and the others one each, which the
            // sum at the end counts on.
            const int count = layer == 0 ? row.linesInFirst : 1;
            for (int i = 0; i < count; ++i)
                items.append(std::make_shared<SceneLineItem>(pagetest::strokeOf(1, float(i))));
            scene.tree().findNode(scene.layerIdAt(layer))->appendItems(items);
        }
        const QString path = library.dir.filePath("limits.qz");
        SceneFileVersion record;
        ASSERT_EQ(writeTo(path, scene, 5, record), row.result) << row.name;
        if (row.result != LinesWriteResult::Written)
            continue;
        Scene read {scene::makeSceneHelpers};
        SceneFileVersion readRecord;
        ASSERT_EQ(readFrom(path, read, readRecord).success, 1) << row.name;
        EXPECT_EQ(read.layerCount(), row.layersRead) << row.name;
        // The first layer's lines plus one for each further layer read. With eleven layers written
        // and ten read that is 1 + 10 - 1 = 10, as the stroke of the dropped layer is gone too.
        EXPECT_EQ(pagetest::strokeCount(read), row.linesInFirst + row.layersRead - 1) << row.name;
    }
}

TEST(LinesFile, LongVersionFiveLinesAreSimplifiedOrCut)
{
    LibraryFixture library;
    for (const int points : {29989, 30000}) {
        HeldPage held(library.files, library.pageId);
        Scene &scene = held.page.scene();
        scene.ensureLayer();
        Line line = pagetest::strokeOf(points);
        // A fixed seed gives the same jagged line on each run. The multiplication wraps at 32
        // bits, and the shift by 20 keeps the top 12, so y jumps between 0 and 4095 and leaves a
        // simplifier few straight stretches to thin out.
        quint32 seed = 12345;
        for (int i = 0; i < line.pointCount(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            line.points[i].y = static_cast<float>(seed >> 20);
        }
        scene.tree()
            .findNode(scene.layerIdAt(0))
            ->appendItems({std::make_shared<SceneLineItem>(line)});
        const QString path = library.dir.filePath("long.qz");
        SceneFileVersion record;
        ASSERT_EQ(writeTo(path, scene, 5, record), LinesWriteResult::Written);
        Scene read {scene::makeSceneHelpers};
        SceneFileVersion readRecord;
        ASSERT_EQ(readFrom(path, read, readRecord).success, 1);
        const auto items = read.tree().findNode(read.layerIdAt(0))->items(SceneItem::Line);
        ASSERT_EQ(items.size(), 1);
        // The cast is valid because items was asked for lines alone.
        const int stored = static_cast<const SceneLineItem &>(*items.at(0)).line.pointCount();
        // Below the limit no point may be lost. From the limit on, just the upper bound can be
        // checked, since the number left depends on how much simplifying removes before anything
        // is cut.
        if (points < linesfile::maxV5LinePoints)
            EXPECT_EQ(stored, points);
        else
            EXPECT_LE(stored, linesfile::maxV5LinePoints);
    }
}

} // namespace
