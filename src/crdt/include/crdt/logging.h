#pragma once

// Logging categories of the replicated structures. All of them enable warnings and up by
// default; the debug traces of integration appear only when the logging rules ask for them.
// The text document's categories live with the text (crdt/textlog.h).

#include <QLoggingCategory>

namespace crdt {

// Items and the sequence core ("qz.crdt.item").
Q_DECLARE_LOGGING_CATEGORY(categoryItem)
// Lists ordered by position strings ("qz.crdt.list").
Q_DECLARE_LOGGING_CATEGORY(categoryList)
// The scene tree ("qz.crdt.tree").
Q_DECLARE_LOGGING_CATEGORY(categoryTree)
// Sequence operations ("qz.crdt.sequence").
Q_DECLARE_LOGGING_CATEGORY(categorySequence)

} // namespace crdt
