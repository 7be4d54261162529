#include "pagefile/pagefile-roottext.h"

namespace scenefile {

std::shared_ptr<SceneTextItem> readRootTextPayload(serialization::MemoryReader &reader,
                                                   crdt::UuidIndexMap &authors,
                                                   std::uint32_t payloadLength,
                                                   std::uint8_t version, std::uint8_t minVersion)
{
    auto item = std::make_shared<SceneTextItem>(authors, nullptr);
    item->fileVersion = version;
    item->fileMinVersion = minVersion;
    // A limit of 0 would mean "no limit" to the codec and read the bytes behind the payload.
    if (payloadLength != 0)
        serialization::readRootText(reader, *item, payloadLength);
    return item;
}

std::uint32_t rootTextPayloadSize(const SceneTextItem &item)
{
    int count = 0;
    serialization::CountingWriter writer(&count);
    serialization::writeRootText(writer, item);
    return static_cast<std::uint32_t>(count);
}

} // namespace scenefile
