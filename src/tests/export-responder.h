#pragma once

// Makes every stand-in worker answer an export as the real one does: it writes the file it
// was asked for and reports it, or, for the documents `fails` picks, reports no file.

#include "fake-document-worker.h"

#include "testsupport/fixtures.h"

#include <functional>

namespace shelltest {

inline void answerExports(entrytest::FakeWorkerFactory &workers,
                          std::function<bool(const entrytest::FakeDocumentWorker &)> fails = {})
{
    workers.onCreate = [fails](entrytest::FakeDocumentWorker &worker) {
        worker.respond = [&worker, fails](const QString &request, quint64) {
            if (request != QLatin1String("export"))
                return;
            QStringList paths;
            if (!fails || !fails(worker)) {
                paths.append(worker.exports.back().path);
                qztest::writeFile(paths.first(), "%PDF-1.7");
            }
            Q_EMIT worker.exportFinished(worker.setup.files.id(), paths);
        };
    };
}

} // namespace shelltest
