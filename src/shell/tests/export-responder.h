#pragma once

// Makes every stand-in worker answer an export as the real one does: it writes the file it
// was asked for and reports it, or, for the documents `fails` picks, reports no file. The
// requests are kept in `requests` when given, since a worker goes once its jobs are done.

#include "fake-document-worker.h"

#include "testsupport/fixtures.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace shelltest {

inline void answerExports(entrytest::FakeWorkerFactory &workers,
                          std::function<bool(const entrytest::FakeDocumentWorker &)> fails = {},
                          std::vector<DocumentWorkerExportSettings> *requests = nullptr)
{
    // Each stand-in answers on a thread of its own, so several may record at once.
    auto recording = std::make_shared<std::mutex>();
    workers.onCreate = [fails, requests, recording](entrytest::FakeDocumentWorker &worker) {
        worker.respond
            = [&worker, fails, requests, recording](const QString &request, quint64 job) {
                  if (request != QLatin1String("export"))
                      return;
                  // Read by the test only after the result below has reached it.
                  if (requests) {
                      const std::lock_guard lock(*recording);
                      requests->push_back(worker.exports.back());
                  }
                  QStringList paths;
                  if (!fails || !fails(worker)) {
                      paths.append(worker.exports.back().path);
                      qztest::writeFile(paths.first(), "%PDF-1.7");
                  }
                  Q_EMIT worker.exportFinished(job, worker.setup.files.id(), paths);
              };
    };
}

} // namespace shelltest
