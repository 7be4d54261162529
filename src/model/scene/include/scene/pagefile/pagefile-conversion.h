#pragma once

// The conversion block at the head of a page file: the scene's migration record (field 1
// the migration id, 2 the device byte, 3 the legacy flag, then the bytes this version does
// not know). Its ids are read through the author conversion installed from the file's
// author table, so it is read after that table.

#include "scene/model/migrationinfo.h"
#include "scene/serialization/migrationinfo-codec.h"

#include <cstdint>

namespace scenefile {

inline constexpr std::uint8_t conversionBlockVersion = 1;
inline constexpr std::uint8_t conversionBlockMinVersion = 1;

// Into a record that starts as a fresh one about to be read (id 0, device 0, legacy flag
// 1); absent fields keep those values. An empty payload holds no field.
template<typename R>
void readConversionPayload(R &reader, MigrationInfo &info, std::uint32_t payloadLength)
{
    if (payloadLength == 0) {
        info.trailingBytes.clear();
        return;
    }
    serialization::readMigrationInfo(reader, info, payloadLength);
}

// All three fields, also while the id is not set, then the bytes kept from the read.
template<typename W>
void writeConversionPayload(W &writer, const MigrationInfo &info)
{
    serialization::writeMigrationInfo(writer, info);
}

} // namespace scenefile
