#pragma once

// A document's link to its worker. The link keeps only a weak pointer: the worker lives while
// someone works with it, and its deleter ends it on the GUI thread. Creating, wiring and
// starting happen under the link's mutex, so two threads never make two workers.

#include "entry/documentworker.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>

class QObject;

class WorkerLink
{
public:
    // Makes and wires a new worker with its first load queued, or refuses with nothing; it
    // runs under the link's mutex. unconditionalLoad: the load runs even after a failed one.
    using Factory = std::function<DocumentWorkerPointer(bool unconditionalLoad)>;

    // context: the object on whose thread a retained worker is let go.
    WorkerLink(QObject *context, Factory factory);

    DocumentWorkerPointer existing();
    // The worker, made and started when there is none. reload: an existing worker is asked
    // to load the document again, unconditionally.
    DocumentWorkerPointer acquire(bool reload);
    // Keeps the worker alive until everything queued on it so far has run.
    void retainUntilCompleted(DocumentWorkerPointer &&worker);
    // Interrupts the worker and waits for its queued jobs; the link keeps it.
    DocumentWorkerPointer finish();
    // Finishes the worker and lets it go.
    void clear();

private:
    QObject *const m_context;
    const Factory m_factory;
    std::mutex m_mutex;
    std::weak_ptr<IDocumentWorker> m_worker;
    DocumentWorkerPointer m_retained;
    // Counts the retains: only the latest one's end of queue may let the worker go.
    quint64 m_retainCount = 0;
};
