/*
 * Defines the logging categories; their debug lines stay off unless enabled by logging rules.
 */
#include "peninput-log.h"

Q_LOGGING_CATEGORY(lcPenInput, "qz.peninput", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDigitizer, "qz.digitizer", QtInfoMsg)

const QLoggingCategory &lcPenInputDefault()
{
    return *QLoggingCategory::defaultCategory();
}
