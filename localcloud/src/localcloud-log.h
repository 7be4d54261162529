#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLocalCloud)
Q_DECLARE_LOGGING_CATEGORY(lcLocalCloudGate)
Q_DECLARE_LOGGING_CATEGORY(lcLocalCloudStore)
Q_DECLARE_LOGGING_CATEGORY(lcLocalCloudNotifications)
Q_DECLARE_LOGGING_CATEGORY(lcLocalCloudSync)

namespace localcloud {

// The message without the secrets that requests carry: bearer tokens and any JSON web token,
// the values of authorization and cookie fields, and the page's secret in an address. Qt's
// own categories print whole requests at debug level; every line goes through this.
QString redactSecrets(const QString &message);

// Sends every message of the process through redactSecrets before the handler that was
// installed so far.
void installRedactingMessageHandler();

} // namespace localcloud
