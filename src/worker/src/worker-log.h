/*
 * Declares the worker's logging categories, for use with Qt's category macros.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWorkerFactory)
Q_DECLARE_LOGGING_CATEGORY(lcDocumentPdf)
Q_DECLARE_LOGGING_CATEGORY(lcPdfium)
