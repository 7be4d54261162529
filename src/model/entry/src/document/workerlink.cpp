/*
 * Hands out one shared worker, made on demand by the factory and held only weakly, so that it
 * lives as long as a caller or the retained pointer holds it. Retaining keeps it alive until it
 * announces its sleep, and clearing finishes its jobs before the references are dropped. The mutex
 * covers the weak pointer but not the retained one.
 */
#include "document/workerlink.h"

#include "application-thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

WorkerLink::WorkerLink(QObject *context, Factory factory)
    : m_context(context), m_factory(std::move(factory))
{ }

DocumentWorkerPointer WorkerLink::existing()
{
    std::lock_guard guard(m_mutex);
    return m_worker.lock();
}

DocumentWorkerPointer WorkerLink::acquire(bool reload)
{
    // Held over both the lookup and the creation, so two threads asking at once get the same
    // worker. The factory must not call back into this link for the worker, as the mutex is not
    // recursive.
    std::lock_guard guard(m_mutex);
    if (DocumentWorkerPointer worker = m_worker.lock()) {
        if (reload)
            worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
        return worker;
    }
    DocumentWorkerPointer worker = m_factory(reload);
    if (!worker)
        return {};
    m_worker = worker;
    if (onApplicationThread()) {
        worker->start();
    } else if (QCoreApplication *application = QCoreApplication::instance()) {
        // The move comes before the queued call, which then runs on the application's thread. The
        // caller may thus get the worker back before start has run.
        worker->moveToThread(application->thread());
        QMetaObject::invokeMethod(worker.get(), &IDocumentWorker::start, Qt::QueuedConnection);
    }
    return worker;
}

void WorkerLink::retainUntilCompleted(DocumentWorkerPointer &&worker)
{
    if (!worker)
        return;
    m_retained = std::move(worker);
    IDocumentWorker *retained = m_retained.get();
    // With retains numbered 1 and 2, the sleep awaited by 1 finds the count at 2 and leaves the
    // pointer alone.
    const quint64 retain = ++m_retainCount;
    // The worker cannot finish its queue before the link to aboutToSleep exists.
    auto gate = std::make_shared<std::mutex>();
    // The callback waits on this gate until the unlock at the end; its shared pointer keeps the
    // mutex alive after this method has returned.
    gate->lock();
    retained->requestThreadCallback([gate] { std::lock_guard pass(*gate); });
    // Shared because the lambda needs the handle that connect returns only once the lambda has
    // been made.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(retained, &IDocumentWorker::aboutToSleep, m_context,
                                   [this, retained, retain, connection] {
                                       QObject::disconnect(*connection);
                                       // An earlier retain's sleep may arrive after the same
                                       // worker was retained again for jobs queued since:
                                       // those must still run.
                                       if (retain == m_retainCount && m_retained.get() == retained)
                                           m_retained.reset();
                                   });
    gate->unlock();
}

DocumentWorkerPointer WorkerLink::finish()
{
    DocumentWorkerPointer worker = existing();
    if (!worker)
        return {};
    worker->interrupt();
    worker->completeJobs();
    return worker;
}

void WorkerLink::clear()
{
    DocumentWorkerPointer worker = finish();
    if (!worker)
        return;
    {
        // Locked only after finish, which takes the same mutex through existing, and released
        // before the references are dropped, so that the worker is not destroyed under it.
        std::lock_guard guard(m_mutex);
        m_worker.reset();
    }
    m_retained.reset();
    // Were these the last references, the worker ends here, on the GUI thread.
    worker.reset();
}
