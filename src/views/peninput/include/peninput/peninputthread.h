#pragma once

// The thread pen strokes are drawn on. It takes each stroke from the digitizer, hands it to
// the handler whose input region holds its first sample, batch by batch, and pushes each
// batch's rectangle to the framebuffer itself, without waiting for the GUI thread. Its work
// runs in slots reached through queued calls; one call processes every queued stroke.
//
// Lock order: the thread's mutex, then the framebuffer's; a handler takes its own inside.

#include "peninput/peninputhandler.h"

#include <QList>
#include <QRegion>
#include <QThread>

#include <mutex>

class Digitizer;
class PenInputFilter;

class PenInputThread : public QThread
{
    Q_OBJECT

public:
    struct PenInputEntry
    {
        QRegion region;
        PenInputHandler *handler = nullptr;
    };

    PenInputThread();
    ~PenInputThread() override;

    void setDigitizer(Digitizer *digitizer);
    void setFilter(PenInputFilter *filter) { m_filter = filter; }

    // For tests and diagnostics.
    QList<PenInputEntry> inputs() const;
    PenInputHandler *activeHandler() const;

public Q_SLOTS:
    void onStrokePending();
    void updateInputs(QList<PenInputHandler *> inputs);

Q_SIGNALS:
    void active();

private Q_SLOTS:
    void shutdownOnThread();
    void onDestroyed(const PenInputHandler *handler);

private:
    bool processStroke();
    PenInputHandler *inputAt(int x, int y) const;
    void pushHandlerUpdate(PenInputHandler *handler);

    Digitizer *m_digitizer = nullptr;
    PenInputFilter *m_filter = nullptr;
    QList<PenInputEntry> m_inputs;
    PenInputHandler *m_activeHandler = nullptr;
    mutable std::mutex m_mutex;
};
