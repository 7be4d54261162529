/*
 * Defines the logging categories declared in the header; QtInfoMsg leaves debug output off in each
 * until a Qt filter rule turns it on.
 */
#include "entryfile-log.h"

Q_LOGGING_CATEGORY(lcEntryFile, "qz.entryfile", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentContentFile, "qz.entryfile.documentcontentfile", QtInfoMsg)
Q_LOGGING_CATEGORY(lcJsonFile, "qz.entryfile.jsonfile", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEntryTags, "qz.entryfile.entrytags", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEntryTagMerge, "qz.entryfile.entrytagmerge", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocumentTags, "qz.document.tags", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPageMap, "qz.pagemap", QtInfoMsg)
