#pragma once

// The worker's thread: runs the job loop at the lowest priority.

#include "worker/documentworker.h"

#include "../page/page-log.h"

#include "shared/log.h"

#include <QThread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

class DocumentWorker::Thread : public QThread
{
public:
    explicit Thread(DocumentWorker &worker) : m_worker(worker) { }

protected:
    void run() override
    {
        // QThread's priorities mean nothing to Linux's default scheduler; a nice value of
        // the thread alone does.
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19) != 0)
            LOG_DEBUG(lcDocWorker, "could not lower the worker thread's priority");
        m_worker.run();
    }

private:
    DocumentWorker &m_worker;
};
