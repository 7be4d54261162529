#include "pagefile/scenefile-test-support.h"

#include "scene/model/scene.h"
#include "scene/model/scenetree.h"
#include "scene/pagefile/scenefile.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace scenefiletest {
namespace {

// Where the first block after the head starts: the text header, then the author table
// (33 bytes) and the conversion block (15 bytes).
constexpr qint64 kFirstBlock = kBodyStart + 48;

std::uint16_t sceneIndexOf(const Scene &scene, const crdt::Uuid &uuid)
{
    for (const auto &entry : scene.authors().entries()) {
        if (entry.first == uuid)
            return entry.second;
    }
    return 0;
}

std::vector<std::string> warnings(const qztest::CategoryLogCapture &log)
{
    std::vector<std::string> texts;
    for (const qztest::CategoryLogRecord &record : log.records()) {
        if (record.type == QtWarningMsg)
            texts.push_back(record.message.toStdString());
    }
    return texts;
}

TEST(SceneFileRead, HeadAloneReadsIntoEmptyScene)
{
    Scene scene {scene::makeSceneHelpers};
    qztest::CategoryLogCapture log("qz.scenefile");
    const SceneFile::ReadResult result = readBody(head(), scene);

    EXPECT_EQ(result.value(), 1);
    const std::uint16_t index = sceneIndexOf(scene, kFileAuthor);
    EXPECT_NE(index, 0);
    EXPECT_EQ(scene.migration().migrationId, crdt::Id(index, 1));
    EXPECT_EQ(scene.migration().migratedLegacy, 1);
    // The reset scene's own first layer gave way to the file's tree, which has none; the
    // end of the read gives the page a layer again.
    EXPECT_EQ(scene.layerCount(), 1);
    EXPECT_FALSE(scene.pristine());
    EXPECT_TRUE(scene.rawBlocks().empty());
    EXPECT_EQ(log.messages(),
              std::vector<QString> {QStringLiteral("File has UUID map with 1 entries")});
}

TEST(SceneFileRead, FileWithoutAuthorTableUsesTheFixedAuthors)
{
    Scene scene {scene::makeSceneHelpers};
    qztest::CategoryLogCapture log("qz.scenefile");
    // Fixed author 3 keeps its index; 25 is not in the default table and becomes nil.
    EXPECT_EQ(readBody(conversionBlock(3, 1), scene).value(), 1);
    EXPECT_EQ(scene.migration().migrationId, crdt::Id(3, 1));
    EXPECT_EQ(warnings(log), std::vector<std::string> {"File missing uuidmap"});

    Scene other {scene::makeSceneHelpers};
    EXPECT_EQ(readBody(conversionBlock(25, 1), other).value(), 1);
    EXPECT_EQ(other.migration().migrationId, crdt::Id(0, 1));
}

TEST(SceneFileRead, RefusalsGiveTheirResultAndWarning)
{
    struct Row
    {
        const char *name;
        QByteArray body;
        std::uint16_t result;
        std::vector<std::string> warnings;
    };
    const QByteArray tableOnly = authorBlock({{kFileAuthor, 1}});
    const QByteArray conversion = conversionBlock();
    const std::vector<Row> rows = {
        {"empty body", {}, 0, {"Unable to read mandatory header at pos 43 bytes: 0"}},
        {"table refused by its versions",
         block(9, 2, 2, tableOnly.mid(8)) + conversion,
         256,
         {"Lines file is created with a higher version than supported (1 < 2) for tag 9 at "
          "position 43"}},
        {"table cut short", tableOnly.left(20), 0, {"Unable to read uuidmap at pos 43"}},
        {"table without conversion block",
         tableOnly,
         0,
         {"Unable to read conversion header at pos:43 bytes:0"}},
        {"first block of another kind",
         block(5, 1, 1, {}),
         0,
         {"File missing uuidmap", "Lines file is corrupted at position 43"}},
        {"conversion cut short",
         tableOnly + conversion.left(11),
         0,
         {"Unable to read conversion payload at pos:43 bytes:3"}},
        // A synced file may claim anything: the head obeys the payload limit as well.
        {"table claiming 4 GiB",
         block(9, 1, 1, {}, {}, 0xFFFFFFFF),
         0,
         {"Lines file header length (4294967295) is greater than expected maximum (104857600) at "
          "position 43"}},
        {"conversion claiming 4 GiB",
         tableOnly + block(0, 1, 1, {}, {}, 0xFFFFFFFF),
         0,
         {"Lines file header length (4294967295) is greater than expected maximum (104857600) at "
          "position 43"}},
        {"block header cut short",
         head() + bytes({1, 2, 3}),
         0,
         {"Corrupted header detected at pos:91"}},
        {"payload above the limit",
         head() + block(200, 0, 0, {}, {}, 104857601),
         0,
         {"Lines file header length (104857601) is greater than expected maximum (104857600) at "
          "position 91"}},
        {"needed payload cut short",
         head() + block(200, 0, 1, bytes({1, 2, 3, 4}), {}, 10),
         0,
         {"Unable to read payload for block with tag 200 at position 91 bytes read:4 header "
          "length:10"}},
        {"needed payload missing at the end",
         head() + block(200, 0, 1, {}, {}, 10),
         0,
         {"Unable to read payload for block with tag 200 at position 91 bytes read:0 header "
          "length:10"}},
        {"optional payload missing at the end",
         head() + block(200, 0, 0, {}, {}, 10),
         1,
         {"Corrupted non-essential block at end tag:200, payload length:10, header length:8, "
          "starts at:91"}},
        {"line block of a newer version",
         head() + block(5, 3, 3, {}),
         256,
         {"Lines file is created with a higher version than supported (2 < 3) for tag 5 at "
          "position 91"}},
        {"second conversion block",
         head() + block(0, 1, 1, {}),
         256,
         {"Lines file is created with a higher version than supported (0 < 1) for tag 0 at "
          "position 91"}},
        {"payload of the wrong field type",
         head() + block(10, 1, 0, bytes({0x11, 0})),
         0,
         {"Reading file \"page.qz\" error at position 91:\nSerialization type (1) does not match "
          "actual type (4) at position 1"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        qztest::CategoryLogCapture log("qz.scenefile");
        EXPECT_EQ(readBody(row.body, scene).value(), row.result);
        EXPECT_EQ(warnings(log), row.warnings);
    }
}

TEST(SceneFileRead, ShortBlockHeaderIsNamedOnTheDefaultCategory)
{
    Scene scene {scene::makeSceneHelpers};
    qztest::CategoryLogCapture log("default");
    EXPECT_EQ(readBody(head() + bytes({1, 2, 3}), scene).value(), 0);
    EXPECT_EQ(warnings(log), std::vector<std::string> {"Unable to read header: 3/8 bytes"});
}

// A length claims what it likes: the reader asks the device for no more than the file
// holds, so that a file of a hundred bytes cannot make it take a buffer of 100 MiB.
TEST(SceneFileRead, PayloadLengthsAskForNoMoreThanTheFileHolds)
{
    class RecordingBuffer : public QBuffer
    {
    public:
        qint64 largestRead = 0;

    protected:
        qint64 readData(char *data, qint64 maxSize) override
        {
            largestRead = std::max(largestRead, maxSize);
            return QBuffer::readData(data, maxSize);
        }
    };
    struct Row
    {
        const char *name;
        QByteArray body;
        std::uint16_t result;
    };
    const std::vector<Row> rows = {
        {"needed block", head() + block(200, 0, 1, bytes({1, 2, 3}), {}, 104857600), 0},
        {"optional block", head() + block(200, 0, 0, bytes({1, 2, 3}), {}, 104857600), 0},
        {"optional block with nothing behind", head() + block(200, 0, 0, {}, {}, 104857600), 1},
        {"author table", block(9, 1, 1, bytes({1}), {}, 104857600), 0},
        {"conversion block", authorBlock({{kFileAuthor, 1}}) + block(0, 1, 1, {}, {}, 104857600),
         0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto device = std::make_shared<RecordingBuffer>();
        device->setData(scenefile::versionHeader(6) + row.body);
        device->open(QIODevice::ReadOnly);
        device->seek(kBodyStart);
        Scene scene {scene::makeSceneHelpers};
        EXPECT_EQ(SceneFile::readFile({device, QStringLiteral("page.qz")}, &scene, 6).value(),
                  row.result);
        EXPECT_LE(device->largestRead, device->size());
    }
}

TEST(SceneFileRead, FileWhoseAuthorsFindNoRoomInTheSceneIsRefused)
{
    // The scene's table already uses the last index: the file's author could only become
    // index 0, which would hand its ids to nobody.
    Scene scene {scene::makeSceneHelpers};
    scene.authors() = crdt::UuidIndexMap::fromEntries({{kOtherAuthor, 65535}});
    const crdt::UuidIndexMap before = scene.authors();
    qztest::CategoryLogCapture log("qz.scenefile");
    EXPECT_EQ(readBody(head() + block(200, 0, 0, bytes({1})), scene).value(), 0);
    EXPECT_EQ(warnings(log),
              std::vector<std::string> {"Unable to take in the authors of the file: author table "
                                        "has room for 0 more authors, not 1"});
    EXPECT_EQ(scene.authors(), before);
    EXPECT_TRUE(scene.rawBlocks().empty());
}

TEST(SceneFileRead, AcceptanceDecidesBetweenDecodingKeepingAndRefusing)
{
    struct Row
    {
        const char *name;
        QByteArray block;
        bool kept;
    };
    const std::vector<Row> rows = {
        // Decoded: an empty line entry names no node, which the integrator refuses.
        {"line block whose minVersion is known", block(5, 3, 2, {}), false},
        // Any supported version decodes a block of minVersion 0; tag 11 has none.
        {"optional block of a kind without payload", block(11, 1, 0, bytes({1, 2, 3})), true},
        {"line block of a newer version, optional", block(5, 3, 0, {}), false},
        {"unknown tag of version 0", block(200, 0, 0, bytes({9, 9})), true},
        {"text item block, known but without decoder", block(6, 1, 1, bytes({7})), true},
        {"author table after the head", block(9, 1, 1, bytes({0})), true},
        {"extra header bytes", block(200, 0, 0, bytes({4, 5}), bytes({1, 2, 3})), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        qztest::CategoryLogCapture log("qz.scenefile");
        EXPECT_EQ(readBody(head() + row.block, scene).value(), 1);
        if (row.kept) {
            ASSERT_EQ(scene.rawBlocks().size(), 1u);
            EXPECT_EQ(scene.rawBlocks().front().toHex(), row.block.toHex());
            // Kept blocks go back unchanged behind everything the writer makes itself.
            EXPECT_TRUE(writeBody(scene).endsWith(row.block));
        } else {
            EXPECT_TRUE(scene.rawBlocks().empty());
            EXPECT_EQ(warnings(log),
                      std::vector<std::string> {
                          "Failed to integrate a SceneItem with tag 5 at position 91"});
        }
    }
}

// A block that the writer marked optional (minVersion 0) in a version newer than this
// program writes is decoded, as what this program knows of it stands where it always did;
// when that fails, the newer form is the reason, so the block is kept as it lay and the
// read goes on. A block of a known version that does not decode is damage and fails the page.
TEST(SceneFileRead, NewerOptionalBlockThatDoesNotDecodeIsKeptRaw)
{
    const QByteArray wrongType = bytes({0x11, 0});
    const QByteArray stats = block(10, 1, 0, bytes({0x14, 7, 0, 0, 0}));
    struct Row
    {
        const char *name;
        QByteArray block;
        std::uint16_t result;
        bool kept;
    };
    const std::vector<Row> rows = {
        {"line item of a newer version", block(5, 3, 0, wrongType), 1, true},
        {"statistics of a newer version", block(10, 2, 0, wrongType), 1, true},
        {"scene info of a newer version", block(13, 2, 0, wrongType), 1, true},
        {"line item of a newer version, needed", block(5, 3, 2, wrongType), 0, false},
        {"statistics of the known version", block(10, 1, 0, wrongType), 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        qztest::CategoryLogCapture log("qz.scenefile");
        EXPECT_EQ(readBody(head() + row.block + stats, scene).value(), row.result);
        if (!row.kept) {
            EXPECT_TRUE(scene.rawBlocks().empty());
            continue;
        }
        ASSERT_EQ(scene.rawBlocks().size(), 1u);
        EXPECT_EQ(scene.rawBlocks().front().toHex(), row.block.toHex());
        // Nothing of the kept block was taken in; the block behind it was read.
        EXPECT_EQ(scene.stats().loads, 7u);
        EXPECT_TRUE(writeBody(scene).endsWith(row.block));
    }
}

TEST(SceneFileRead, RefusedItemLeavesTheReadGoingWithoutClean)
{
    Scene scene {scene::makeSceneHelpers};
    qztest::CategoryLogCapture log("qz.scenefile");
    const QByteArray kept = block(200, 0, 0, bytes({1}));
    EXPECT_EQ(readBody(head() + block(5, 2, 2, {}) + kept, scene).value(), 1);
    // The block after the refused one was still read.
    ASSERT_EQ(scene.rawBlocks().size(), 1u);
    EXPECT_EQ(scene.rawBlocks().front(), kept);
    // The finishing step did not run: the scene still counts as reset.
    EXPECT_TRUE(scene.pristine());
}

// Every merge of a synced page reads the other copy's kept blocks, which are mostly this
// copy's own: they are kept once, so that the page does not grow with every merge.
TEST(SceneFileRead, KeptBlocksReadAgainAreKeptOnce)
{
    const QByteArray first = block(200, 0, 0, bytes({1}));
    const QByteArray second = block(200, 0, 0, bytes({2}));
    Scene scene {scene::makeSceneHelpers};
    EXPECT_EQ(readBody(head() + first, scene).value(), 1);
    EXPECT_EQ(readBody(head() + first, scene).value(), 1);
    EXPECT_EQ(readBody(writeBody(scene), scene).value(), 1);
    EXPECT_EQ(readBody(head() + second + first, scene).value(), 1);
    EXPECT_EQ(scene.rawBlocks(), (std::vector<QByteArray> {first, second}));
}

// The end of a scene info record that this version does not decode stays through merges:
// the first copy that brought one keeps it, whatever the copies merged after it hold.
TEST(SceneFileRead, UndecodedSceneInfoFieldsSurviveMerges)
{
    const auto info = [](std::uint32_t marker) {
        // Field 4 and everything after it is beyond what this version decodes.
        return block(13, 1, 0, taggedtest::writeMemory([marker](auto &writer) {
                         writer.putSubBlock(4, [&] { writer.putFixed(marker, 4); });
                     }));
    };
    const auto tail = [](const Scene &scene) {
        const std::vector<std::uint8_t> &bytes = scene.info().trailingBytes;
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    };
    Scene scene {scene::makeSceneHelpers};
    EXPECT_EQ(readBody(head() + info(7), scene).value(), 1);
    const QByteArray first = tail(scene);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(readBody(head(), scene).value(), 1);
    EXPECT_EQ(tail(scene), first);
    EXPECT_EQ(readBody(head() + block(13, 1, 0, {}), scene).value(), 1);
    EXPECT_EQ(tail(scene), first);
    EXPECT_EQ(readBody(head() + info(8), scene).value(), 1);
    EXPECT_EQ(tail(scene), first);

    // A scene without one takes the first that comes.
    Scene other {scene::makeSceneHelpers};
    EXPECT_EQ(readBody(head() + block(13, 1, 0, {}), other).value(), 1);
    EXPECT_EQ(readBody(head() + info(7), other).value(), 1);
    EXPECT_EQ(tail(other), first);
}

TEST(SceneFileRead, StatisticsOfALoadedPageOnlyCountTheMerge)
{
    const QByteArray stats = block(10, 1, 0, bytes({0x14, 7, 0, 0, 0, 0x24, 2, 0, 0, 0}));
    Scene fresh {scene::makeSceneHelpers};
    EXPECT_EQ(readBody(head() + stats, fresh).value(), 1);
    EXPECT_EQ(fresh.stats().loads, 7u);
    EXPECT_EQ(fresh.stats().merges, 2u);

    Scene loaded {scene::makeSceneHelpers};
    loaded.stats().loads = 4;
    loaded.stats().merges = 1;
    EXPECT_EQ(readBody(head() + stats, loaded).value(), 1);
    EXPECT_EQ(loaded.stats().loads, 4u);
    EXPECT_EQ(loaded.stats().merges, 2u);
}

TEST(SceneFileRead, NewerMigrationOfTheSceneStopsAfterTheHead)
{
    Scene scene {scene::makeSceneHelpers};
    // A later generation of the same page: the file's copy has nothing to give.
    scene.migration().migrationId = crdt::Id(1, 5);
    qztest::CategoryLogCapture log("qz.scenefile");
    EXPECT_EQ(readBody(head() + block(200, 0, 0, bytes({1})), scene).value(), 1);
    EXPECT_TRUE(scene.rawBlocks().empty());
    EXPECT_EQ(scene.layerCount(), 1);
    EXPECT_EQ(log.messages().back(), QStringLiteral("Nothing to integrate - abort"));
}

TEST(SceneFileRead, VersionsOutsideTheKnownOnesReadNothing)
{
    for (int version : {2, 7}) {
        SCOPED_TRACE(version);
        Scene scene {scene::makeSceneHelpers};
        const SceneFile::FileHandle handle = memoryHandle(head());
        EXPECT_EQ(SceneFile::readFile(handle, &scene, version).value(), 256);
        EXPECT_EQ(handle.device->pos(), kBodyStart);
        EXPECT_EQ(scene.layerCount(), 1);
    }
}

} // namespace
} // namespace scenefiletest
