/*
 * Defines the logging categories of the EPUB code, whose debug messages stay off until logging
 * rules enable them.
 */
#include "epub-log.h"

Q_LOGGING_CATEGORY(lcDocumentEpub, "qz.document.epub", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEpubContext, "qz.epub.context", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEpubContainer, "qz.epub.container", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEpubFragment, "qz.epub.fragment", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEpubCss, "qz.document.epub.css", QtInfoMsg)
