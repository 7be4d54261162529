/*
 * Defines the categories declared in the header; QtInfoMsg is the lowest level each one lets
 * through by default, so debug output appears only once a logging rule enables it for that name.
 */
#include "entry-log.h"

Q_LOGGING_CATEGORY(lcEntry, "qz.document.entry", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentContent, "qz.document.content", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentTagHolder, "qz.document.tags", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalMetadata, "qz.document.metadata", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocSyncStats, "qz.document.syncstats", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentCopy, "qz.document.copy", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEntryTasks, "qz.entry.tasks", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentLockManager, "qz.documentlockmanager", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLibraryCacheDebug, "debug", QtInfoMsg)
