/*
 * Builds page files of versions 3 to 5 in memory and runs them through the legacy reader, checking
 * the resulting layers, the converted point values, the log messages of refused files and the
 * limit on points. The builder writes the version header and then raw values in call order, so a
 * test can stop at any field or put a bad value in it. The reader is started behind the version
 * header and told the version separately. Positions in the expected messages count from the start
 * of the file, header included, and the header takes 43 bytes.
 */
#include "scene/pagefile/legacypage.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/pagefile/pagefile-header.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// A point as the file stores it: six floats, 24 bytes. In memory the reader keeps x and y as
// floats and turns the other four into small integers.
struct LegacyPoint
{
    float x, y, speed, direction, width, pressure;
};

// A page file of versions 3 to 5, built value by value.
class LegacyFileBuilder
{
public:
    explicit LegacyFileBuilder(int version) : m_version(version)
    {
        m_bytes = scenefile::versionHeader(unsigned(version));
    }

    LegacyFileBuilder &i32(std::int32_t v) { return raw(qToLittleEndian(v)); }
    LegacyFileBuilder &u32(std::uint32_t v) { return raw(qToLittleEndian(v)); }
    // Floats are swapped as the integer holding their bits, so every value, NaN included, reaches
    // the file bit for bit.
    LegacyFileBuilder &f32(float v) { return raw(qToLittleEndian(std::bit_cast<quint32>(v))); }
    LegacyFileBuilder &f64(double v) { return raw(qToLittleEndian(std::bit_cast<quint64>(v))); }

    // Writes one line record: tool, colour, thickness, in version 5 the starting length, then the
    // point count and the points. Without points that is 20 bytes in versions 3 and 4 and 24 in
    // version 5.
    LegacyFileBuilder &line(std::uint32_t tool, std::uint32_t color, double thickness,
                            const std::vector<LegacyPoint> &points, float startingLength = 0)
    {
        u32(tool).u32(color).f64(thickness);
        // For versions 3 and 4 a given starting length is dropped, as their records have no field
        // for it.
        if (m_version == 5)
            f32(startingLength);
        i32(std::int32_t(points.size()));
        for (const LegacyPoint &p : points)
            f32(p.x).f32(p.y).f32(p.speed).f32(p.direction).f32(p.width).f32(p.pressure);
        return *this;
    }
    // A line of n plain points.
    LegacyFileBuilder &line(int n, std::uint32_t tool = Line::Fineliner)
    {
        return line(tool, Line::Black, 1.0, std::vector<LegacyPoint>(n, {1, 2, 0, 0, 2, 0.5f}));
    }

    const QByteArray &bytes() const { return m_bytes; }
    int version() const { return m_version; }

private:
    template<typename T>
    LegacyFileBuilder &raw(T v)
    {
        // Copies the bytes as they lie in memory, so the value must already be in little-endian
        // order.
        m_bytes.append(reinterpret_cast<const char *>(&v), sizeof(v));
        return *this;
    }

    int m_version;
    QByteArray m_bytes;
};

SceneFile::FileHandle openFile(const QByteArray &bytes)
{
    auto buffer = std::make_shared<QBuffer>();
    // QBuffer takes new data only while closed, and opening puts the position at 0, so the order
    // is set, open, seek.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    // The reader expects to start at the first value after the version header.
    buffer->seek(scenefile::versionHeaderSize);
    return {buffer, QStringLiteral("page.rm")};
}

// Line counts of each layer node and the layer names.
struct SceneLayers
{
    std::vector<QString> names;
    // The count of line items in each layer, in the order of the names, or -1 for a layer whose
    // node is not found.
    std::vector<int> lineCounts;
    friend bool operator==(const SceneLayers &, const SceneLayers &) = default;
};

SceneLayers layersOf(Scene &scene)
{
    SceneLayers result;
    // Goes by the scene's own list of layers and looks up each node in the tree, so a layer
    // without a node shows as -1 and not as an empty one.
    for (const Scene::LayerState &state : scene.layerStates()) {
        result.names.push_back(state.name);
        const auto node = scene.tree().findNode(state.id);
        result.lineCounts.push_back(node ? int(node->items(SceneItem::Line).size()) : -1);
    }
    return result;
}

TEST(LegacyPageFile, ReadFilesReplaceTheLayers)
{
    struct Row
    {
        const char *name;
        LegacyFileBuilder file;
        SceneLayers expected;
    };
    // A file without layers still gives one empty "Layer 1", and in a file with several only the
    // first gets a name. The files with 2, 3 and 0 points differ only in version: version 3 keeps
    // one line of the three, version 4 keeps them all.
    const std::vector<Row> rows = {
        {"no layers", LegacyFileBuilder(5).i32(0), {{QStringLiteral("Layer 1")}, {0}}},
        {"three layers",
         LegacyFileBuilder(5).i32(3).i32(2).line(3).line(4).i32(0).i32(1).line(5),
         {{QStringLiteral("Layer 1"), QString(), QString()}, {2, 0, 1}}},
        {"version 3 drops lines of fewer than three points",
         LegacyFileBuilder(3).i32(1).i32(3).line(2).line(3).line(0),
         {{QStringLiteral("Layer 1")}, {1}}},
        {"version 4 keeps them",
         LegacyFileBuilder(4).i32(1).i32(3).line(2).line(3).line(0),
         {{QStringLiteral("Layer 1")}, {3}}},
        {"tools the tree leaves out",
         LegacyFileBuilder(5)
             .i32(1)
             .i32(3)
             .line(4, Line::EraseSection)
             .line(4)
             .line(4, Line::SelectionTool),
         {{QStringLiteral("Layer 1")}, {1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        // An earlier layer that must be gone after reading; if the file's layers were merely
        // added, it would show up in the names.
        scene.tree().addNode(SceneTree::rootId, QStringLiteral("old"), -1);
        ASSERT_TRUE(
            scenefile::readLegacySceneFile(openFile(row.file.bytes()), &scene, row.file.version()));
        EXPECT_EQ(layersOf(scene), row.expected);
        // Reading counts as a change even for the file without layers.
        EXPECT_FALSE(scene.pristine());
    }
}

TEST(LegacyPageFile, LineValuesAndPointConversion)
{
    const QByteArray file = LegacyFileBuilder(5)
                                .i32(1)
                                .i32(1)
                                .line(Line::Calligraphy, Line::LastColor, 2.5,
                                      {{10.5f, -20, 2.5f, 6.2831855f, 1.25f, 1.0f},
                                       {0, 0, 0.124f, 3.14159265f, 0.375f, 0.5f}},
                                      -1)
                                .bytes();
    // Stops at the layers and leaves out the scene, so the line is seen just as the reader made
    // it.
    const auto layers = scenefile::readLegacyLayers(openFile(file), 5);
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->size(), 1);
    ASSERT_EQ(layers->at(0).size(), 1);
    const Line &line = static_cast<const SceneLineItem &>(*layers->at(0).at(0)).line;
    EXPECT_EQ(line.tool(), Line::Calligraphy);
    EXPECT_EQ(line.color, Line::LastColor);
    // The record holds no ARGB value, so the line gets opaque black.
    EXPECT_EQ(line.argbCode, 0xff000000u);
    EXPECT_EQ(line.thicknessScale(), 2.5);
    // A negative starting length is accepted, unlike a negative thickness.
    EXPECT_EQ(line.startingLength, -1.0f);
    ASSERT_EQ(line.pointCount(), 2);
    const LinePoint &a = line.points.at(0);
    EXPECT_EQ(a.x, 10.5f);
    EXPECT_EQ(a.y, -20.0f);
    // Speed and width are stored in quarters: 2.5 gives 10 and 1.25 gives 5.
    EXPECT_EQ(a.speed, 10);
    // A full turn maps to 255, so half a turn is 127.5.
    EXPECT_EQ(a.dir, 255);
    EXPECT_EQ(a.width, 5);
    EXPECT_EQ(a.press, 255);
    const LinePoint &b = line.points.at(1);
    // 0.124 in quarters is 0.496, which rounds down to 0.
    EXPECT_EQ(b.speed, 0);
    EXPECT_EQ(b.dir, 128) << "127.5 rounds away from zero";
    EXPECT_EQ(b.width, 2) << "1.5 rounds away from zero";
    // Pressure runs from 0 to 255, so 0.5 is 127.5 and rounds up as well.
    EXPECT_EQ(b.press, 128);

    // Versions 3 and 4 have no starting length.
    const auto older = scenefile::readLegacyLayers(
        openFile(LegacyFileBuilder(4).i32(1).i32(1).line(3).bytes()), 4);
    ASSERT_TRUE(older);
    EXPECT_EQ(static_cast<const SceneLineItem &>(*older->at(0).at(0)).line.startingLength, 0.0f);
}

TEST(LegacyPageFile, RefusedFilesLeaveTheSceneAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char *name;
        LegacyFileBuilder file;
        // The full log in order, from the failed read out to the line that contained it.
        std::vector<QString> messages;
    };
    // The position is the one after the read: 43 for the header, then 47 after the layer count, 51
    // after the line count, 55 after the tool, 59 after the colour and 67 after the thickness.
    // Version 4 goes straight on to the point count at 71. The dumped bytes are in file order, so
    // 30001, which is 0x7531, shows as 31 75 00 00. Bad layer or line counts end the log early, as
    // no line has been started yet.
    const std::vector<Row> rows = {
        {"eleven layers",
         LegacyFileBuilder(5).i32(11),
         {"item 11 (@ pos=47) falls outside the valid range",
          "4 byte(s) of payload: binary=00001011 00000000 00000000 00000000; hex=0B 00 00 00",
          "Failed to read the number of layers"}},
        {"no layer count",
         LegacyFileBuilder(5),
         {"Failed to read 4 byte(s) (read 0 byte(s) @ pos=43)",
          "0 byte(s) of payload: binary=; hex=", "Failed to read the number of layers"}},
        {"too many lines",
         LegacyFileBuilder(5).i32(1).i32(131072),
         {"item 131072 (@ pos=51) falls outside the valid range",
          "4 byte(s) of payload: binary=00000000 00000000 00000010 00000000; hex=00 00 02 00",
          "Failed to read the number of lines in layer 0"}},
        {"unknown tool",
         LegacyFileBuilder(5).i32(1).i32(1).line(4, 25),
         {"item 25 (@ pos=55) falls outside the valid range",
          "4 byte(s) of payload: binary=00011001 00000000 00000000 00000000; hex=19 00 00 00",
          "Failed to read a valid line tool in (line 0, layer 0)",
          "Failed to consume line #0 (layer 0)", "Offending line #0: no previous line to debug"}},
        {"unknown colour",
         LegacyFileBuilder(5).i32(1).i32(1).u32(Line::Pencil).u32(17),
         {"item 17 (@ pos=59) falls outside the valid range",
          "4 byte(s) of payload: binary=00010001 00000000 00000000 00000000; hex=11 00 00 00",
          "Failed to read a valid line color in (line 0, layer 0)",
          "Failed to consume line #0 (layer 0)", "Offending line #0: no previous line to debug"}},
        {"negative thickness",
         LegacyFileBuilder(5).i32(1).i32(1).u32(Line::Pencil).u32(0).f64(-0.5),
         {"item -0.5 (@ pos=67) falls outside the valid range",
          "8 byte(s) of payload: binary=00000000 00000000 00000000 00000000 00000000 00000000 "
          "11100000 10111111; hex=00 00 00 00 00 00 E0 BF",
          "Failed to read a valid thickness in (line 0, layer 0)",
          "Failed to consume line #0 (layer 0)", "Offending line #0: no previous line to debug"}},
        {"thickness not a number",
         LegacyFileBuilder(4).i32(1).i32(1).u32(Line::Pencil).u32(0).f64(nan),
         {"item nan (@ pos=67) falls outside the valid range",
          "8 byte(s) of payload: binary=00000000 00000000 00000000 00000000 00000000 00000000 "
          "11111000 01111111; hex=00 00 00 00 00 00 F8 7F",
          "Failed to read a valid thickness in (line 0, layer 0)",
          "Failed to consume line #0 (layer 0)", "Offending line #0: no previous line to debug"}},
        {"no starting length in version 5",
         LegacyFileBuilder(5).i32(1).i32(1).u32(Line::Pencil).u32(0).f64(1),
         {"Failed to read 4 byte(s) (read 0 byte(s) @ pos=67)",
          "0 byte(s) of payload: binary=; hex=",
          "Failed to read a valid starting length in (line 0, layer 0)",
          "Failed to consume line #0 (layer 0)", "Offending line #0: no previous line to debug"}},
        {"30,001 points",
         LegacyFileBuilder(4).i32(1).i32(1).u32(Line::Pencil).u32(0).f64(1).i32(30001),
         {"item 30001 (@ pos=71) falls outside the valid range",
          "4 byte(s) of payload: binary=00110001 01110101 00000000 00000000; hex=31 75 00 00",
          "Invalid number of points in line 0, layer 0", "Failed to consume line #0 (layer 0)",
          "Offending line #0: no previous line to debug"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        // Gives the scene a layer that would be lost if the reader cleared the scene before the
        // whole file had been read.
        scene.tree().addNode(SceneTree::rootId, QStringLiteral("kept"), -1);
        const SceneLayers before = layersOf(scene);
        // Remembered rather than assumed, since adding the layer above may already have changed
        // it.
        const bool pristine = scene.pristine();
        // Created after the scene is set up and anew for each row, so it holds the messages of
        // this one read.
        qztest::CategoryLogCapture log("qz.scenefile");
        EXPECT_FALSE(
            scenefile::readLegacySceneFile(openFile(row.file.bytes()), &scene, row.file.version()));
        EXPECT_EQ(log.messages(), row.messages);
        EXPECT_EQ(layersOf(scene), before);
        EXPECT_EQ(scene.pristine(), pristine);
    }
}

TEST(LegacyPageFile, TruncatedPointsReportThePreviousLine)
{
    QByteArray file = LegacyFileBuilder(4)
                          .i32(1)
                          .i32(2)
                          .line(Line::Ballpoint, Line::Blue, 1.5,
                                {{1, 2, 0.5f, 0, 2, 0.5f}, {70000, 2, 0.5f, 0, 2, 0.5f}})
                          .line(3)
                          .bytes();
    // The first line ends at 119 and the second line's points start at 139, so the full file has
    // 211 bytes. Cutting 10 leaves 62 of the 72 bytes of points and ends the file at 201.
    file.chop(10);
    qztest::CategoryLogCapture log("qz.scenefile");
    EXPECT_FALSE(scenefile::readLegacyLayers(openFile(file), 4));
    // The points are read in one go, hence 72 bytes and not 24. The reported pressure comes from
    // the converted point: 0.5 was stored as 128, and 128 / 255 is 0.5019608. The points are
    // listed from the last to the first.
    const std::vector<QString> expected = {
        "Failed to read 72 byte(s) (read 62 byte(s) @ pos=201)",
        "Failed to consume line #1 (layer 0)",
        "Stats on line #0: tool=Ballpoint, color=Blue, thick=1.5, startLen=0, points#: 2",
        "Suscpicious point @idx=1 at line 0: x=70000, y=2, speed=0.5, dir=0, width=2, "
        "pressure=0.5019608",
        "Point at index 0 is not suspicious",
    };
    EXPECT_EQ(log.messages(), expected);
}

TEST(LegacyPageFile, TotalPointLimit)
{
    struct Row
    {
        const char *name;
        // Points already read from earlier lines; passing the number in saves building a file with
        // millions of points.
        std::int64_t pointsSoFar;
        bool accepted;
    };
    // The line adds 30000 points, so the totals are the limit minus one and the limit itself.
    // Reaching the limit is already refused.
    const std::vector<Row> rows = {
        {"one below the limit", scenefile::legacyPointLimit - 30001, true},
        {"reaching the limit", scenefile::legacyPointLimit - 30000, false},
    };
    // A bare line record without layer and line counts, because readLegacyLine starts at the tool.
    // 30000 is also the most points one line may have, as the row with 30,001 above is refused.
    const QByteArray line = LegacyFileBuilder(4).line(30000).bytes();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QBuffer device;
        device.setData(line);
        device.open(QIODevice::ReadOnly);
        device.seek(scenefile::versionHeaderSize);
        qztest::CategoryLogCapture log("qz.scenefile");
        const auto read = scenefile::readLegacyLine(device, 4, 0, 0, row.pointsSoFar);
        EXPECT_EQ(read.has_value(), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(read->pointCount(), 30000);
        } else {
            // This refusal logs a single message, without a dump of the bytes read.
            ASSERT_EQ(log.messages().size(), 1u);
            EXPECT_EQ(log.messages().front().toStdString(),
                      "Too many points in total: total so far=" + std::to_string(row.pointsSoFar)
                          + ", this line=30000, max=7489828");
        }
    }
}

// Seeds of the legacy reader's fuzz target: a byte naming the version (3, 4 or 5 as the
// remainder of 3) and the body behind the text header. Written only when asked for, into the
// folder QZ_LEGACY_READER_CORPUS names (fuzz/corpus/legacy-reader).
TEST(LegacyPageFile, FuzzSeedsWhenAsked)
{
    const QString folder = qEnvironmentVariable("QZ_LEGACY_READER_CORPUS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_LEGACY_READER_CORPUS is not set";
    // The body starts behind the version header, and the byte in front stands in for it: 0 for
    // version 3, 1 for version 4 and 2 for version 5. A failed write returns from the lambda only,
    // so the remaining seeds are still tried.
    const auto seed = [&](const char *name, const LegacyFileBuilder &file) {
        const QByteArray body = file.bytes().mid(scenefile::versionHeaderSize);
        ASSERT_TRUE(
            qztest::writeFile(folder + "/" + name, QByteArray(1, char(file.version() % 3)) + body));
    };
    // Two seeds for each version, six files in all.
    for (int version = 3; version <= 5; ++version) {
        const std::string suffix = "-v" + std::to_string(version);
        LegacyFileBuilder empty(version);
        empty.i32(0);
        // The joined string lives until the call is over, so the pointer stays valid while seed
        // uses it.
        seed(("no-layers" + suffix).c_str(), empty);
        LegacyFileBuilder lines(version);
        // The first of two layers, with two lines. The starting length 1.5 ends up only in the
        // version 5 seed.
        lines.i32(2).i32(2).line(3).line(Line::Ballpoint, Line::Gray, 2.5,
                                         {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, 1.5f);
        // The second layer, with a single line of one point. In version 3 this line and the
        // two-point line above fall under the three-point minimum, so that seed also covers
        // dropping lines.
        lines.i32(1).line(1, Line::Eraser);
        seed(("two-layers" + suffix).c_str(), lines);
    }
}

} // namespace
