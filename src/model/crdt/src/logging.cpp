#include "crdt/logging.h"

namespace crdt {

Q_LOGGING_CATEGORY(categoryItem, "qz.crdt.item", QtWarningMsg)
Q_LOGGING_CATEGORY(categoryList, "qz.crdt.list", QtWarningMsg)
Q_LOGGING_CATEGORY(categoryTree, "qz.crdt.tree", QtWarningMsg)
Q_LOGGING_CATEGORY(categorySequence, "qz.crdt.sequence", QtWarningMsg)

} // namespace crdt
