/*
 * Defines the worker's logging categories with QtInfoMsg as their default threshold, so their
 * debug messages stay off until a logging rule enables them.
 */
#include "worker-log.h"

Q_LOGGING_CATEGORY(lcWorkerFactory, "qz.worker.factory", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentPdf, "qz.document.pdf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPdfium, "qz.pdfium", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExportPdf, "qz.export.pdf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExportSvg, "qz.export.svg", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExportPng, "qz.export.png", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExportHtml, "qz.export.html", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExportBundle, "qz.export.bundle", QtInfoMsg)
