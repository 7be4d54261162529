#pragma once

// Copies the files of one document to another entry id, in the same library or another.
// File contents are copied unchanged; only names change. Nothing is written straight into
// the destination's place: every file is copied into a private folder of the destination
// library's work area first, and only when all copies succeeded are they moved into the
// library by renames, while a copy marker records that a move is under way. An object
// serves one copy and touches no file when destroyed.

#include "entryfile/entry-files.h"

#include <QString>

#include <utility>
#include <vector>

class DocumentCopyHelper
{
public:
    struct Options
    {
        // Only the document's imported file, without pages, page data, thumbnails or highlights.
        bool clean = false;
        // The source's file type, as Document::FileType.
        int fileType = 0;
    };
    // (source page name, destination page name): page ids, or page numbers as text for
    // documents whose page files are still named by number.
    using PagePairs = std::vector<std::pair<QString, QString>>;

    DocumentCopyHelper(entry::Files source, entry::Files destination, PagePairs pagePairs,
                       Options options);

    // Invalid when its work-area folder could not be prepared.
    bool isValid() const { return !m_workArea.rootPath().isEmpty(); }
    bool copy();

    // Empty for a copy of a document to itself or a work area that cannot be made.
    static entry::Files workAreaFiles(const entry::Files &source, const entry::Files &destination);

    // Rolls back the copies whose move out of the work area was cut short: the partial
    // destination leaves the library, so a half-copied document never shows up. A copy whose
    // work-area folder holds no file finished its move and is left alone. The markers go
    // with the work area, which the caller removes afterwards.
    static void cleanUpAfterInterruptedRename(QStringView libraryRoot);

private:
    enum class Kind { DocumentFile = 0, PageFile = 1, Directory = 2 };
    using Getter = QString (entry::Files::*)() const;
    using PageGetter = QString (entry::Files::*)(QStringView) const;
    // One path, produced from whichever file set it is asked of.
    struct CopyEntry
    {
        Getter getter = nullptr;
        PageGetter pageGetter = nullptr;
        // The source side names the page by its source name; the work area and the
        // destination by the destination's.
        QString sourcePage;
        QString destinationPage;
        Kind kind = Kind::DocumentFile;
        // An entry-level file by its suffix, without a getter of its own.
        QString suffix;
    };
    enum class Side { Source, Copy };

    bool copyEntries();
    bool cleanupResources();
    bool renameEntries();
    static QString pathOf(const CopyEntry &entry, const entry::Files &files, Side side);

    std::vector<CopyEntry> m_entries;
    entry::Files m_source;
    entry::Files m_destination;
    entry::Files m_workArea;
    PagePairs m_pagePairs;
};
