/*
 * Declares the logging categories for the settings and the annotation scan.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEpubSettings)
Q_DECLARE_LOGGING_CATEGORY(lcEpubAnnotations)
