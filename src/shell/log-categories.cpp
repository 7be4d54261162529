/*
 * Defines the log category that main.cpp writes to.
 */
#include "log-categories.h"

// Debug messages stay off unless a logging rule enables them.
Q_LOGGING_CATEGORY(lcPeApp, "qz.peapp", QtInfoMsg)
