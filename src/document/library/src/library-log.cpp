/*
 * Holds the single definition of each logging category the header declares.
 */
#include "library-log.h"

Q_LOGGING_CATEGORY(lcLibrary, "qz.library", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLibraryLoader, "qz.library.loader", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSuspendLibrary, "qz.suspend.library", QtInfoMsg)
