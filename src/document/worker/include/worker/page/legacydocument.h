#pragma once

// Documents of older versions keep all their strokes in one "<id>.lines" file. This turns
// it into one page file per page: every page is read and stored (version 5) into a work
// folder beside the document, which then becomes the document's page folder in one move.
// A lock file keeps two converters off one file; the ".tmp" and ".backup" copies of the
// legacy file are tried when it cannot be converted.

#include "entryfile/entry-files.h"

#include <QString>

class LegacyDocument
{
public:
    explicit LegacyDocument(entry::Files files) : m_files(std::move(files)) { }

    // After a successful conversion the legacy file and its copies go.
    bool removeLegacyFiles = false;

    bool hasLegacyLines() const;
    // True when there is nothing to convert or a candidate was converted.
    bool convertLegacyLines();
    bool convertLinesFile(const QString &candidate);
    bool readLegacyLinesFile(const QString &candidate, const QString &workDirectory);

private:
    entry::Files m_files;
};
