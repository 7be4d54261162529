#include "crdt/debug-dump.h"

#include "shared/log.h"

namespace scene::debug {

namespace {

const QLoggingCategory &dumpDefaultCategory()
{
    return *QLoggingCategory::defaultCategory();
}

} // namespace

void dumpSequence(const crdt::TextItems &items)
{
    LOG_DEBUG(dumpDefaultCategory, "    -----------");
    LOG_DEBUG(dumpDefaultCategory, "    Sequence: {}", items.size());
    for (const crdt::TextItem &item : items)
        LOG_DEBUG(dumpDefaultCategory, "    -{}", item);
    LOG_DEBUG(dumpDefaultCategory, "    -----------");
}

} // namespace scene::debug
