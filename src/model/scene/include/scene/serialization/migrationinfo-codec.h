#pragma once

// The stored migration record: field 1 the migration id, 2 the device byte, 3 the legacy
// flag, then the bytes this version does not know. The page file carries it as the payload
// of its conversion block; the JSON mirror has no name for field 3 and keys it "3".

#include "scene/model/migrationinfo.h"
#include "scene/serialization/json-sink.h"
#include "scene/serialization/tagged-encoding.h"

#include <cstdint>

namespace serialization {

namespace fieldnames {
inline constexpr const char *migrationInfo[] = {"skip", "migrationId", "device"};
}

// Every field is written, also while the id is not set.
template<typename W>
void writeMigrationInfo(W &writer, const MigrationInfo &info)
{
    if constexpr (std::is_same_v<W, JsonWriter>)
        writer.setFieldNames(fieldnames::migrationInfo);
    writer.putField(1, info.migrationId).putField(2, info.device).putField(3, info.migratedLegacy);
    writer.putBytes(info.trailingBytes);
}

// Absent fields keep their values; limit is the end of the record (0: none, and then no
// trailing bytes are taken).
template<typename R>
void readMigrationInfo(R &reader, MigrationInfo &info, std::uint32_t limit)
{
    reader.getField(1, info.migrationId, limit)
        .getField(2, info.device, limit)
        .getField(3, info.migratedLegacy, limit);
    info.trailingBytes.clear();
    if (limit != 0)
        reader.readBytes(info.trailingBytes, limit);
}

} // namespace serialization
