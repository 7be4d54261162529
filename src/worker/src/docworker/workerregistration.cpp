/*
 * Installs two callbacks in the entry code: one builds a DocumentWorker and applies its setup
 * before handing it out, the other converts legacy lines through a temporary LegacyDocument.
 */
#include "worker/workerregistration.h"

#include "worker/documentworker.h"
#include "worker/page/legacydocument.h"

#include "entry/documentworker.h"
#include "entry/legacylines.h"

void registerDocumentWorker()
{
    setDocumentWorkerFactory([](IDocumentWorker::Setup setup) -> IDocumentWorker * {
        auto *worker = new DocumentWorker();
        worker->applySetup(setup);
        return worker;
    });
    setLegacyLinesConverter([](const entry::Files &files) {
        LegacyDocument document(files);
        document.removeLegacyFiles = true;
        return document.convertLegacyLines();
    });
}
