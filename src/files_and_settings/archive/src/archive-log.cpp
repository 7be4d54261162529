/*
 * Defines the logging category of the archive code, silent below informational messages by
 * default.
 */
#include "archive-log.h"

Q_LOGGING_CATEGORY(lcArchive, "qz.archive", QtInfoMsg)
