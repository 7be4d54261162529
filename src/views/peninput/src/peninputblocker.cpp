/*
 * Makes a quick item register itself as an exclusion with each new non-null PenInputSurfaceManager
 * it is given, and signals the change.
 */
#include "peninput/peninputblocker.h"

#include "peninput/peninputsurface.h"

namespace pefm::libs::peninput {

PenInputBlocker::PenInputBlocker(QQuickItem *parent) : QQuickItem(parent) { }

void PenInputBlocker::setManager(PenInputSurfaceManager *manager)
{
    if (manager == m_manager)
        return;
    m_manager = manager;
    if (manager)
        manager->registerExclusion(this);
    Q_EMIT managerChanged();
}

} // namespace pefm::libs::peninput
