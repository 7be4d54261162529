/*
 * Works out which part of the scene each pen surface owns. Surfaces and excluded items register
 * themselves, and updateRegions walks the item tree from front to back, subtracts what covers each
 * surface, and hands the remainder to its handler as the pending region. The union of these
 * regions, less the excluded parts, is published through regionChanged, and the handlers in
 * front-to-back order through activeInputsChanged.
 */
#include "epframebuffer/epscreenmodeitem.h"
#include "peninput-log.h"
#include "peninput/peninputsurface.h"
#include "shared/log.h"

#include <QElapsedTimer>

#include <private/qquickitem_p.h>

namespace {

QRect sceneBoundsOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

} // namespace

PenInputSurfaceManager::PenInputSurfaceManager(QObject *parent) : QObject(parent)
{
    static const int registered = [] {
        qRegisterMetaType<QList<PenInputHandler *>>("QList<PenInputHandler*>");
        return 0;
    }();
    Q_UNUSED(registered)
}

void PenInputSurfaceManager::registerInput(PenInputSurface *target)
{
    if (!target || m_inputs.contains(target))
        return;
    LOG_DEBUG(lcPenInput, "registering input surface: {}", penInputDebugText(target));
    m_inputs.append(target);
}

void PenInputSurfaceManager::registerExclusion(QQuickItem *item)
{
    if (!item || m_exclusions.contains(item))
        return;
    LOG_DEBUG(lcPenInput, "adding extended item: {}", penInputDebugText(item));
    m_exclusions.append(item);
}

// Signals only what was not already empty, so repeated updates without a usable surface stay
// silent.
void PenInputSurfaceManager::resetRegions()
{
    bool changed = false;
    if (!m_region.isEmpty()) {
        m_region = QRegion();
        Q_EMIT regionChanged(m_region);
        changed = true;
    }
    if (!m_activeInputs.isEmpty()) {
        m_activeInputs.clear();
        Q_EMIT activeInputsChanged(m_activeInputs);
        changed = true;
    }
    if (changed)
        LOG_DEBUG(lcPenInput, "regions reset...");
}

// Lists items from front to back, children before their parent. Kind 1 is a surface with a
// handler, 2 an excluded item, and 0 other visible content that blocks the pen. Found surfaces are
// taken out of candidates.
void PenInputSurfaceManager::walk(QQuickItem *item, QList<PenInputSurface *> &candidates,
                                  const QList<QQuickItem *> &excluded,
                                  QList<RegionEntry> &entries) const
{
    // A hidden or disabled item takes its whole subtree out of the walk.
    if (!item->isVisible() || !item->isEnabled())
        return;
    // Top-most first, so that what is in front is listed first.
    const QList<QQuickItem *> children = QQuickItemPrivate::get(item)->paintOrderChildItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        walk(*it, candidates, excluded, entries);
        // Once the last surface is found the walk can stop, since whatever lies behind it takes
        // nothing from it.
        if (candidates.isEmpty())
            return;
    }
    auto *surface = qobject_cast<PenInputSurface *>(item);
    if (surface && candidates.contains(surface)) {
        entries.append({1, sceneBoundsOf(item), surface});
        candidates.removeOne(surface);
    } else if (excluded.contains(item)) {
        entries.append({2, sceneBoundsOf(item), nullptr});
    } else if (item->flags().testFlag(QQuickItem::ItemHasContents)
               && !qobject_cast<EPScreenModeItem *>(item)) {
        entries.append({0, sceneBoundsOf(item), nullptr});
    }
}

void PenInputSurfaceManager::updateRegions()
{
    QElapsedTimer timer;
    timer.start();
    // Registered items may have been destroyed since the last update; their null pointers have to
    // go before the loops below dereference the rest.
    m_inputs.removeIf([](const QPointer<PenInputSurface> &surface) { return surface.isNull(); });
    m_exclusions.removeIf([](const QPointer<QQuickItem> &item) { return item.isNull(); });

    QList<PenInputSurface *> candidates;
    for (const QPointer<PenInputSurface> &surface : std::as_const(m_inputs)) {
        if (surface->isVisible() && surface->handler())
            candidates.append(surface);
    }
    if (candidates.isEmpty() || !m_rootItem) {
        resetRegions();
        return;
    }
    QList<QQuickItem *> excluded;
    for (const QPointer<QQuickItem> &item : std::as_const(m_exclusions)) {
        if (item->isVisible())
            excluded.append(item);
    }

    QList<RegionEntry> entries;
    walk(m_rootItem, candidates, excluded, entries);
    const double listTime = double(timer.nsecsElapsed()) / 1e6;

    QRegion blocked;
    QRegion extended;
    QRegion total;
    QList<PenInputHandler *> newInputs;
    bool handlersChanged = false;
    for (const RegionEntry &entry : std::as_const(entries)) {
        switch (entry.kind) {
        case 1: {
            // A surface gets what nothing in front has taken. With a blocking item of 100 x 50
            // over the top of a 100 x 200 surface, own is the lower 100 x 150.
            const QRegion own = QRegion(entry.rect) - blocked - total;
            total += own;
            PenInputHandler *handler = entry.surface->handler();
            // Handlers whose region or transform changed are announced again even if the list is
            // the same, as a receiver such as PenInputThread::updateInputs keeps its own copy of
            // the regions.
            if (handler->pendingRegion() != own
                || handler->transform() != entry.surface->sceneTransform())
                handlersChanged = true;
            handler->setPendingRegion(own);
            newInputs.append(handler);
            break;
        }
        case 0:
            blocked += QRegion(entry.rect) - total;
            break;
        default:
            // Parts already owned by a surface in front are left out. An excluded 100 x 50 item in
            // front of a 100 x 200 surface leaves the handler all 200 rows, while the published
            // region keeps 150.
            extended += QRegion(entry.rect) - total;
            break;
        }
    }
    // A handler's own region keeps the excluded parts; only the published total loses them.
    total -= extended;

    if (total != m_region) {
        m_region = total;
        Q_EMIT regionChanged(m_region);
    }
    if (newInputs != m_activeInputs || handlersChanged) {
        m_activeInputs = newInputs;
        Q_EMIT activeInputsChanged(m_activeInputs);
    }
    LOG_DEBUG(lcPenInput, "Regions updated in {:.2f}ms (list={:.2f}ms), {}(+{}) items, {} inputs",
              double(timer.nsecsElapsed()) / 1e6, listTime, entries.size(), excluded.size(),
              m_activeInputs.size());
}
