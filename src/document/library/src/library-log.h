#pragma once

// The logging categories of the library core. All of them write info and up by default.

#include "shared/log.h"

#include <QLoggingCategory>

// The library tree, its clean-up, thumbnails and tags ("qz.library").
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
// The loader thread and its worker ("qz.library.loader").
Q_DECLARE_LOGGING_CATEGORY(lcLibraryLoader)
// The sleep inhibitors ("qz.suspend.library").
Q_DECLARE_LOGGING_CATEGORY(lcSuspendLibrary)
