// Lists the image resources of arbitrary bytes taken as a whole page file. Whatever the
// bytes, the listing ends with names or an error, allocates no more than the input holds,
// gives only names of the resource form, and leaves the device where it found it.

#include "fuzz-support.h"

#include "scene/items/sceneresource.h"

#include <algorithm>
#include <cstdint>

using fuzzsupport::check;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    QBuffer device;
    device.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    device.open(QIODevice::ReadOnly);
    // A caller may stand anywhere in the file.
    const qint64 start = std::min<qint64>(qint64(size), 7);
    device.seek(start);
    const auto ids = SceneFile::extractAllResourceIds(&device);
    check(device.pos() == start);
    if (ids) {
        for (const QString &id : ids.unwrap_as())
            check(scene::isValidImageResourceName(id));
    }
    return 0;
}
