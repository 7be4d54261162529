/*
 * Writes a root text item to a memory payload and reads it back, checking position, parent, block
 * versions and bytes of unknown fields. The version numbers aren't part of the payload; they are
 * passed to the reader and must be remembered by the item it returns.
 */
#include "pagefile/pagefile-roottext.h"

#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPointF>

using crdt::Id;
using taggedtest::bytes;
using taggedtest::writeMemory;

namespace {

QByteArray writeItem(const SceneTextItem &item)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeRootTextPayload(writer, item);
    });
}

std::shared_ptr<SceneTextItem> readItem(const QByteArray &payload, crdt::UuidIndexMap &authors,
                                        std::uint8_t version, std::uint8_t minVersion)
{
    serialization::MemoryReader reader(payload.constData(),
                                       static_cast<std::uint32_t>(payload.size()));
    return scenefile::readRootTextPayload(
        reader, authors, static_cast<std::uint32_t>(payload.size()), version, minVersion);
}

TEST(RootTextBlock, ReadItemKeepsItsBlockVersionsAndUnknownFields)
{
    // Declared before the items so that it is destroyed after them. The source and the item read
    // back are built with the same map.
    crdt::UuidIndexMap authors;
    SceneTextItem source(authors, nullptr);
    source.parentId = Id(1, 7);
    source.setPosition(QPointF(-370, 234));
    source.setTextWidth(740);
    // A field 6 of a newer writer, after the settings.
    source.trailingBytes = {0x64, 0x01, 0x02, 0x03, 0x04};
    const QByteArray payload = writeItem(source);
    // The size is computed separately from writing, so it has to agree with the real output,
    // including the trailing bytes.
    EXPECT_EQ(scenefile::rootTextPayloadSize(source), std::uint32_t(payload.size()));
    EXPECT_TRUE(payload.endsWith(bytes({0x64, 0x01, 0x02, 0x03, 0x04})));

    // Versions 2 and 1 differ from the 1 and 1 of a newly made item, so the checks below can tell
    // remembered versions from defaults.
    const auto read = readItem(payload, authors, 2, 1);
    EXPECT_EQ(read->scene(), nullptr);
    EXPECT_EQ(read->parentId, Id(1, 7));
    EXPECT_EQ(read->position(), QPointF(-370, 234));
    EXPECT_EQ(read->trailingBytes, source.trailingBytes);
    EXPECT_EQ(scenefile::rootTextBlockVersion(*read), 2);
    EXPECT_EQ(scenefile::rootTextBlockMinVersion(*read), 1);
    // Comparing the bytes also covers the text width and the contents that aren't checked one by
    // one.
    EXPECT_EQ(writeItem(*read), payload);

    // Made by the program: the current versions.
    EXPECT_EQ(scenefile::rootTextBlockVersion(source), 1);
    EXPECT_EQ(scenefile::rootTextBlockMinVersion(source), 1);
}

TEST(RootTextBlock, EmptyPayloadGivesAnEmptyItem)
{
    crdt::UuidIndexMap authors;
    SceneTextItem source(authors, nullptr);
    source.parentId = Id(1, 7);
    source.trailingBytes = {0x64, 0x01, 0x02, 0x03, 0x04};
    // Bytes behind the payload must not be read as its fields.
    const QByteArray buffer = writeItem(source);
    serialization::MemoryReader reader(buffer.constData(),
                                       static_cast<std::uint32_t>(buffer.size()));
    // The buffer holds a complete record with parent 1:7, but the length given is 0. The null
    // parent, the empty tail and position 0 show that the length is the limit, not the buffer's
    // end.
    const auto read = scenefile::readRootTextPayload(reader, authors, 0, 1, 1);
    EXPECT_EQ(read->parentId, Id());
    EXPECT_TRUE(read->trailingBytes.empty());
    EXPECT_EQ(reader.position(), 0u);
}

} // namespace
