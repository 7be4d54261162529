#pragma once

// The two libraries of the sync soak, read from disk: their entries, the comparison of the
// two folders file by file (all but what each device keeps for itself), and the edits that
// one of them lacks.

#include "soak-edits.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace soak {

struct StoredEntry
{
    QString id;
    QString name;
    // Empty for "My files", "trash" for the trash, else a folder's id.
    QString parent;
    QString type;
    bool deleted = false;
};

QHash<QString, StoredEntry> storedEntries(const QString &root);
// The documents of "My files" as this library holds them.
int documentsInMyFiles(const QString &root);
QStringList storedEntryIds(const QString &root, const QString &name);
// The typed text of all the document's pages together.
QString documentTextOnDisk(const QString &root, const QString &id);
QString fileTypeOnDisk(const QString &root, const QString &id);

// True for a file (its path relative to the library's folder) that only its own device
// uses and that sync never carries.
bool isDeviceLocal(const QString &relative);

struct Difference
{
    QString file;
    QString how;
    bool operator==(const Difference &) const = default;
};

// The libraries' files that differ, with how: a file in one library only, or other bytes
// (for JSON files the keys whose values differ, for page files their strokes and text).
QList<Difference> compareLibraries(const QString &firstRoot, const QString &firstName,
                                   const QString &secondRoot, const QString &secondName);

struct LostEdit
{
    int edit = 0;
    QString home;
    QString how;
};

// The acknowledged edits that the library does not hold. An edit that a later one of the
// same entry replaces (a name, a parent) counts as held when the library has the value of
// the last acknowledged one or of any tried after it: which of two edits made apart while
// the cloud was away wins is the sync's choice.
QList<LostEdit> lostEdits(const QList<Edit> &edits, const QString &root, const QString &home);

} // namespace soak
