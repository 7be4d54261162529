#pragma once

// The scene image table block: field 1, the list of descriptions (per element the image
// UUID in the reversed stored form, then register 1 the resource name, register 2 the
// optional rectangle and the description's trailing bytes), then the table's trailing bytes.
// A UUID stored twice gives its last description.

#include "scene/items/sceneresource.h"
#include "scene/pagefile/pagefile-register.h"
#include "serialization/uuid-codec.h"

#include <QList>
#include <QUuid>

#include <algorithm>

#include <cstdint>
#include <utility>
#include <vector>

namespace scenefile {

inline constexpr std::uint8_t imageTableBlockVersion = 3;
inline constexpr std::uint8_t imageTableBlockMinVersion = 3;

// Into table, which is emptied first. A description that cannot be read fails the whole
// payload, and table is then left empty: no part of a table is handed on. Names are taken
// as stored; they are checked where they become resource names.
template<typename R>
void readImageTablePayload(R &reader, scene::ImageDescMap &table, std::uint32_t payloadLength)
{
    table = scene::ImageDescMap();
    if (payloadLength == 0)
        return;
    std::vector<std::pair<QUuid, ImageDesc>> entries;
    reader.getSubBlock(1, payloadLength, [&](std::uint32_t end) {
        if (end <= reader.position())
            return;
        reader.readList(end, [&](std::uint32_t entryEnd) {
            const QUuid id = serialization::getUuid(reader, entryEnd);
            reader.checkOverflow(entryEnd);
            ImageDesc desc;
            readRegister(reader, 1, desc.name, entryEnd);
            readRegister(reader, 2, desc.rect, entryEnd);
            readRawTail(reader, desc.trailingBytes, entryEnd);
            entries.emplace_back(id, std::move(desc));
        });
    });
    for (auto &[id, desc] : entries)
        table.images.insert(id, std::move(desc));
    readRawTail(reader, table.trailingBytes, payloadLength);
}

// Readers do not depend on the order, but the hash's order changes with its seed from
// process to process, so the same scene would not give the same bytes twice: the
// descriptions go out sorted by UUID. An empty table still writes field 1, holding the
// count 0.
template<typename W>
void writeImageTablePayload(W &writer, const scene::ImageDescMap &table)
{
    QList<QUuid> ids = table.images.keys();
    std::sort(ids.begin(), ids.end());
    writer.putSubBlock(1, [&] {
        writer.putVarUInt64(static_cast<std::uint64_t>(ids.size()));
        for (const QUuid &id : ids) {
            const ImageDesc &desc = *table.images.constFind(id);
            writer.putListElement([&] {
                serialization::putUuid(writer, id);
                writeRegister(writer, 1, desc.name);
                writeRegister(writer, 2, desc.rect);
                writer.putBytes(desc.trailingBytes);
            });
        }
    });
    writer.putBytes(table.trailingBytes);
}

} // namespace scenefile
