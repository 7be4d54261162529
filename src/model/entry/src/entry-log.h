#pragma once

// The logging categories of the entry model. All of them write info and up by default.

#include "shared/log.h"

#include <QLoggingCategory>

// Entries, documents and collections ("qz.document.entry").
Q_DECLARE_LOGGING_CATEGORY(lcEntry)
// The content file's keys ("qz.document.content").
Q_DECLARE_LOGGING_CATEGORY(lcDocumentContent)
// The document's tag holder ("qz.document.tags").
Q_DECLARE_LOGGING_CATEGORY(lcDocumentTagHolder)
// The per-device local metadata ("qz.document.metadata").
Q_DECLARE_LOGGING_CATEGORY(lcLocalMetadata)
// The sizes of stored pages between uploads ("qz.document.syncstats").
Q_DECLARE_LOGGING_CATEGORY(lcDocSyncStats)
// Copies of whole documents ("qz.document.copy").
Q_DECLARE_LOGGING_CATEGORY(lcDocumentCopy)
// Document tasks run against a document and its worker ("qz.entry.tasks").
Q_DECLARE_LOGGING_CATEGORY(lcEntryTasks)
// The open document's upload timer ("qz.documentlockmanager").
Q_DECLARE_LOGGING_CATEGORY(lcDocumentLockManager)
// The library cache's listing failure, which the library has always logged under "debug".
Q_DECLARE_LOGGING_CATEGORY(lcLibraryCacheDebug)
