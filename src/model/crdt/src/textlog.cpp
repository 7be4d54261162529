/*
 * Defines the text logging categories, which report warnings and above by default.
 */
#include "crdt/textlog.h"

namespace crdt {

Q_LOGGING_CATEGORY(categoryTextDocument, "qz.crdt.textdocument", QtWarningMsg)
Q_LOGGING_CATEGORY(categoryFormatInfo, "qz.crdt.formatinfo", QtWarningMsg)

} // namespace crdt
