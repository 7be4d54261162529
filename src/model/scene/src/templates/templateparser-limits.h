#pragma once

// What one template may ask for. Templates arrive from users and sync; these bounds keep a
// hostile or broken file from exhausting the stack, memory or time, far above what real
// templates use (a few hundred items, cells tens of pixels wide).

#include <QtGlobal>

namespace scene::templates {

inline constexpr qint64 kMaxTemplateFileSize = 10 * 1024 * 1024;
inline constexpr int kMaxGroupDepth = 32;
inline constexpr int kMaxItems = 20000;
inline constexpr qsizetype kMaxPathElements = 500000;
// Finite repetition, the counts of the enclosing groups multiplied in.
inline constexpr double kMaxRepeatedCells = 100000;
// A cell repeated across the painted area is at least this wide and high, so that its
// index over any area a page paints fits an int.
inline constexpr double kMinOpenCellSize = 1.0;
// Bounding boxes lie within this distance of the template's origin.
inline constexpr double kMaxCoordinate = 1e8;
inline constexpr int kMaxFontSize = 4096;

} // namespace scene::templates
