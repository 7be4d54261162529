#include "entry/documentworker.h"

#include "application-thread.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {

std::mutex g_factoryMutex;
DocumentWorkerFactory g_factory;

} // namespace

IDocumentWorker::~IDocumentWorker() = default;

void DocumentWorkerDeleter::operator()(IDocumentWorker *worker) const
{
    // The worker's slots and its destruction belong to the GUI thread; its destructor
    // waits for the worker thread, which must never be the one deleting it.
    if (!QCoreApplication::instance() || onApplicationThread())
        delete worker;
    else
        worker->deleteLater();
}

void setDocumentWorkerFactory(DocumentWorkerFactory factory)
{
    std::lock_guard guard(g_factoryMutex);
    g_factory = std::move(factory);
}

IDocumentWorker *createDocumentWorker(IDocumentWorker::Setup setup)
{
    DocumentWorkerFactory factory;
    {
        std::lock_guard guard(g_factoryMutex);
        factory = g_factory;
    }
    return factory ? factory(std::move(setup)) : nullptr;
}
