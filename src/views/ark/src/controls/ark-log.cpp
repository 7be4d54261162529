/*
 * Defines the icon code's logging category, with debug messages off by default.
 */
#include "ark-log.h"

Q_LOGGING_CATEGORY(lcArkIcons, "qz.ark.icons", QtInfoMsg)
