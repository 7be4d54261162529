// Feeds arbitrary payloads to the tagged reader over memory and over a device. Whatever the
// bytes, a read either succeeds or fails with its text, never crashes, hangs or allocates
// beyond the payload, and both sources come to the same result. A value that was read is
// written through the memory, counting and device sinks, which must agree byte for byte.

#include "tagged-sample.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

using taggedtest::Sample;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

template<typename R>
std::pair<bool, std::string> readRecord(R &reader, Sample &record, std::uint32_t limit)
{
    const auto result = serialization::guarded(
        [&] { serialization::Codec<Sample>::read(reader, record, limit); });
    return {bool(result), result ? std::string() : result.unwrap_error_as()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto limit = static_cast<std::uint32_t>(size);

    // The first byte chooses whether the payload's length is the limit, as for blocks, or
    // there is none, as for the device reads of headers.
    const std::uint32_t readLimit = size > 0 && (data[0] & 1) ? 0 : limit;

    serialization::MemoryReader memory(payload.constData(), limit);
    Sample fromMemory;
    const auto memoryResult = readRecord(memory, fromMemory, readLimit);

    QBuffer device;
    device.setData(payload);
    device.open(QIODevice::ReadOnly);
    serialization::DeviceReader deviceReader(&device);
    Sample fromDevice;
    const auto deviceResult = readRecord(deviceReader, fromDevice, readLimit);
    check(memoryResult == deviceResult);
    if (!memoryResult.first)
        return 0;
    check(memory.position() == deviceReader.position());

    const auto write
        = [&](auto &writer) { serialization::Codec<Sample>::write(writer, fromMemory); };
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
    check(out.data().left(count) == buffer);

    serialization::JsonWriter json;
    json.putField(1, fromMemory);
    return 0;
}
