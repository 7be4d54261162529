#pragma once

// A pen handler that records what a stroke did to it, for tests of the pen thread and the
// surfaces. Each sample given to addPoint marks a 4 x 4 rectangle as drawn.

#include "peninput/peninputhandler.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace pentest {

class RecordingHandler : public PenInputHandler
{
public:
    ~RecordingHandler() override { Q_EMIT aboutToBeDestroyed(this); }

    bool beginStroke(const PenPoint &first) override
    {
        record(QStringLiteral("begin %1,%2 p%3").arg(first.x).arg(first.y).arg(first.pressure));
        PenInputHandler::beginStroke(first);
        return acceptStrokes;
    }
    void cancelStroke() override
    {
        record(QStringLiteral("cancel"));
        PenInputHandler::cancelStroke();
    }
    void endStroke() override
    {
        record(QStringLiteral("end"));
        PenInputHandler::endStroke();
    }
    void finalize() override
    {
        record(QStringLiteral("finalize"));
        PenInputHandler::finalize();
    }
    void addPoint(PenPoint &point) override
    {
        record(QStringLiteral("point %1,%2 p%3 t%4,%5")
                   .arg(point.x)
                   .arg(point.y)
                   .arg(point.pressure)
                   .arg(point.tiltX)
                   .arg(point.tiltY));
        dirtyRect |= QRectF(point.x, point.y, 4, 4);
        ++points;
    }

    QStringList calls() const
    {
        std::lock_guard lock(m_callsMutex);
        return m_calls;
    }

    bool acceptStrokes = true;
    std::atomic<int> points {0};

private:
    void record(const QString &call)
    {
        std::lock_guard lock(m_callsMutex);
        m_calls.append(call);
    }

    mutable std::mutex m_callsMutex;
    QStringList m_calls;
};

} // namespace pentest
