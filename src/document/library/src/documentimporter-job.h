#pragma once

// The interruption of one running import job; only the importer's sources see it.

#include "scene/render/interrupter.h"

#include <mutex>

class IDocumentWorker;

namespace pefm::libs::library::importer {

// A running job's interruption, shared with the job, which may outlive the importer's wait.
// The job waits for a document worker to draw the new document's first page, and the
// worker's render polls only the worker's own flag: interrupting the job interrupts that
// worker too, so that neither quitting nor the time budget waits for a page that takes
// minutes to draw.
class JobInterrupter
{
public:
    // What the job's own steps poll.
    Interrupter &flag() { return m_flag; }
    bool isInterrupted() const { return m_flag.isInterrupted(); }
    // From any thread; true the first time.
    bool interrupt();
    // The worker the job waits for, from the job's thread: set before the wait (an
    // interruption that came first reaches it at once), null once the wait is over and
    // before the worker may go.
    void setWorker(IDocumentWorker *worker);

private:
    Interrupter m_flag {QStringLiteral("import")};
    std::mutex m_workerMutex;
    IDocumentWorker *m_worker = nullptr;
};

} // namespace pefm::libs::library::importer
