/*
 * Builds small page files in memory and checks which image names come out of them, or which error
 * text. Helpers assemble a file from the inside out: a table payload, a block header in front of
 * it, then the version header before the blocks. The two table-driven tests pass each row's file
 * through one helper that opens a buffer, moves off the start, extracts, and records the position
 * afterwards. Success and failure are both expected to leave the device where the caller had it.
 * Two further tests cover a device that refuses to seek and a name that is not of the accepted
 * form.
 */
#include "pagefile/pagefile-imagetable.h"
#include "scene/items/sceneresource.h"
#include "scene/pagefile/blockheader.h"
#include "scene/pagefile/pagefile-header.h"
#include "scene/pagefile/scenefile.h"
#include "scene/serialization/tagged-writer.h"

#include "serialization/tagged-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both names are a UUID plus an image extension, the form that extraction lets through; the last
// test shows a path being refused.
const QString kFirstImage = QStringLiteral("0b0c8f52-7f2a-4a3e-9f7e-2d3c4b5a6978.png");
const QString kSecondImage = QStringLiteral("1c1d9a63-8a3b-4b4f-8a8f-3e4d5c6b7a89.jpg");

// The header states the payload's real size, so a block built here is consistent until a test cuts
// bytes off it.
QByteArray blockBytes(std::uint8_t tag, std::uint8_t version, std::uint8_t minVersion,
                      const QByteArray &payload)
{
    const BlockHeader header(tag, version, minVersion, 0,
                             static_cast<std::uint32_t>(payload.size()));
    char bytes[BlockHeader::fixedSize];
    header.headerBytes(bytes);
    return QByteArray(bytes, BlockHeader::fixedSize) + payload;
}

// A block header alone that claims length bytes of payload.
QByteArray claimingHeader(std::uint8_t tag, std::uint32_t length)
{
    // Version and minimum version are both 3, which the reader supports, so for a table the
    // claimed length is the only thing to object to.
    const BlockHeader header(tag, 3, 3, 0, length);
    char bytes[BlockHeader::fixedSize];
    header.headerBytes(bytes);
    return QByteArray(bytes, BlockHeader::fixedSize);
}

// One description per name, each under its own image id.
QByteArray tablePayload(const std::vector<QString> &names)
{
    scene::ImageDescMap table;
    // Varies both the image id and the CRDT id, so the same name given twice makes two map entries
    // instead of one replacing the other. The "one name twice" row depends on this.
    int n = 0;
    for (const QString &name : names) {
        ImageDesc desc;
        desc.name = {name, crdt::Id(1, 20 + n)};
        table.images.insert(QUuid(0x10000000u + n, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), desc);
        ++n;
    }
    // The payload comes from the production writer, so these tests also tie the reader to the
    // format that is really written.
    return taggedtest::writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeImageTablePayload(writer, table);
    });
}

// The reader supports version 3, and the minimum version decides: 4 with minimum 3 or 0 is read, 4
// with minimum 4 is refused.
QByteArray tableBlock(const std::vector<QString> &names, std::uint8_t version = 3,
                      std::uint8_t minVersion = 3)
{
    return blockBytes(blockTagValue(BlockTag::SceneImagesTable), version, minVersion,
                      tablePayload(names));
}

// A block that extraction has to step over. It takes 13 bytes, 8 of header and 5 of payload, and
// the positions in the expected errors count on that size.
QByteArray otherBlock()
{
    return blockBytes(blockTagValue(BlockTag::PageStats), 1, 0,
                      taggedtest::bytes({0x14, 1, 0, 0, 0}));
}

// The version header takes 43 bytes, so the first block starts at position 43, and one that
// follows otherBlock() starts at 43 + 13 = 56.
QByteArray pageFile(const QByteArray &blocks)
{
    return scenefile::versionHeader(6) + blocks;
}

struct Extracted
{
    pestd::expected<std::set<QString>, QString> result;
    qint64 positionAfter = -1;
};

// Starts from position 5, where a caller in the middle of its own reading might stand.
Extracted extract(const QByteArray &file)
{
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    // The cap keeps the seek within the data, since a read-only buffer refuses to seek past its
    // end.
    device.seek(std::min<qint64>(5, file.size()));
    Extracted extracted {SceneFile::extractAllResourceIds(&device), -1};
    // Must be read after the extraction has returned, as it shows whether the position was put
    // back.
    extracted.positionAfter = device.pos();
    return extracted;
}

TEST(SceneFileResourceIds, NamesOfTheFirstImageTable)
{
    struct Row
    {
        const char *name;
        QByteArray file;
        std::set<QString> ids;
    };
    // A legacy page gives an empty set and no error, even though its table holds a name. Expected
    // ids are sets, so the order of names in a table does not matter.
    const std::vector<Row> rows = {
        {"legacy version", scenefile::versionHeader(5) + tableBlock({kFirstImage}), {}},
        {"no blocks", pageFile({}), {}},
        {"no table", pageFile(otherBlock() + otherBlock()), {}},
        {"table after other blocks",
         pageFile(otherBlock() + tableBlock({kSecondImage, kFirstImage})),
         {kFirstImage, kSecondImage}},
        {"one name twice", pageFile(tableBlock({kFirstImage, kFirstImage})), {kFirstImage}},
        {"only the first table",
         pageFile(tableBlock({kFirstImage}) + tableBlock({kSecondImage})),
         {kFirstImage}},
        {"newer table a reader of version 3 may read",
         pageFile(tableBlock({kFirstImage}, 4, 3)),
         {kFirstImage}},
        {"newer optional table", pageFile(tableBlock({kFirstImage}, 4, 0)), {kFirstImage}},
        {"empty table block", pageFile(blockBytes(14, 3, 3, {})), {}},
    };
    for (const Row &row : rows) {
        const Extracted extracted = extract(row.file);
        // The error text is unwrapped only when the assertion fails, so a successful result is
        // never asked for its error.
        ASSERT_TRUE(extracted.result.has_value())
            << row.name << ": " << extracted.result.unwrap_error_as().toStdString();
        EXPECT_EQ(extracted.result.unwrap_as(), row.ids) << row.name;
        EXPECT_EQ(extracted.positionAfter, 5) << row.name;
    }
}

TEST(SceneFileResourceIds, FailuresAreReturnedAsTheirText)
{
    // Built with an explicit size, so the phrase need not end in a null byte.
    const QByteArray phrase(scenefile::versionPhrase, scenefile::versionPhraseSize);
    const QByteArray table = tableBlock({kFirstImage});
    const QByteArray header = scenefile::versionHeader(6);
    struct Row
    {
        const char *name;
        QByteArray file;
        QString error;
    };
    // Positions in the texts are where the offending block starts. Cutting 2 bytes off the table
    // leaves its header claiming size - 8 while size - 10 can be read. In the malformed table,
    // 0x11 is field 1 of type 1 where type 12 is expected. A claim of exactly 104857600 passes the
    // length limit, which is therefore inclusive, and fails only because 3 bytes follow.
    const std::vector<Row> rows = {
        {"short header", phrase + "6", QStringLiteral("Failed to read the version header")},
        {"other phrase", QByteArray(phrase).replace("lines", "notes") + "6          ",
         QStringLiteral("Expected, but couldn't find the version header")},
        {"leading blank", phrase + " 6         ",
         QStringLiteral("Failed to parse the version header")},
        {"tab after the digit", phrase + "6\t         ",
         QStringLiteral(
             "Expected white space padding to complete the version number to 11 characters")},
        {"block header cut short", header + otherBlock() + QByteArray(3, '\0'),
         QStringLiteral("Corrupted header detected at pos: 56")},
        {"table payload cut short", header + table.left(table.size() - 2),
         QStringLiteral("Unable to read payload for block with tag 14 at position 43 bytes read: "
                        "%1  header length: %2")
             .arg(table.size() - 10)
             .arg(table.size() - 8)},
        {"table of a version too new", pageFile(otherBlock() + tableBlock({kFirstImage}, 4, 4)),
         QStringLiteral("Lines file is created with a higher version than supported (3 < 4) for "
                        "tag 14 at position 56")},
        {"malformed table", pageFile(blockBytes(14, 3, 3, taggedtest::bytes({0x11, 0x00}))),
         QStringLiteral("Serialization type (1) does not match actual type (12) at position 1")},
        // 51 bytes: a skip wrapped at 32 bits would land on this block again, for ever.
        {"block running past the end", header + claimingHeader(200, 0xFFFFFFF8),
         QStringLiteral("Block with tag 200 at position 43 runs past the end of the file, header "
                        "length: 4294967288")},
        // 51 bytes whose table would take a buffer of 4 GiB.
        {"table claiming 4 GiB", header + claimingHeader(14, 0xFFFFFFFF),
         QStringLiteral("Lines file header length (4294967295) is greater than expected maximum "
                        "(104857600) at position 43")},
        // Below the limit, but far more than the file holds: no buffer of that size either.
        {"table claiming 100 MiB", header + claimingHeader(14, 104857600) + "abc",
         QStringLiteral("Unable to read payload for block with tag 14 at position 43 bytes read: "
                        "3  header length: 104857600")},
    };
    for (const Row &row : rows) {
        const Extracted extracted = extract(row.file);
        ASSERT_FALSE(extracted.result.has_value()) << row.name;
        // Trimmed because the expected texts leave out any white space around the message.
        EXPECT_EQ(extracted.result.unwrap_error_as().trimmed(), row.error) << row.name;
        EXPECT_EQ(extracted.positionAfter, 5) << row.name;
    }
}

// A device that cannot seek stays where it is.
TEST(SceneFileResourceIds, FailedSeekLeavesThePositionAlone)
{
    class UnseekableBuffer : public QBuffer
    {
    public:
        bool seek(qint64) override { return false; }
    };
    UnseekableBuffer device;
    device.setData(pageFile(tableBlock({kFirstImage})));
    device.open(QIODevice::ReadOnly);
    // Reading moves the position without a seek, and 7 differs from the start, so a position reset
    // to 0 would be noticed.
    device.read(7);
    const auto result = SceneFile::extractAllResourceIds(&device);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.unwrap_error_as(), QStringLiteral("File seek failed"));
    EXPECT_EQ(device.pos(), 7);
}

// Names come from other devices and become file names: only the resource form passes.
TEST(SceneFileResourceIds, NamesNotOfTheResourceFormAreLeftOutWithAWarning)
{
    const QString outside = QStringLiteral("../../secret.png");
    // The capture has to exist before the extraction runs, or the warning would be missed.
    qztest::CategoryLogCapture log("qz.scene.resourcemanager");
    const Extracted extracted = extract(pageFile(tableBlock({kFirstImage, outside})));
    ASSERT_TRUE(extracted.result.has_value());
    // A refused name costs only itself: the call still succeeds and the valid name beside it is
    // returned.
    EXPECT_EQ(extracted.result.unwrap_as(), std::set<QString> {kFirstImage});
    // An assertion that stops the test, because the checks below index the first message.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].startsWith(QStringLiteral("Refused image resource name")))
        << log.messages()[0].toStdString();
    EXPECT_TRUE(log.messages()[0].contains(outside)) << log.messages()[0].toStdString();
}

} // namespace
