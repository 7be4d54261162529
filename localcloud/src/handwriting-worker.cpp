#include "handwriting-worker.h"

#include <QElapsedTimer>

namespace localcloud {

HandwritingWorker::HandwritingWorker()
    : m_onThread(std::make_unique<QObject>()),
      m_reader(std::make_unique<HandwritingReader>()),
      m_home(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("Handwriting"));
    m_onThread->moveToThread(&m_thread);
    m_thread.start();
}

HandwritingWorker::~HandwritingWorker()
{
    m_thread.quit();
    m_thread.wait();
    // After the thread: readings still queued to its object go with it, and so do answers
    // still queued home.
    m_onThread.reset();
    m_home.reset();
}

void HandwritingWorker::read(HandwritingRequest request, QObject *context, Done done)
{
    const quint64 id = m_nextId++;
    m_waiting.emplace(id, Waiting {context, std::move(done)});
    QMetaObject::invokeMethod(
        m_onThread.get(),
        [this, id, request = std::move(request)] {
            QElapsedTimer timer;
            timer.start();
            Result result = m_reader->read(request);
            const qint64 elapsed = timer.elapsed();
            // The home object outlives the thread, so it is there to receive this.
            QMetaObject::invokeMethod(
                m_home.get(),
                [this, id, result = std::move(result), elapsed] { deliver(id, result, elapsed); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void HandwritingWorker::deliver(quint64 id, const Result &result, qint64 elapsed)
{
    const auto found = m_waiting.find(id);
    if (found == m_waiting.end())
        return;
    Waiting waiting = std::move(found->second);
    m_waiting.erase(found);
    if (waiting.context)
        waiting.done(result, elapsed);
}

} // namespace localcloud
