#pragma once

// The ".line" stroke file: a big-endian data stream (Qt 6.0 format, single-precision
// floats) holding a header and the points as six floats each.
//
//   offset  size  field
//        0    12  "LINE" as a stream string: byte count 8, then UTF-16
//       12     4  format version, 1
//       16     1  size of a point in memory, 14
//       17     4  tool
//       21     4  colour
//       25     4  thickness scale, as a float
//       29     4  starting length
//       33     4  point count
//       37  24×n  x, y, speed, width, direction (radians), pressure
//
// The ARGB colour is not stored.

#include "scene/items/line.h"
#include "scene/pagefile/linefile.h"

#include <QByteArray>
#include <QStringView>

namespace linefile {

inline constexpr int kHeaderSize = 37;
inline constexpr int kStoredPointSize = 24;
// Page files hold no more either; a count above it marks a damaged file.
inline constexpr qint32 kMaxPoints = 30000;

// Writes at most kMaxPoints points.
QByteArray encode(const Line &line);
// False, leaving the line unchanged, for data that is not a stroke file or whose point
// count passes the limit or the data that follows it. `source` names the data in warnings.
bool decode(const QByteArray &data, Line &line, QStringView source);

} // namespace linefile
