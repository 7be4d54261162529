#pragma once

// The document lock through the document's hook (true locks, false unlocks), held for a
// guard's life. A document without a hook gives it at once; a lock not given is not
// released.

#include "../page/page-log.h"

#include "shared/log.h"

#include <functional>

namespace documentlock {

using Hook = std::function<bool(bool lock)>;

inline bool acquire(const Hook &hook)
{
    const bool acquired = hook ? hook(true) : true;
    LOG_DEBUG(lcDocWorker, "    lock: {}", acquired ? "acquired" : "failed");
    return acquired;
}

inline void release(const Hook &hook, bool acquired)
{
    if (!hook) {
        LOG_DEBUG(lcDocWorker, "    skip unlock (no callback)");
    } else if (acquired) {
        LOG_DEBUG(lcDocWorker, "    unlocking");
        hook(false);
    } else {
        LOG_WARNING(lcDocWorker, " -> skip unlock");
    }
}

} // namespace documentlock

class DocumentLock
{
public:
    // The hook outlives the guard.
    explicit DocumentLock(const documentlock::Hook &hook)
        : m_hook(hook), m_acquired(documentlock::acquire(hook))
    { }
    ~DocumentLock() { documentlock::release(m_hook, m_acquired); }
    DocumentLock(const DocumentLock &) = delete;
    DocumentLock &operator=(const DocumentLock &) = delete;
    bool acquired() const { return m_acquired; }

private:
    const documentlock::Hook &m_hook;
    const bool m_acquired;
};
