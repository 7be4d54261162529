#pragma once

// Logging categories of the rich text: the text document and the format-run cursor.
// Both enable warnings and up by default.

#include <QLoggingCategory>

namespace crdt {

Q_DECLARE_LOGGING_CATEGORY(categoryTextDocument)
Q_DECLARE_LOGGING_CATEGORY(categoryFormatInfo)

} // namespace crdt
