#include "epubsettings-log.h"

Q_LOGGING_CATEGORY(lcEpubSettings, "qz.epub.settings", QtInfoMsg)
// The annotation-state scan logs beside the EPUB engine's context.
Q_LOGGING_CATEGORY(lcEpubAnnotations, "qz.epub.context", QtInfoMsg)
