#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

// The page-template catalogue and its chooser ("qz.library.templates").
Q_DECLARE_LOGGING_CATEGORY(lcLibraryTemplates)
