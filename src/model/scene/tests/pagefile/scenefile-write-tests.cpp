#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"
#include "pagefile/scenefile-seed-page.h"
#include "pagefile/scenefile-test-support.h"

#include "scene/items/sceneresource.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/pagefile/scenefile.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/text/scenetextitem.h"

#include "filesystem/file-system.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scenefiletest {
namespace {

QByteArray readAndWriteAgain(const QByteArray &body)
{
    Scene copy {scene::makeSceneHelpers};
    EXPECT_EQ(readBody(body, copy).value(), 1);
    // Every store counts itself in the statistics; take back the count this one adds.
    copy.stats().loads -= 1;
    return writeBody(copy);
}

class SceneFileWrite : public qztest::SceneTest
{ };

TEST_F(SceneFileWrite, EmptySceneGivesTheHeadBlocksInOrder)
{
    Scene empty {scene::makeSceneHelpers};
    empty.tree().clear();
    // The tree always holds its root node.
    EXPECT_EQ(blockTags(writeBody(empty)), (std::vector<int> {9, 0, 10, 13, 2}));

    // With an image table, its block follows the settings.
    empty.resourceManager().addImage(kPicture, ImageDesc());
    EXPECT_EQ(blockTags(writeBody(empty)), (std::vector<int> {9, 0, 10, 13, 14, 2}));
}

TEST_F(SceneFileWrite, BlocksComeInTheFixedOrder)
{
    fillScene(*scene);
    const std::vector<BlockSummary> blocks = splitBlocks(writeBody(*scene));
    std::string order;
    for (const BlockSummary &summary : blocks)
        order += std::to_string(summary.tag) + " ";
    // Head and settings, the moves of three nodes, the text, four nodes (root, two layers,
    // the group), then the items node by node: the root's two group items, the first layer's
    // line, the deleted line (still holding its value, so under the line tag), glyph range,
    // image and group item, the group's line, the second layer's line.
    EXPECT_EQ(order, "9 0 10 13 14 1 1 1 7 2 2 2 2 4 4 5 5 3 15 4 5 5 ");

    struct Expected
    {
        int tag, version, minVersion;
    };
    const std::vector<Expected> versions = {
        {9, 1, 1}, {0, 1, 1}, {10, 1, 0}, {13, 1, 0}, {14, 3, 3}, {1, 1, 1},
        {7, 1, 1}, {2, 2, 1}, {4, 1, 1},  {5, 2, 2},  {3, 1, 1},  {15, 2, 2},
    };
    for (const Expected &expected : versions) {
        SCOPED_TRACE(expected.tag);
        const auto it = std::find_if(blocks.begin(), blocks.end(),
                                     [&](const BlockSummary &b) { return b.tag == expected.tag; });
        ASSERT_NE(it, blocks.end());
        EXPECT_EQ(it->version, expected.version);
        EXPECT_EQ(it->minVersion, expected.minVersion);
    }
}

TEST_F(SceneFileWrite, WriteReadWriteGivesTheSameBytes)
{
    fillScene(*scene);
    const QByteArray first = writeBody(*scene);
    ASSERT_FALSE(first.isEmpty());
    const QByteArray second = readAndWriteAgain(first);
    EXPECT_EQ(second.toHex(), first.toHex());
}

// A page of many blocks reaches the device in several pieces, and a page held in memory is
// read where it lies: a file device gets the same bytes and gives the same scene.
TEST_F(SceneFileWrite, LargePageIsTheSameThroughMemoryAndAFile)
{
    fillScene(*scene);
    SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(0));
    for (int line = 0; line < 500; ++line) {
        QList<LinePoint> points;
        for (int i = 0; i < 100; ++i)
            points.append(scenetest::point(float(line), float(i)));
        layer.appendItem(scenetest::lineItem(Line::Fineliner, points));
    }
    const QByteArray body = writeBody(*scene);
    ASSERT_GT(body.size(), 2 * 256 * 1024) << "the page must pass the write's gathering size";
    qsizetype total = 0;
    for (const BlockSummary &summary : splitBlocks(body))
        total += 8 + summary.payload.size();
    EXPECT_EQ(total, body.size());

    qztest::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("page.qz"));
    {
        auto file = std::make_shared<QFile>(path);
        ASSERT_TRUE(file->open(QIODevice::WriteOnly));
        file->write(scenefile::versionHeader(6));
        ASSERT_TRUE(SceneFile::writeV6Blocks({file, QStringLiteral("page.qz")}, scene.get(),
                                             SceneFile::defaultBlockBufferSize,
                                             SceneFile::defaultMaxPayloadLength, false));
    }
    EXPECT_TRUE(qztest::readFile(path).mid(kBodyStart) == body) << "the file holds other bytes";

    struct Row
    {
        const char *name;
        std::function<SceneFile::FileHandle()> open;
    };
    const std::vector<Row> rows = {
        {"memory", [&] { return memoryHandle(body); }},
        {"file",
         [&] {
             auto file = std::make_shared<QFile>(path);
             EXPECT_TRUE(file->open(QIODevice::ReadOnly));
             file->seek(kBodyStart);
             return SceneFile::FileHandle {file, QStringLiteral("page.qz")};
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene copy {scene::makeSceneHelpers};
        ASSERT_EQ(SceneFile::readV6(row.open(), &copy).value(), 1);
        EXPECT_TRUE(copy.tree() == scene->tree());
        ASSERT_NE(copy.rootText(), nullptr);
        EXPECT_EQ(copy.rootText()->crdtDocument().plainText(), QStringLiteral("Hello page"));
        copy.stats().loads -= 1;
        EXPECT_TRUE(writeBody(copy) == body) << "written again, the page changed";
    }
}

// A QBuffer that does all its reading and writing through the device calls, as any device
// other than a plain QBuffer does: the reader and writer work in a plain QBuffer's bytes
// directly.
class ThroughTheDeviceBuffer : public QBuffer
{ };

class SceneFileInMemory : public qztest::SceneTest
{ };

// Built in a plain QBuffer's own bytes, a page is what the device calls would have put
// there: behind what stood in front, over what stood behind the position, with the kept
// blocks last, and on a failure the blocks finished before it. The position ends behind
// what was written.
TEST_F(SceneFileInMemory, PlainBufferIsWrittenAsThroughTheDevice)
{
    fillScene(*scene);
    scene->keepRawBlock(block(200, 0, 0, bytes({1, 2, 3})));
    qztest::typeText(*scene->rootText(), QString(300, QLatin1Char('x')));
    std::uint32_t rootText = 0;
    std::uint32_t largestOther = 0;
    for (const BlockSummary &summary : splitBlocks(writeBody(*scene))) {
        const auto size = static_cast<std::uint32_t>(summary.payload.size());
        std::uint32_t &largest = summary.tag == 7 ? rootText : largestOther;
        largest = std::max(largest, size);
    }
    ASSERT_GT(rootText, largestOther) << "the root text must be the one block to grow for";
    const std::uint32_t kDefault = SceneFile::defaultBlockBufferSize;

    struct Row
    {
        const char *name;
        QByteArray before;
        qint64 at;
        std::uint32_t capacity;
        bool written;
    };
    const QByteArray header = scenefile::versionHeader(6);
    const std::vector<Row> rows = {
        {"empty buffer", {}, 0, kDefault, true},
        {"behind the text header", header, kBodyStart, kDefault, true},
        {"over bytes behind the position", header + QByteArray(5000, 'z'), kBodyStart, kDefault,
         true},
        {"root text larger than the buffer", header, kBodyStart, largestOther, true},
        {"a block that does not fit", header, kBodyStart, largestOther / 2, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto write = [&](const std::shared_ptr<QBuffer> &device) {
            device->setData(row.before);
            EXPECT_TRUE(device->open(QIODevice::ReadWrite));
            EXPECT_TRUE(device->seek(row.at));
            EXPECT_EQ(SceneFile::writeV6Blocks({device, QStringLiteral("page.qz")}, scene.get(),
                                               row.capacity, SceneFile::defaultMaxPayloadLength,
                                               false),
                      row.written);
        };
        auto plain = std::make_shared<QBuffer>();
        auto through = std::make_shared<ThroughTheDeviceBuffer>();
        write(plain);
        write(through);
        EXPECT_GT(through->size(), row.at);
        EXPECT_TRUE(plain->data() == through->data())
            << plain->size() << " bytes instead of " << through->size();
        EXPECT_EQ(plain->pos(), through->pos());
    }
}

// Read where it lies, a page in a plain QBuffer gives what reading it through the device
// calls gives: the same result and scene, and the device left at the same position, also
// when the page ends early or holds what cannot be read.
TEST_F(SceneFileInMemory, PlainBufferReadsAsThroughTheDevice)
{
    fillScene(*scene);
    const QByteArray page = writeBody(*scene);
    ASSERT_FALSE(page.isEmpty());
    struct Row
    {
        const char *name;
        QByteArray body;
        std::uint16_t result;
    };
    const std::vector<Row> rows = {
        {"whole page", page, 1},
        {"kept block at the end", page + block(200, 0, 0, bytes({1, 2, 3})), 1},
        {"cut inside the last payload", page.left(page.size() - 3), 0},
        {"cut inside a block header", page + block(200, 0, 0, bytes({1})).left(5), 0},
        {"refused block", page + block(200, 1, 1, bytes({1})), 256},
        {"item that does not decode", page + block(5, 2, 2, bytes({0x14, 0, 0, 0, 0})), 0},
        {"payload longer than the limit",
         page + block(200, 0, 0, {}, {}, SceneFile::defaultMaxPayloadLength + 1), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = [&](const std::shared_ptr<QBuffer> &device, Scene &into) {
            device->setData(scenefile::versionHeader(6) + row.body);
            EXPECT_TRUE(device->open(QIODevice::ReadOnly));
            EXPECT_TRUE(device->seek(kBodyStart));
            EXPECT_EQ(SceneFile::readV6({device, QStringLiteral("page.qz")}, &into).value(),
                      row.result);
        };
        auto plain = std::make_shared<QBuffer>();
        auto through = std::make_shared<ThroughTheDeviceBuffer>();
        Scene fromPlain {scene::makeSceneHelpers};
        Scene fromDevice {scene::makeSceneHelpers};
        read(plain, fromPlain);
        read(through, fromDevice);
        EXPECT_EQ(plain->pos(), through->pos());
        EXPECT_TRUE(fromPlain.tree() == fromDevice.tree());
        ASSERT_EQ(fromPlain.rootText() != nullptr, fromDevice.rootText() != nullptr);
        if (fromPlain.rootText()) {
            EXPECT_EQ(fromPlain.rootText()->crdtDocument().plainText(),
                      fromDevice.rootText()->crdtDocument().plainText());
        }
        EXPECT_EQ(fromPlain.rawBlocks(), fromDevice.rawBlocks());
        if (row.result == 1) {
            EXPECT_TRUE(writeBody(fromPlain) == writeBody(fromDevice));
        }
    }
}

TEST_F(SceneFileWrite, ReadBackSceneHoldsWhatWasWritten)
{
    fillScene(*scene);
    Scene copy {scene::makeSceneHelpers};
    ASSERT_EQ(readBody(writeBody(*scene), copy).value(), 1);
    EXPECT_EQ(copy.layerCount(), 2);
    EXPECT_TRUE(copy.tree() == scene->tree());
    ASSERT_NE(copy.rootText(), nullptr);
    EXPECT_EQ(copy.rootText()->crdtDocument().plainText(), QStringLiteral("Hello page"));
    EXPECT_TRUE(copy.resourceManager().snapshot() == scene->resourceManager().snapshot());
    EXPECT_TRUE(copy.migration() == scene->migration());
}

TEST_F(SceneFileWrite, RecordedBlockVersionsAreWrittenBack)
{
    // A move from a block of version 1 and minVersion 0, a node of version 3 and minVersion
    // 0 (each default applies on its own), and an unknown field at the end of the node.
    const QByteArray move
        = block(1, 1, 0, bytes({0x1F, 1, 20, 0x31, 1, 0x4C, 3, 0, 0, 0, 0x1F, 0, 1}));
    const QByteArray node = block(2, 3, 0, bytes({0x1F, 1, 20, 0xF1, 0x01, 5}));
    const QByteArray body = head() + move + node;
    Scene copy {scene::makeSceneHelpers};
    ASSERT_EQ(readBody(body, copy).value(), 1);
    const std::vector<BlockSummary> blocks = splitBlocks(writeBody(copy));
    std::vector<std::vector<int>> headers;
    for (const BlockSummary &summary : blocks) {
        if (summary.tag == 1 || summary.tag == 2)
            headers.push_back({summary.tag, summary.version, summary.minVersion});
    }
    // The root node was never stored: it takes both defaults, and so do the move and the
    // node of the layer the end of the read gave the page, which had none.
    EXPECT_EQ(
        headers,
        (std::vector<std::vector<int>> {{1, 1, 0}, {1, 1, 1}, {2, 2, 1}, {2, 3, 1}, {2, 2, 1}}));
    const auto stored = std::find_if(blocks.begin(), blocks.end(), [](const BlockSummary &b) {
        return b.tag == 2 && b.version == 3;
    });
    ASSERT_NE(stored, blocks.end());
    EXPECT_TRUE(stored->payload.endsWith(bytes({0xF1, 0x01, 5})));
}

TEST_F(SceneFileWrite, KeptBlocksFollowEverythingElse)
{
    fillScene(*scene);
    const QByteArray kept = block(200, 0, 0, bytes({1, 2, 3}), bytes({9}));
    scene->keepRawBlock(kept);
    scene->keepRawBlock({});
    const QByteArray body = writeBody(*scene);
    EXPECT_TRUE(body.endsWith(kept));
    EXPECT_EQ(blockTags(body).back(), 200);
}

// A payload that does not fit the buffer used to be written with its dropped bytes and a
// length that no longer matched, and the write reported success.
TEST_F(SceneFileWrite, PayloadLargerThanTheBufferFailsTheWrite)
{
    fillScene(*scene);
    QList<LinePoint> points;
    for (int i = 0; i < 400; ++i)
        points.append(scenetest::point(float(i), float(i)));
    layer(0).appendItem(scenetest::lineItem(Line::Ballpointv2, points));

    qztest::CategoryLogCapture log("qz.scenefile");
    auto buffer = std::make_shared<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    EXPECT_FALSE(SceneFile::writeV6Blocks({buffer, QStringLiteral("page.qz")}, scene.get(), 4096,
                                          SceneFile::defaultMaxPayloadLength, false));
    ASSERT_FALSE(log.records().empty());
    EXPECT_TRUE(log.records().back().message.startsWith(
        QStringLiteral("Failed to write block CrdtLineItem in 4096 bytes:")));
    // Every block that went out is whole: the oversized one is not among them.
    const std::vector<BlockSummary> blocks = splitBlocks(buffer->data());
    qsizetype total = 0;
    for (const BlockSummary &summary : blocks)
        total += 8 + summary.payload.size();
    EXPECT_EQ(total, buffer->data().size());
    EXPECT_LT(blocks.back().payload.size(), 4096);
}

TEST_F(SceneFileWrite, RootTextLimitIsChecked)
{
    scene->createRootDocument();
    qztest::typeText(*rootText(), QString(3000, QLatin1Char('x')));
    const QByteArray body = writeBody(*scene, 1024);
    const std::vector<BlockSummary> blocks = splitBlocks(body);
    const auto text = std::find_if(blocks.begin(), blocks.end(),
                                   [](const BlockSummary &b) { return b.tag == 7; });
    ASSERT_NE(text, blocks.end());
    const auto size = static_cast<std::uint32_t>(text->payload.size());
    // The text grew the buffer beyond 1024 bytes to its exact size.
    EXPECT_GT(size, 1024u);

    EXPECT_FALSE(writeBody(*scene, 1024, size).isEmpty());
    qztest::CategoryLogCapture log("qz.scenefile");
    bool ok = true;
    writeBody(*scene, 1024, size - 1, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.messages().back().toStdString(),
              "Failed to write root document in " + std::to_string(size)
                  + " bytes (maximum allowed " + std::to_string(size - 1) + " bytes)");
}

TEST_F(SceneFileWrite, ItemsOfANodeComeInIdOrder)
{
    scene->setAuthor(kWriterA, false, false);
    const crdt::Id older = layer(0).appendItem(scenetest::lineItem(Line::Ballpointv2));
    // Placed in front of the older line, but with the later id.
    const crdt::Id newer = layer(0).insertItemAt(scenetest::lineItem(Line::Pencilv2), 0);
    ASSERT_EQ(layer(0).sequence.begin()->id, newer);

    std::vector<crdt::Id> written;
    for (const BlockSummary &summary : splitBlocks(writeBody(*scene))) {
        if (summary.tag != 5)
            continue;
        serialization::MemoryReader reader(summary.payload.constData(),
                                           std::uint32_t(summary.payload.size()));
        crdt::Id parent;
        crdt::Id id;
        reader.getField(1, parent, 0).getField(2, id, 0);
        written.push_back(id);
    }
    EXPECT_EQ(written, (std::vector<crdt::Id> {older, newer}));
}

TEST_F(SceneFileWrite, DeletedEntryWithoutValueIsATombstone)
{
    SceneTreeNode::ItemRun run;
    run.id = crdt::Id(1, 500);
    run.deletedLength = 3;
    layer(0).integrate(run);
    const std::vector<BlockSummary> blocks = splitBlocks(writeBody(*scene));
    ASSERT_EQ(blocks.back().tag, 8);
    EXPECT_EQ(blocks.back().version, 1);
    EXPECT_EQ(blocks.back().minVersion, 1);
    // Parent, id, both origins, the length; no value field.
    EXPECT_EQ(blocks.back().payload.toHex(' '),
              "1f 00 0b 2f 01 f4 03 3f 00 00 4f 00 00 54 03 00 00 00");
}

TEST_F(SceneFileWrite, EntryWithoutValueOrDeletionFailsTheWrite)
{
    SceneTreeNode::ItemRun run;
    run.id = crdt::Id(1, 500);
    layer(0).integrate(run);
    qztest::CategoryLogCapture log("qz.scenefile");
    bool ok = true;
    writeBody(*scene, SceneFile::defaultBlockBufferSize, SceneFile::defaultMaxPayloadLength, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.messages().back(), QStringLiteral("Attempt to write an item of unknown type"));
}

// Accepts the first n bytes of every write call it is given, and no more.
class ShortDevice : public QBuffer
{
public:
    explicit ShortDevice(qint64 limit) : m_limit(limit) { }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 room = std::max<qint64>(0, m_limit - size());
        return QBuffer::writeData(data, std::min(length, room));
    }

private:
    qint64 m_limit;
};

TEST_F(SceneFileWrite, ShortDeviceWriteFailsTheWrite)
{
    fillScene(*scene);
    auto device = std::make_shared<ShortDevice>(100);
    device->open(QIODevice::WriteOnly);
    qztest::CategoryLogCapture log("qz.scenefile");
    EXPECT_FALSE(SceneFile::writeV6({device, QStringLiteral("page.qz")}, scene.get()));
    ASSERT_FALSE(log.records().empty());
    EXPECT_TRUE(log.records().back().message.startsWith(
        QStringLiteral("Writing file \"page.qz\" error:\nFatal error in puts ")));
}

TEST_F(SceneFileWrite, JsonCopyGoesBesideThePageFile)
{
    // The copy goes through the file-system service.
    FileSystem fileSystem;
    fillScene(*scene);
    qztest::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/page.qz");
    auto withCopy = std::make_shared<QBuffer>();
    withCopy->open(QIODevice::WriteOnly);
    ASSERT_TRUE(SceneFile::writeV6Blocks({withCopy, path}, scene.get(),
                                         SceneFile::defaultBlockBufferSize,
                                         SceneFile::defaultMaxPayloadLength, true));
    EXPECT_EQ(withCopy->data(), writeBody(*scene));
    const QJsonDocument json = QJsonDocument::fromJson(qztest::readFile(path + ".json"));
    EXPECT_TRUE(json.isObject());
    EXPECT_TRUE(json.object().contains(QStringLiteral("Array")));

    // A copy that cannot be written leaves the page file alone.
    auto withoutCopy = std::make_shared<QBuffer>();
    withoutCopy->open(QIODevice::WriteOnly);
    EXPECT_TRUE(SceneFile::writeV6Blocks({withoutCopy, dir.path() + "/missing/page.qz"},
                                         scene.get(), SceneFile::defaultBlockBufferSize,
                                         SceneFile::defaultMaxPayloadLength, true));
    EXPECT_EQ(withoutCopy->data(), withCopy->data());
}

// Seeds of the page file reader's fuzz target: each a split byte (where the merge reader's
// second copy starts) and a body the writer made. Written only when asked for, into the
// folder QZ_PAGEFILE_READER_CORPUS names (fuzz/corpus/pagefile-reader).
// The pages every seed set of the page file's fuzz targets is made from, each given to
// write(name, page) in turn.
void writeSeedPages(Scene &firstLayer,
                    const std::function<void(const char *, const Scene &)> &write)
{
    Scene empty {scene::makeSceneHelpers};
    empty.tree().clear();
    write("empty", empty);
    write("first-layer", firstLayer);
    fillScene(firstLayer);
    firstLayer.keepRawBlock(block(200, 0, 0, bytes({1, 2, 3}), bytes({9})));
    write("full", firstLayer);
    Scene text {scene::makeSceneHelpers};
    text.createRootDocument();
    qztest::typeText(*text.rootText(), QStringLiteral("Some words on a page"));
    write("text", text);
}

// Seeds of the page file reader's fuzz target: each a split byte (where the merge reader's
// second copy starts) and a body the writer made. Written only when asked for, into the
// folder QZ_PAGEFILE_READER_CORPUS names (fuzz/corpus/pagefile-reader).
TEST_F(SceneFileWrite, FuzzSeedsWhenAsked)
{
    const QString folder = qEnvironmentVariable("QZ_PAGEFILE_READER_CORPUS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_PAGEFILE_READER_CORPUS is not set";
    writeSeedPages(*scene, [&](const char *name, const Scene &page) {
        const QByteArray body = writeBody(page);
        ASSERT_FALSE(body.isEmpty());
        const std::vector<BlockSummary> blocks = splitBlocks(body);
        const qsizetype head = 16 + blocks[0].payload.size() + blocks[1].payload.size();
        const char split = static_cast<char>(std::min<qsizetype>(head, 255));
        ASSERT_TRUE(qztest::writeFile(folder + "/" + name, QByteArray(1, split) + body));
    });
}

// Seeds of the JSON reader's fuzz target: the JSON form of each page, into the folder
// QZ_JSON_READER_CORPUS names (fuzz/corpus/json-reader).
TEST_F(SceneFileWrite, JsonFuzzSeedsWhenAsked)
{
    const QString folder = qEnvironmentVariable("QZ_JSON_READER_CORPUS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_JSON_READER_CORPUS is not set";
    writeSeedPages(*scene, [&](const char *name, const Scene &page) {
        QBuffer json;
        json.open(QIODevice::WriteOnly);
        ASSERT_TRUE(SceneFile::writeJsonSceneFile(&json, &page));
        ASSERT_TRUE(qztest::writeFile(folder + "/" + name + ".json", json.data()));
    });
}

// Seeds of the resource listing's fuzz target: whole page files, text header included, into
// the folder QZ_RESOURCE_IDS_CORPUS names (fuzz/corpus/resource-ids).
TEST_F(SceneFileWrite, ResourceIdsFuzzSeedsWhenAsked)
{
    const QString folder = qEnvironmentVariable("QZ_RESOURCE_IDS_CORPUS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_RESOURCE_IDS_CORPUS is not set";
    writeSeedPages(*scene, [&](const char *name, const Scene &page) {
        const QByteArray body = writeBody(page);
        ASSERT_FALSE(body.isEmpty());
        ASSERT_TRUE(qztest::writeFile(folder + "/" + name, scenefile::versionHeader(6) + body));
    });
}

} // namespace
} // namespace scenefiletest
