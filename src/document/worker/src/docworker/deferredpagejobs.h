#pragma once

// The page stores and thumbnails that wait after an edit: a page edited again and again is
// stored and pictured once its edits pause, and a store never waits past the longest wait.
//
// Lives on the thread of its worker (a child of it, so that it moves with it); its timers
// start and fire there. Any thread may add, take and flush. A flush hands each page to
// requeue under the lists' mutex, inside which the requeue may take the queue's.

#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

class DeferredPageJobs : public QObject
{
public:
    enum class Kind { Thumbnail, Store };

    struct Timing
    {
        int thumbnailInterval = 0;
        int storeInterval = 0;
        // After this long on the list the store waits only storeShortInterval after an edit.
        int storeMaxWait = 0;
        int storeShortInterval = 0;
    };

    // A stroke is the one edit that is lost whole when the program goes down before its
    // store, and strokes come in long runs that would push the store back again and again.
    static constexpr int strokeStoreDelay = 2000;

    using Requeue = std::function<void(Kind kind, const QString &pageId)>;

    DeferredPageJobs(Requeue requeue, QObject *parent);

    void setTiming(const Timing &timing);

    // The page waits for both; stroke: its store waits no longer than strokeStoreDelay.
    void addModified(const QString &pageId, bool stroke);
    void addStore(const QString &pageId);
    // Whether the page waited; it waits no longer.
    bool take(Kind kind, const QString &pageId);

    // On the object's thread: each list with pages waits anew from now.
    void startTimers();
    // Every waiting page is handed on now.
    void flushAll();

    QStringList storePageIds() const;
    bool hasStores() const;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct List
    {
        int interval = 0;
        QBasicTimer timer;
        QStringList pageIds;
        QElapsedTimer since;
        int maxWait = 0;
        int shortInterval = 0;
        // When set, the list is flushed by then whatever edits come after: later edits only
        // push the timer back up to it.
        QDeadlineTimer deadline {QDeadlineTimer::Forever};
    };

    // Under the mutex.
    bool flush(List &list, Kind kind, std::optional<int> timerId);
    List &list(Kind kind) { return kind == Kind::Store ? m_stores : m_thumbnails; }

    const Requeue m_requeue;
    mutable std::mutex m_mutex;
    List m_thumbnails;
    List m_stores;
};
