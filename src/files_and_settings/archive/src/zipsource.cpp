/*
 * Lets libzip read an archive through a QIODevice: one callback answers libzip's source commands
 * by acting on the device. The state between calls is a heap-allocated DeviceSource, which keeps
 * the device alive and remembers the last error. libzip hands that state back with the free
 * command; if the source can't be created, makeDeviceSource() releases it instead.
 */
#include "zipsource.h"

#include <cstring>

namespace archive::detail {
namespace {

struct DeviceSource
{
    std::shared_ptr<QIODevice> device;
    zip_error_t error;
};

zip_int64_t failWith(DeviceSource *source, int code)
{
    // Kept until libzip asks for it with ZIP_SOURCE_ERROR.
    zip_error_set(&source->error, code, 0);
    return -1;
}

zip_int64_t deviceSourceCallback(void *userdata, void *data, zip_uint64_t length,
                                 zip_source_cmd_t command)
{
    auto *source = static_cast<DeviceSource *>(userdata);
    QIODevice &device = *source->device;
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // The caller must have opened the device for reading. Seeking to 0 rewinds one used
        // before, and refuses a sequential device.
        if (!device.isOpen() || !device.isReadable() || !device.seek(0))
            return failWith(source, ZIP_ER_OPEN);
        return 0;
    case ZIP_SOURCE_READ: {
        // Asks for at most 1 GiB at a time, so the length fits a qint64; returning fewer bytes
        // than asked is allowed.
        const qint64 got = device.read(static_cast<char *>(data),
                                       qint64(std::min<zip_uint64_t>(length, 1u << 30)));
        return got < 0 ? failWith(source, ZIP_ER_READ) : got;
    }
    case ZIP_SOURCE_CLOSE:
        // The device stays open, so libzip can open the source again.
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(device.size());
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(
            zip_uint64_t(device.pos()), zip_uint64_t(device.size()), data, length, &source->error);
        // The helper has already stored its error in source->error.
        if (to < 0)
            return -1;
        return device.seek(to) ? 0 : failWith(source, ZIP_ER_SEEK);
    }
    case ZIP_SOURCE_TELL:
        return device.pos();
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        return failWith(source, ZIP_ER_OPNOTSUPP);
    }
}

} // namespace

zip_source_t *makeDeviceSource(std::shared_ptr<QIODevice> device, zip_error_t *error)
{
    auto *source = new DeviceSource {std::move(device), {}};
    zip_error_init(&source->error);
    zip_source_t *zipSource = zip_source_function_create(deviceSourceCallback, source, error);
    if (!zipSource) {
        zip_error_fini(&source->error);
        delete source;
    }
    return zipSource;
}

} // namespace archive::detail
