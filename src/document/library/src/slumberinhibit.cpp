/*
 * Decides whether slumber is allowed at the moment. The first class refuses while the library is
 * not ready or an entry still has lines to store, which it learns from a library signal that keeps
 * a set of ids current. The one in the controller namespace refuses while its task tracker has
 * running tasks.
 */
#include "library/slumberinhibit.h"

#include "library/library.h"

#include "library-log.h"

#include "shared/tasktracker.h"

#include <QStringList>

namespace pefm::libs::library {

ISlumberInhibit::~ISlumberInhibit() = default;

SlumberInhibit::SlumberInhibit(Library *library) : m_library(library)
{
    m_connection = QObject::connect(library, &Library::entryHasPendingStoreLines, this,
                                    [this](const entry::Id &id, bool hasPending) {
                                        onPendingStoreLines(id.toString(), hasPending);
                                    });
}

SlumberInhibit::~SlumberInhibit()
{
    // The lambda writes to m_pending, so the connection is cut before the members are destroyed.
    QObject::disconnect(m_connection);
}

void SlumberInhibit::onPendingStoreLines(const QString &id, bool hasPending)
{
    LOG_DEBUG(lcSuspendLibrary, "Page id {} changed pending to: {}", id, hasPending);
    // The ids form a set and not a count: repeated reports for one id are held once, and a single
    // false clears it.
    if (hasPending)
        m_pending.insert(id);
    else
        m_pending.remove(id);
}

bool SlumberInhibit::canSlumber() const
{
    if (!m_library->isReady()) {
        LOG_DEBUG(lcSuspendLibrary, "Can't slumber, library not ready");
        return false;
    }
    if (!m_pending.isEmpty()) {
        const QStringList ids(m_pending.begin(), m_pending.end());
        LOG_DEBUG(lcSuspendLibrary, "Can't slumber since documents {{{}}} has pending stores",
                  ids.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

namespace controller {

bool SlumberInhibit::canSlumber() const
{
    if (m_tracker->isRunningTasks()) {
        LOG_DEBUG(lcSuspendLibrary, "Can't slumber, {} has running tasks", m_owner);
        return false;
    }
    return true;
}

} // namespace controller

} // namespace pefm::libs::library
