#pragma once

// The ".line" stroke file of one stroke, as the shapes overlay keeps its strokes.

#include <QString>

class Line;

namespace linefile {

// Loading refuses a file that is not one, or whose point count does not fit the file, and
// then leaves the line unchanged.
bool saveToFile(const Line &line, const QString &path);
bool loadFromFile(Line &line, const QString &path);

} // namespace linefile
