#pragma once

// The cancellation flag's category, "qz.interrupter"; its debug lines (every set and clear)
// need a logging rule.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInterrupter)
