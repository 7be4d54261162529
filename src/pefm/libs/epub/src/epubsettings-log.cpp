/*
 * Defines the log category of the EPUB settings; debug messages stay off unless logging rules
 * enable them.
 */
#include "epubsettings-log.h"

Q_LOGGING_CATEGORY(lcEpubSettings, "qz.epub.settings", QtInfoMsg)
