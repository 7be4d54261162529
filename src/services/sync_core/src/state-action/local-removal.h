#pragma once

// What the transfers steps of both protocols do to the library folder itself: delete what
// resolution marked for local removal, mark page resources deleted instead of deleting them,
// and report a document that vanished locally without its tombstone.

#include "sync_core/syncreport.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qzsync {

class EntryNode;

using PathDeleted = std::function<void(const entry::file::Path &)>;

// False when a file or folder could not be removed: it is not announced, and the caller
// leaves the document for the next batch instead of taking it as removed.
bool removeLocalFiles(const QString &rootPath, EntryNode &entry, const PathDeleted &pathDeleted);
// False when a deleted marker could not be written.
bool softDeleteEntryResources(const QString &rootPath, const entry::Id &id,
                              const QStringList &resources, const PathDeleted &pathDeleted);
void checkAndSendMissingTombstoneReport(SyncReport &report, const EntryNode &entry,
                                        const QString &rootPath);

} // namespace qzsync
