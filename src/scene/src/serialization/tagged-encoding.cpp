/*
 * Throws the error for a bad tag type, with the offending code in its message.
 */
#include "scene/serialization/tagged-encoding.h"

#include <fmt/format.h>

#include <stdexcept>

namespace serialization::detail {

void throwTagTypeOutOfRange(std::uint8_t typeCode)
{
    throw std::runtime_error(fmt::format("Local tag type is out of range ({})", typeCode));
}

} // namespace serialization::detail
