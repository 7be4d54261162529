/*
 * Sets the default threshold to info, so debug messages need a logging rule.
 */
#include "filesystem-log.h"

Q_LOGGING_CATEGORY(lcFileSystem, "qz.filesystem", QtInfoMsg)
