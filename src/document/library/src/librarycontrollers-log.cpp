/*
 * Defines the three logging categories, whose debug messages stay off until a rule enables them.
 */
#include "librarycontrollers-log.h"

Q_LOGGING_CATEGORY(lcLibraryController, "qz.library.controller", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentController, "qz.entry.documentcontroller", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentImporter, "qz.network.document.importer", QtInfoMsg)
