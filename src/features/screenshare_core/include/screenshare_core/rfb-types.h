#pragma once

// The framebuffer protocol's versions.

#include "shared/enum-names.h"

#include <cstdint>

// The meta-object compiler cannot read the generated list; it needs none of it.
#ifndef Q_MOC_RUN
namespace Rfb {

#define QZ_RFB_VERSION_LIST(X) X(InvalidVersion, 0) X(Version1, 1) X(Version2, 2)
enum class ScreenShareVersion : std::uint16_t { QZ_RFB_VERSION_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(ScreenShareVersion, QZ_RFB_VERSION_LIST)

} // namespace Rfb
#endif
