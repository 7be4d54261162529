#pragma once

// The handwriting reader on a thread of its own, so that the service's thread answers other
// requests while Tesseract reads a page. Readings run one after another, on the one Tesseract
// instance. Each answer comes back to the thread that asked, and goes to its callback only
// while the context object named with it still exists; nothing but the request and the
// reading crosses between the threads.

#include "handwriting-reader.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace localcloud {

class HandwritingWorker
{
public:
    using Result = pestd::expected<QJsonObject, std::string>;
    // The reading and the milliseconds it took.
    using Done = std::function<void(const Result &, qint64)>;

    // On the thread that asks for readings.
    HandwritingWorker();
    // Waits for the reading under way, if any; readings not started and answers not yet
    // delivered are dropped.
    ~HandwritingWorker();

    void read(HandwritingRequest request, QObject *context, Done done);

private:
    struct Waiting
    {
        QPointer<QObject> context;
        Done done;
    };

    void deliver(quint64 id, const Result &result, qint64 elapsed);

    QThread m_thread;
    // On the reading thread; the reader is used there only.
    std::unique_ptr<QObject> m_onThread;
    std::unique_ptr<HandwritingReader> m_reader;
    // On the asking thread, with what waits for each reading.
    std::unique_ptr<QObject> m_home;
    std::map<quint64, Waiting> m_waiting;
    quint64 m_nextId = 0;
};

} // namespace localcloud
