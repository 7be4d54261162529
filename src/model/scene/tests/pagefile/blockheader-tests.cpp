/*
 * Pins the page file's block header: its packing into eight bytes, the choice between decoding,
 * keeping raw and refusing a block, the names and numbers of tags, and the warning for a refused
 * version. The tests are independent of each other and need no file, since headers are constructed
 * directly from tag, version, minVersion, extra header length and payload length.
 */
#include "scene/pagefile/blockheader.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(BlockHeader, PacksTheEightBytesAsTheyLieInTheFile)
{
    const BlockHeader header(5, 3, 2, 7, 0x01020304);
    // From the top byte down: tag 05, version 03, minVersion 02, extra header length 07, then the
    // payload length in the low four bytes.
    EXPECT_EQ(header.header(), 0x0503020701020304ull);
    EXPECT_EQ(header.payloadLength(), 0x01020304u);
    EXPECT_EQ(header.extraHeaderLength(), 7);
    EXPECT_EQ(header.minVersion(), 2);
    EXPECT_EQ(header.version(), 3);
    EXPECT_EQ(header.tag(), 5);
    // The constructor leaves the extra header to the reader.
    EXPECT_TRUE(header.extraHeader().empty());
    // The declared extra length of 7 is not part of this size while the extra header is empty.
    EXPECT_EQ(header.blockHeaderSize(), 8u);

    char bytes[BlockHeader::fixedSize];
    header.headerBytes(bytes);
    // The packed value in little-endian order, so the payload length comes first and the tag last.
    EXPECT_EQ(QByteArray(bytes, 8), QByteArray::fromHex("0403020107020305"));
}

// For a known tag, minVersion decides once the version is too new: tag 5 is decoded as 3/2 but
// refused as 3/3. For the unknown tag 200, version 1 is kept raw with minVersion 0 and refused
// with minVersion 1.
TEST(BlockHeader, Disposition)
{
    struct Row
    {
        const char *name;
        std::uint8_t tag;
        std::uint8_t version;
        std::uint8_t minVersion;
        BlockDisposition expected;
    };
    using enum BlockDisposition;
    const Row rows[] = {
        {"line item of the supported version", 5, 2, 2, Decodable},
        {"newer line item an older reader may decode", 5, 3, 2, Decodable},
        {"newer line item that needs a newer reader", 5, 3, 3, Refused},
        // minVersion 0 is at or below any supported version: decoded, newer fields going to
        // the raw tails.
        {"newer optional line item", 5, 3, 0, Decodable},
        {"unknown tag of version 0", 200, 0, 0, Decodable},
        {"unknown optional tag", 200, 1, 0, KeepRaw},
        {"unknown mandatory tag", 200, 1, 1, Refused},
        {"text item: decodable, though no reader has a decoder", 6, 1, 1, Decodable},
        {"second conversion block", 0, 1, 1, Refused},
        {"newer statistics with minVersion 0", 10, 2, 0, Decodable},
        {"statistics that need a newer reader", 10, 2, 2, Refused},
        {"migration block of its own, optional", 12, 1, 0, KeepRaw},
        {"array block, mandatory", 11, 1, 1, Refused},
        {"image table of version 3", 14, 3, 3, Decodable},
        {"image table of version 4, minVersion 3", 14, 4, 3, Decodable},
        {"image table that needs version 4", 14, 4, 4, Refused},
        {"author table of version 2", 9, 2, 2, Refused},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(blockDisposition(BlockHeader(row.tag, row.version, row.minVersion, 0, 0)),
                  row.expected);
    }
}

TEST(BlockHeader, TagNames)
{
    EXPECT_EQ(blockTagName(0), QStringLiteral("Conversion"));
    EXPECT_EQ(blockTagName(9), QStringLiteral("Uuid2Index"));
    EXPECT_EQ(blockTagName(15), QStringLiteral("CrdtImageItem"));
    // 15 is the last number with a name here; from 16 on the name is the decimal number itself.
    EXPECT_EQ(blockTagName(16), QStringLiteral("16"));
    EXPECT_EQ(blockTagName(255), QStringLiteral("255"));
}

TEST(BlockHeader, ItemBlockTags)
{
    EXPECT_EQ(itemBlockTag(1), blockTagValue(BlockTag::CrdtGlyphItem));
    EXPECT_EQ(itemBlockTag(2), blockTagValue(BlockTag::CrdtGroupItem));
    EXPECT_EQ(itemBlockTag(3), blockTagValue(BlockTag::CrdtLineItem));
    EXPECT_EQ(itemBlockTag(6), blockTagValue(BlockTag::CrdtTombstoneItem));
    EXPECT_EQ(itemBlockTag(7), blockTagValue(BlockTag::CrdtImageItem));
    // The two gaps between the known kinds, and the neighbours on either side of them.
    for (int kind : {0, 4, 5, 8}) {
        try {
            itemBlockTag(kind);
            // Reached only if the call returned instead of throwing.
            ADD_FAILURE() << "kind " << kind << " has a tag";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(std::string(error.what()),
                      "Unhandled SceneItem type (" + std::to_string(kind) + ")");
        }
    }
}

TEST(BlockHeader, RefusalWarning)
{
    // The capture has to exist before the warning is issued, or there would be no record to check.
    qztest::CategoryLogCapture log("qz.scenefile");
    // The arguments are the supported version, the version needed, the tag and the position.
    warnBlockVersionRefused(2, 3, 5, 43);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].type, QtWarningMsg);
    EXPECT_EQ(log.records()[0].message,
              QStringLiteral("Lines file is created with a higher version than supported (2 < 3) "
                             "for tag 5 at position 43"));
}

} // namespace
