#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace qzsync {

// The engine's category; its steps, the transfers actions, jobs, worker, schema and checksum
// helpers write there.
Q_DECLARE_LOGGING_CATEGORY(lcSynchronizer)
Q_DECLARE_LOGGING_CATEGORY(lcSyncTree)
Q_DECLARE_LOGGING_CATEGORY(lcSyncHasher)
Q_DECLARE_LOGGING_CATEGORY(lcCloudArchive)
Q_DECLARE_LOGGING_CATEGORY(lcSyncReport)

} // namespace qzsync
