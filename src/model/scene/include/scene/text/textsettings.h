#pragma once

#include "crdt/lwwregister.h"

#include <cstdint>
#include <vector>

namespace scene {

// The text item's settings: the width as last written, and what this version does not read.
struct TextSettings
{
    crdt::LwwRegister<float> textWidth;
    std::vector<std::uint8_t> trailingBytes;

    bool operator==(const TextSettings &) const = default;
};

} // namespace scene
