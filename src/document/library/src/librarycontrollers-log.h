#pragma once

// The logging categories of the library's controllers and of the importer. All of them write
// info and up by default.

#include "shared/log.h"

#include <QLoggingCategory>

// Creating, cloning, moving, trashing, deleting and the per-entry settings
// ("qz.library.controller").
Q_DECLARE_LOGGING_CATEGORY(lcLibraryController)
// Page operations ("qz.entry.documentcontroller").
Q_DECLARE_LOGGING_CATEGORY(lcDocumentController)
// The import queue and its jobs ("qz.network.document.importer").
Q_DECLARE_LOGGING_CATEGORY(lcDocumentImporter)
