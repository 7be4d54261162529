#pragma once

// Logging categories of the replicated structures. All of them enable warnings and up by
// default; the debug traces of integration appear only when the logging rules ask for them.
// The text document's categories live with the text (crdt/textlog.h).

#include "shared/log.h"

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

// A debug trace on the editing paths, which run several times for every keystroke of a long
// history: the category's debug switch is read first, so that a trace that is off costs a
// branch instead of the calls into the log functions. Each site keeps the category it asked
// for once (the switch itself is read every time, so logging rules set later still apply):
// the category functions live in another unit, and calling one per trace was 6 % of the
// instructions of typing.
#define CRDT_DEBUG(category, format, ...)                                                          \
    do {                                                                                           \
        static const QLoggingCategory &crdtDebugCategory = category();                             \
        if (Q_UNLIKELY(crdtDebugCategory.isDebugEnabled()))                                        \
            LOG_DEBUG(category, format __VA_OPT__(, ) __VA_ARGS__);                                \
    } while (false)
