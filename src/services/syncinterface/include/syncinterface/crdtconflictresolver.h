#pragma once

// Which copy of a document file wins when sync finds it changed here and in the cloud: the
// cloud's copy lies beside the local file (its path followed by ".remote"). Page files of
// version 6 carry their migration records, which say whether one copy supersedes the other;
// otherwise the document worker merges both when the page is next opened. Content files are
// merged here: their page maps are CRDTs, and their tags merge by their moments.

#include "entryfile/entry-id.h"
#include "syncinterface/sync-conflict.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace crdtconflictresolver {

Q_NAMESPACE

// The values of the sync interface's conflict choice and file kind.
enum class Choice { None = 0, Ours = 1, Theirs = 2, MergedOurs = 3 };
Q_ENUM_NS(Choice)
enum class Kind { Undefined = 0, JSON = 1, Qz = 2, Content = 3, Metadata = 4, Pagedata = 5 };
Q_ENUM_NS(Kind)

// What a resolver reads of a conflict that sync found.
struct Conflict
{
    // Returned when a resolver cannot decide; the sync interface sets Theirs.
    Choice choice = Choice::Theirs;
    entry::Id entryId;
    QString localPath;
    QString remotePath;

    // By the end of the local path, case-sensitively.
    Kind kind() const;
};

// A copy older than version 6 has no migration record to decide by: neither copy may
// replace the other, so both stay (None) and the pages keep every stroke.
Choice resolvePageFiles(const QString &localPath, const QString &remotePath, Choice fallback);
// For page files (Qz).
Choice resolve(const Conflict &conflict);

namespace content {
// For content files: merges both into the local file (MergedOurs) when either is in format 2.
Choice resolve(const Conflict &conflict);
} // namespace content

Choice resolveContent(const Conflict &conflict);

// Empty on any failure, and for a file holding anything but an object.
QJsonObject readJsonObjectFromFile(const QString &path);
// Through a temporary file that replaces the target; metadata files are read back first.
bool writeJsonOBjectToFile(const QJsonObject &object, const QString &path);
// A format-1 content object, read from path, in format 2, with the page templates of the
// document's local ".pagedata" file.
void convertContentFileToV2(QJsonObject &content, const QString &path);

} // namespace crdtconflictresolver

namespace shell {
// The two resolvers above as the sync interface calls them.
pefm::libs::syncinterface::SyncConflict::Choice
resolvePageConflict(const pefm::libs::syncinterface::SyncConflict &conflict);
pefm::libs::syncinterface::SyncConflict::Choice
resolveContentConflict(const pefm::libs::syncinterface::SyncConflict &conflict);
} // namespace shell
