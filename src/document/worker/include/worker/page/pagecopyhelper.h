#pragma once

// Copies every file of one page into a document under a new page id without ever leaving a
// half-copied page there: the files are first copied into a private folder of the library's
// work area, laid out as in the library, and then renamed into place one by one while a
// marker in the work area records that the rename phase is under way. After a crash,
// cleanUpAfterInterruptedRename removes what an unfinished rename left in the destination.

#include "entryfile/entry-files.h"

#include <QString>
#include <QStringView>

namespace pagecopy {

// Free space the copy keeps beyond the size of the files.
inline constexpr qint64 headroom = 52428800;

bool copyPageFiles(const entry::Files &source, const QString &sourcePageId,
                   const entry::Files &destination, const QString &newPageId);
void cleanUpAfterInterruptedRename(QStringView libraryRoot);

} // namespace pagecopy
