#pragma once

// The interruption of one running import job; only the importer's sources see it.

#include "scene/render/interrupter.h"

#include <QStringList>

#include <atomic>
#include <mutex>

class IDocumentWorker;
class QObject;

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

    // A job stuck inside one call that polls nothing (Qt's layout of a chapter) cannot be
    // stopped: the importer gives it up instead, and it ends whenever that call returns.
    // Whichever comes first of the job handing over its document and the importer giving it
    // up wins; the other learns it from its own call. Both from their own threads.
    // The job's first call: false when the importer ended before the job began, which then
    // touches nothing.
    bool begin();
    // The importer's, at its end: true when the job had not begun and never will.
    bool preventBegin();
    bool claimResult();
    // The job's document is in the library folder, whether or not its result reached the
    // importer.
    bool hasClaimedResult() const { return m_fate.load() == Fate::Claimed; }
    bool abandon();
    bool isAbandoned() const { return m_fate.load() == Fate::Abandoned; }
    // The job's last call, once nothing of it touches what it made.
    void end();
    bool hasEnded() const { return m_ended.load() || m_begun.load() == Begun::Prevented; }
    // The files the job may have made so far, for the importer to remove when the program
    // ends without it.
    void setMadeFiles(const QStringList &paths);
    void removeMadeFiles();

private:
    enum class Fate { Running, Claimed, Abandoned };
    enum class Begun { No, Yes, Prevented };
    std::atomic<Begun> m_begun = Begun::No;
    std::atomic<Fate> m_fate = Fate::Running;
    std::atomic<bool> m_ended = false;
    QStringList m_madeFiles;
    Interrupter m_flag {QStringLiteral("import")};
    std::mutex m_workerMutex;
    IDocumentWorker *m_worker = nullptr;
};

// Hands what an import made, on its job's thread, to the application's thread; false without
// an application.
bool moveToMainThread(QObject &object);

} // namespace pefm::libs::library::importer
