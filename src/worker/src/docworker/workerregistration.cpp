#include "worker/workerregistration.h"

#include "worker/documentworker.h"

#include "entry/documentworker.h"

void registerDocumentWorker()
{
    setDocumentWorkerFactory([](IDocumentWorker::Setup setup) -> IDocumentWorker * {
        auto *worker = new DocumentWorker();
        worker->applySetup(setup);
        return worker;
    });
}
