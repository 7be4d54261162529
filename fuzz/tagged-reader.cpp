// Feeds arbitrary payloads to the tagged reader over memory and over a device. Whatever the
// bytes, a read either succeeds or fails with its text, never crashes, hangs or allocates
// beyond the payload, and both sources come to the same result. A value that was read is
// written through the memory, counting and device sinks, which must agree byte for byte,
// and through the JSON mirror.

#include "fuzz-support.h"

#include "serialization/tagged-sample.h"

#include "scene/serialization/text-value-codec.h"

#include <QBuffer>
#include <QByteArray>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

using taggedtest::Sample;

namespace {

using fuzzsupport::check;

template<typename R, typename T>
std::pair<bool, std::string> readValue(R &reader, T &value, std::uint32_t limit)
{
    const auto result
        = serialization::guarded([&] { serialization::Codec<T>::read(reader, value, limit); });
    return {bool(result), result ? std::string() : result.unwrap_error_as()};
}

// Memory and device readers agree; what was read is written alike by every sink.
template<typename T>
void readAndWriteBack(const QByteArray &payload, std::uint32_t readLimit, T &fromMemory,
                      T &fromDevice)
{
    const auto size = static_cast<std::uint32_t>(payload.size());
    serialization::MemoryReader memory(payload.constData(), size);
    const auto memoryResult = readValue(memory, fromMemory, readLimit);

    QBuffer device;
    device.setData(payload);
    device.open(QIODevice::ReadOnly);
    serialization::DeviceReader deviceReader(&device);
    const auto deviceResult = readValue(deviceReader, fromDevice, readLimit);
    check(memoryResult == deviceResult);
    if (!memoryResult.first)
        return;
    check(memory.position() == deviceReader.position());

    const auto write = [&](auto &writer) { serialization::Codec<T>::write(writer, fromMemory); };
    int count = 0;
    serialization::CountingWriter counter(&count);
    write(counter);
    // An empty sub-block needs room for its tag and length until it is taken back.
    constexpr int takenBackRoom = 64;
    QByteArray buffer(count + takenBackRoom, '\0');
    serialization::MemoryWriter writer(buffer.data(),
                                       static_cast<std::uint32_t>(count + takenBackRoom));
    write(writer);
    check(writer.level() == 0);
    check(writer.position() == static_cast<std::uint32_t>(count));
    buffer.truncate(count);

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    serialization::DeviceWriter deviceWriter(&out);
    write(deviceWriter);
    check(out.data().left(count) == buffer);

    serialization::JsonWriter json;
    json.putField(1, fromMemory);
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
    // The first byte chooses whether the payload's length is the limit, as for blocks, or
    // there is none, as for the device reads of headers; and whether the payload is read as
    // the test record or as a page's rich text, which also places crafted items in a
    // sequence. The payload is the rest.
    const std::uint8_t mode = data[0];
    const QByteArray payload(reinterpret_cast<const char *>(data + 1),
                             static_cast<qsizetype>(size - 1));
    const std::uint32_t readLimit = (mode & 1) ? 0 : static_cast<std::uint32_t>(size - 1);
    if (mode & 2) {
        crdt::UuidIndexMap authors = crdt::UuidIndexMap::withFixedAuthors();
        crdt::TextDocument fromMemory(authors);
        crdt::TextDocument fromDevice(authors);
        readAndWriteBack(payload, readLimit, fromMemory, fromDevice);
        check(fromMemory.plainText() == fromDevice.plainText());
        fromMemory.idAt(fromMemory.length() / 2);
    } else {
        Sample fromMemory;
        Sample fromDevice;
        readAndWriteBack(payload, readLimit, fromMemory, fromDevice);
    }
    return 0;
}
