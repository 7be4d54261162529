/*
 * Hooks this library's document worker, its legacy line conversion and its page decoder into the
 * entry code through setter functions.
 */
#include "worker/workerregistration.h"

#include "worker/documentworker.h"
#include "worker/page/legacydocument.h"
#include "worker/page/linesfile.h"

#include "entry/documentworker.h"
#include "entry/legacylines.h"

#include "entryfile/qzfile.h"

void registerDocumentWorker()
{
    setDocumentWorkerFactory([](IDocumentWorker::Setup setup) -> IDocumentWorker * {
        auto *worker = new DocumentWorker();
        worker->applySetup(std::move(setup));
        return worker;
    });
    // Each call converts through a LegacyDocument of its own, and removeLegacyFiles has to be set
    // before convertLegacyLines() runs.
    setLegacyLinesConverter([](const entry::Files &files) {
        LegacyDocument document(files);
        document.removeLegacyFiles = true;
        return document.convertLegacyLines();
    });
    // The sync's check of a page file then passes only pages this program reads.
    entry::file::setPageDecoder(&decodePageFile);
}
