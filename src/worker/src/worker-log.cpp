/*
 * Defines the worker's logging categories, silent below info by default.
 */
#include "worker-log.h"

Q_LOGGING_CATEGORY(lcWorkerFactory, "qz.worker.factory", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentPdf, "qz.document.pdf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPdfium, "qz.pdfium", QtInfoMsg)
