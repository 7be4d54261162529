#pragma once

// One file of an entry that changed here and in the cloud: the synchroniser keeps the local
// file and writes the cloud's copy beside it, under the same path followed by ".remote". A
// resolver registered for the file's kind chooses which copy stays.

#include "entryfile/entry-id.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace pefm::libs::syncinterface {

class SyncConflict
{
    Q_GADGET
    Q_PROPERTY(entry::Id entryId MEMBER entryId)
    Q_PROPERTY(Choice choice MEMBER choice)

public:
    enum Kind { Undefined = 0, JSON = 1, Qz = 2, Content = 3, Metadata = 4, Pagedata = 5 };
    Q_ENUM(Kind)
    enum Choice { None = 0, Ours = 1, Theirs = 2, MergedOurs = 3 };
    Q_ENUM(Choice)

    Choice choice = Ours;
    entry::Id entryId;
    // Absolute: the library's base path and the relative path without ".remote".
    QString localPath;
    // The same followed by ".remote".
    QString remotePath;

    // By the local path's end, case-sensitively.
    Kind kind() const;
};

using ConflictResolver = std::function<SyncConflict::Choice(const SyncConflict &)>;
using ConflictResolvers = std::map<SyncConflict::Kind, ConflictResolver>;

} // namespace pefm::libs::syncinterface

Q_DECLARE_METATYPE(pefm::libs::syncinterface::SyncConflict)
