#pragma once

// The HTML conversion's category ("qz.htmlparser", info and up by default). Its lines give
// counts, lengths and styles: never the text or the addresses of links.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHtmlParser)
