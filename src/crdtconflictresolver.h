#pragma once

// Which copy of a page file wins when sync finds it changed here and in the cloud: the cloud's
// copy lies beside the local file (its path followed by ".remote"). Version-6 page files carry
// their migration records, which say whether one copy supersedes the other; otherwise the
// document worker merges both when the page is next opened.

#include <QString>

namespace crdtconflictresolver {

// The values of the sync interface's conflict choice.
enum class Choice { None = 0, Ours = 1, Theirs = 2, MergedOurs = 3 };

// fallback is the sync interface's current choice, returned when a copy can't be read.
// A copy older than version 6 has no migration record to decide by: neither copy may
// replace the other, so both stay (None) and the pages keep every stroke.
Choice resolvePageFiles(const QString &localPath, const QString &remotePath, Choice fallback);

} // namespace crdtconflictresolver
