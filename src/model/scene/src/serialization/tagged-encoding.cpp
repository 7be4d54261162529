#include "scene/serialization/tagged-encoding.h"

#include "items/sceneitem-log.h"

#include "shared/log.h"

#include <fmt/format.h>

#include <stdexcept>

namespace serialization::detail {

void throwTagTypeOutOfRange(std::uint8_t typeCode)
{
    throw std::runtime_error(fmt::format("Local tag type is out of range ({})", typeCode));
}

void warnDroppedTrailingBytes(std::size_t count)
{
    LOG_WARNING(lcSceneItem, "Dropping {} kept bytes that would be read as a field", count);
}

} // namespace serialization::detail

namespace serialization {

bool trailingBytesFollowFields(const std::vector<std::uint8_t> &bytes, std::uint8_t lastIndex,
                               std::uint8_t highestIndex)
{
    // Behind the record's last field a reader reads no tag.
    if (bytes.empty() || lastIndex >= highestIndex)
        return true;
    // As the readers' tag varint: at most four bytes.
    std::uint32_t tag = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i == bytes.size())
            return false;
        tag |= std::uint32_t(bytes[i] & 0x7f) << (7 * i);
        if ((bytes[i] & 0x80) == 0)
            break;
    }
    const std::uint8_t index = tagIndex(static_cast<std::uint16_t>(tag));
    return index <= lastIndex || index > highestIndex;
}

} // namespace serialization
