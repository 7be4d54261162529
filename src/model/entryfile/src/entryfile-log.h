#pragma once

// The logging categories of the entry files. All of them write info and up by default.

#include "shared/log.h"

#include <QLoggingCategory>

// Entry file sets and id checks ("qz.entryfile").
Q_DECLARE_LOGGING_CATEGORY(lcEntryFile)
// Marker files ("qz.entryfile.documentcontentfile").
Q_DECLARE_LOGGING_CATEGORY(lcDocumentContentFile)
// JSON entry files ("qz.entryfile.jsonfile").
Q_DECLARE_LOGGING_CATEGORY(lcJsonFile)
// Entry tag lists ("qz.entryfile.entrytags").
Q_DECLARE_LOGGING_CATEGORY(lcEntryTags)
// The tag merge ("qz.entryfile.entrytagmerge").
Q_DECLARE_LOGGING_CATEGORY(lcEntryTagMerge)
// Page tag tables ("qz.document.tags", shared with the document's tag holder).
Q_DECLARE_LOGGING_CATEGORY(lcDocumentTags)
// Page maps ("qz.pagemap").
Q_DECLARE_LOGGING_CATEGORY(lcPageMap)
