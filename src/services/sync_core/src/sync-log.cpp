/*
 * Defines the five logging categories that the engine's sources write to, with debug output
 * disabled by default.
 */
#include "sync-log.h"

namespace qzsync {

Q_LOGGING_CATEGORY(lcSynchronizer, "qz.synchronizer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSyncTree, "qz.synchronizer.tree", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSyncHasher, "qz.synchronizer.hasher", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCloudArchive, "qz.synchronizer.cloudarchive", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSyncReport, "qz.sync.report", QtInfoMsg)

} // namespace qzsync
