#include "syncinterface-log.h"

namespace pefm::libs::syncinterface {
Q_LOGGING_CATEGORY(lcDocumentSync, "qz.network.document.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSuspendSync, "qz.suspend.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSyncChecker, "qz.network.syncchecker", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSyncMetadata, "qz.sync.metadata", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSyncOverDbus, "qz.syncinterface.overDbus", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSyncInProcess, "qz.syncinterface.inprocess", QtInfoMsg)
} // namespace pefm::libs::syncinterface
