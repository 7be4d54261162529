/*
 * Gathers page ids in two lists, thumbnails and stores, until a list's timer fires or flushAll is
 * called, then hands the ids to the requeue callback and resets the list. Adding a page starts no
 * timer: startTimers has to follow on the object's thread. One non-recursive mutex covers both
 * lists and is held during the callback, which therefore must not call back into this object.
 */
#include "deferredpagejobs.h"

#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <utility>

DeferredPageJobs::DeferredPageJobs(Requeue requeue, QObject *parent)
    : QObject(parent), m_requeue(std::move(requeue))
{ }

void DeferredPageJobs::setTiming(const Timing &timing)
{
    // Thumbnails get no longest wait, so theirs stays 0 and turns that check off. A timer already
    // running keeps its old interval until startTimers runs again.
    std::lock_guard lock(m_mutex);
    m_thumbnails.interval = timing.thumbnailInterval;
    m_stores.interval = timing.storeInterval;
    m_stores.maxWait = timing.storeMaxWait;
    m_stores.shortInterval = timing.storeShortInterval;
}

void DeferredPageJobs::addModified(const QString &pageId, bool stroke)
{
    std::lock_guard lock(m_mutex);
    if (!m_thumbnails.pageIds.contains(pageId))
        m_thumbnails.pageIds.append(pageId);
    if (!m_stores.pageIds.contains(pageId))
        m_stores.pageIds.append(pageId);
    // The first stroke sets the deadline and later ones leave it alone; moving it each time would
    // let a long run of strokes put off the store without end.
    if (stroke && m_stores.deadline.isForever())
        m_stores.deadline.setRemainingTime(strokeStoreDelay);
}

void DeferredPageJobs::addStore(const QString &pageId)
{
    std::lock_guard lock(m_mutex);
    if (!m_stores.pageIds.contains(pageId))
        m_stores.pageIds.append(pageId);
}

bool DeferredPageJobs::take(Kind kind, const QString &pageId)
{
    std::lock_guard lock(m_mutex);
    return list(kind).pageIds.removeAll(pageId) > 0;
}

void DeferredPageJobs::startTimers()
{
    std::lock_guard lock(m_mutex);
    for (List *list : {&m_thumbnails, &m_stores}) {
        if (list->pageIds.isEmpty())
            continue;
        // Started once per batch and not restarted by later edits, so it measures how long the
        // list as a whole has waited.
        if (!list->since.isValid())
            list->since.start();
        const bool waitedLong = list->maxWait > 0 && list->since.elapsed() > list->maxWait;
        int interval = waitedLong ? list->shortInterval : list->interval;
        // With an interval of 5000 ms and 1500 ms left to the deadline, the timer gets 1500. A
        // deadline already past leaves 0, which fires as soon as the event loop runs.
        if (!list->deadline.isForever())
            interval = static_cast<int>(std::min<qint64>(interval, list->deadline.remainingTime()));
        list->timer.start(interval, this);
    }
}

void DeferredPageJobs::timerEvent(QTimerEvent *event)
{
    std::lock_guard lock(m_mutex);
    if (!flush(m_thumbnails, Kind::Thumbnail, event->timerId()))
        flush(m_stores, Kind::Store, event->timerId());
}

void DeferredPageJobs::flushAll()
{
    std::lock_guard lock(m_mutex);
    flush(m_thumbnails, Kind::Thumbnail, std::nullopt);
    flush(m_stores, Kind::Store, std::nullopt);
}

bool DeferredPageJobs::flush(List &list, Kind kind, std::optional<int> timerId)
{
    // Without a timer id the list is flushed whatever its timer is doing.
    if (timerId && *timerId != list.timer.timerId())
        return false;
    // A basic timer can only be stopped on its own thread; one left running finds the list
    // empty when it fires.
    if (QThread::currentThread() == thread())
        list.timer.stop();
    const QStringList pageIds = std::exchange(list.pageIds, {});
    for (const QString &pageId : pageIds)
        m_requeue(kind, pageId);
    // The next page added begins a new batch, with its own longest wait and deadline.
    list.since.invalidate();
    list.deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    return true;
}

QStringList DeferredPageJobs::storePageIds() const
{
    std::lock_guard lock(m_mutex);
    return m_stores.pageIds;
}

bool DeferredPageJobs::hasStores() const
{
    std::lock_guard lock(m_mutex);
    return !m_stores.pageIds.isEmpty();
}
