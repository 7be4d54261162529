#pragma once

#include <QLoggingCategory>

namespace pefm::libs::syncinterface {
Q_DECLARE_LOGGING_CATEGORY(lcDocumentSync)
Q_DECLARE_LOGGING_CATEGORY(lcSuspendSync)
Q_DECLARE_LOGGING_CATEGORY(lcSyncChecker)
Q_DECLARE_LOGGING_CATEGORY(lcSyncMetadata)
Q_DECLARE_LOGGING_CATEGORY(lcSyncOverDbus)
Q_DECLARE_LOGGING_CATEGORY(lcSyncInProcess)
} // namespace pefm::libs::syncinterface
