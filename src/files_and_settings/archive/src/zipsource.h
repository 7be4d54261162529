#pragma once

// A libzip source that reads from a QIODevice, so that archives held by the file-system
// service (or in memory) open without a file name.

#include <zip.h>

#include <QIODevice>

#include <memory>

namespace archive::detail {

zip_source_t *makeDeviceSource(std::shared_ptr<QIODevice> device, zip_error_t *error);

} // namespace archive::detail
