#pragma once

// Reading and writing helpers for the tests of the item value codecs.

#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>

#include <cstdint>
#include <string>

namespace codectest {

using taggedtest::bytes;
using taggedtest::hex;

struct ReadOutcome
{
    std::int32_t level = 0;
    std::string errorText;
    std::uint32_t position = 0;
    // What the read failed with; empty when it did not fail.
    std::string failure;
};

// body(reader) reads from a memory reader over data.
template<typename F>
ReadOutcome readMemory(const QByteArray &data, F &&body)
{
    serialization::MemoryReader reader(data.constData(), static_cast<std::uint32_t>(data.size()));
    ReadOutcome outcome;
    outcome.failure = taggedtest::failureOf([&] { body(reader); });
    outcome.level = reader.level();
    outcome.errorText = reader.errorText();
    outcome.position = reader.position();
    return outcome;
}

// Writes with the memory, counting and device sinks, which must agree; the memory bytes.
template<typename F>
QByteArray writeAllSinks(F &&body, std::uint32_t capacity = 1 << 16)
{
    const QByteArray memory = taggedtest::writeMemory(body, capacity);
    EXPECT_EQ(taggedtest::writeCounting(body), memory.size());
    const QByteArray device = taggedtest::writeDevice(body);
    EXPECT_TRUE(device == memory) << "device " << device.size() << " bytes, memory "
                                  << memory.size() << " bytes";
    return memory;
}

template<typename F>
QJsonObject writeJson(F &&body)
{
    serialization::JsonWriter writer;
    body(writer);
    return writer.object();
}

inline std::string jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace codectest
