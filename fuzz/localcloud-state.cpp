// The service's state file as it reads it back on start.

#include "state.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto state = localcloud::stateFromJson(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // What it read, it writes and reads back the same.
    if (state.has_value()
        && localcloud::stateFromJson(localcloud::stateToJson(state.unwrap_as())) != state)
        std::abort();
    return 0;
}
