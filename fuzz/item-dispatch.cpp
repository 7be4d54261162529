// Feeds arbitrary item values to the item dispatch over memory and over a device, into an
// item of a kind the first byte chooses (or none). Whatever the bytes, a read either
// succeeds or fails with its text, never crashes, hangs or allocates beyond the value, and
// both sources come to the same result and position. A value that was read is written
// through the memory, counting and device sinks, which must agree byte for byte, and
// through the JSON mirror, and read once more.

#include "fuzz-support.h"

#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/serialization/itemdispatch.h"
#include "scene/text/sceneglyphrange.h"

#include <QBuffer>
#include <QByteArray>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using fuzzsupport::check;

std::shared_ptr<SceneItem> heldItem(std::uint8_t kind, std::uint8_t version)
{
    std::shared_ptr<SceneItem> item;
    switch (kind % 5) {
    case 1:
        item = std::make_shared<SceneGlyphRangeItem>();
        break;
    case 2:
        item = std::make_shared<SceneGroupItem>(crdt::Id(), nullptr);
        break;
    case 3:
        item = std::make_shared<SceneLineItem>();
        break;
    case 4:
        item = std::make_shared<SceneImageItem>();
        break;
    default:
        return nullptr;
    }
    item->fileVersion = version;
    return item;
}

struct ReadResult
{
    std::string failure;
    std::int32_t level = 0;
    std::uint32_t position = 0;

    bool operator==(const ReadResult &) const = default;
};

template<typename R>
ReadResult readInto(R &reader, SceneItem *item, std::uint32_t limit)
{
    ReadResult result;
    const auto outcome
        = serialization::guarded([&] { serialization::readSceneItem(reader, item, limit); });
    if (!outcome)
        result.failure = outcome.unwrap_error_as();
    result.level = reader.level();
    result.position = reader.position();
    return result;
}

// Every sink writes the same bytes; the memory sink's.
QByteArray writeEverywhere(const SceneItem &item)
{
    const auto write = [&](auto &writer) { serialization::writeSceneItem(writer, item); };
    int count = 0;
    serialization::CountingWriter counter(&count);
    write(counter);
    QByteArray buffer(count, '\0');
    serialization::MemoryWriter writer(buffer.data(), static_cast<std::uint32_t>(count));
    write(writer);
    check(writer.level() == 0);
    check(writer.position() == static_cast<std::uint32_t>(count));

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    serialization::DeviceWriter deviceWriter(&out);
    write(deviceWriter);
    check(out.data() == buffer);

    serialization::JsonWriter json;
    serialization::writeSceneItemJson(json, item);
    return buffer;
}

} // namespace

// Warnings about crafted items would cost most of the time.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    // The first byte: bits 0-2 the kind of item held (0 none, 1 glyph range, 2 group, 3 line,
    // 4 image), bit 3 a version-1 value, bit 4 no limit. The value is the rest.
    const std::uint8_t mode = data[0];
    const std::uint8_t kind = mode & 7;
    const std::uint8_t version = (mode & 8) ? 1 : 0;
    const QByteArray value(reinterpret_cast<const char *>(data + 1),
                           static_cast<qsizetype>(size - 1));
    const auto length = static_cast<std::uint32_t>(value.size());
    const std::uint32_t limit = (mode & 16) ? 0 : length;

    const auto fromMemory = heldItem(kind, version);
    serialization::MemoryReader memory(value.constData(), length);
    const ReadResult memoryResult = readInto(memory, fromMemory.get(), limit);

    const auto fromDevice = heldItem(kind, version);
    QBuffer device;
    device.setData(value);
    device.open(QIODevice::ReadOnly);
    serialization::DeviceReader deviceReader(&device);
    const ReadResult deviceResult = readInto(deviceReader, fromDevice.get(), limit);
    check(memoryResult.failure == deviceResult.failure);
    if (!memoryResult.failure.empty() || !fromMemory)
        return 0;
    check(memoryResult.position == deviceResult.position);
    if (limit != 0)
        check(memoryResult.position >= limit);

    const QByteArray written = writeEverywhere(*fromMemory);
    check(written == writeEverywhere(*fromDevice));
    // The written form reads again. It need not give the same value: a crafted value can
    // hide a field behind one that is not written back (a null move id, say).
    const auto again = heldItem(kind, fromMemory->fileVersion);
    serialization::MemoryReader rereader(written.constData(),
                                         static_cast<std::uint32_t>(written.size()));
    readInto(rereader, again.get(), static_cast<std::uint32_t>(written.size()));
    return 0;
}
