/*
 * Defines the logging categories of the page code; with QtInfoMsg as threshold, debug messages
 * stay off until a logging rule enables them.
 */
#include "page-log.h"

Q_LOGGING_CATEGORY(lcPage, "qz.page", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPageIO, "qz.page.io", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLinesFile, "qz.page.linesfile", QtInfoMsg)
Q_LOGGING_CATEGORY(lcResourceIO, "qz.resource.io", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLegacyDocument, "qz.legacydocument", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPageCopy, "qz.docworker.pagecopy", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocWorker, "qz.docworker", QtInfoMsg)
