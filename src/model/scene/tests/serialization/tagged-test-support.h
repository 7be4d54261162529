#pragma once

// Byte helpers and sinks for the tests of the encoding, the readers, the writers and the JSON
// mirror.

#include "serialization/tagged-sample.h"

#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace taggedtest {

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(static_cast<char>(value));
    return result;
}

// What a read or write failed with; empty when it did not fail.
template<typename F>
std::string failureOf(F &&body)
{
    const auto result = serialization::guarded(body);
    return result ? std::string() : result.unwrap_error_as();
}

inline std::string hex(const QByteArray &data)
{
    return data.toHex(' ').toUpper().toStdString();
}

// Writes with a memory sink of ample capacity and gives what it holds.
template<typename F>
QByteArray writeMemory(F &&body, std::uint32_t capacity = 1 << 16)
{
    QByteArray buffer(static_cast<qsizetype>(capacity), '\0');
    serialization::MemoryWriter writer(buffer.data(), capacity);
    body(writer);
    EXPECT_EQ(writer.level(), 0) << writer.errorText();
    buffer.truncate(writer.position());
    return buffer;
}

template<typename F>
int writeCounting(F &&body)
{
    int count = 0;
    serialization::CountingWriter writer(&count);
    body(writer);
    return count;
}

// What the device holds up to the writer's position: a sub-block taken back is not cut
// off the device, later writes cover it.
template<typename F>
QByteArray writeDevice(F &&body)
{
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    serialization::DeviceWriter writer(&device);
    body(writer);
    return device.data().left(writer.position());
}

} // namespace taggedtest
