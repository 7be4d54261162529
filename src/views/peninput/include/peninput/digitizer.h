#pragma once

// The queue of pen strokes between the producer of samples (the platform's pen reader, on its
// own thread) and the pen thread, with the pen-state flags shown to QML through the facade.
// The pen thread takes a stroke's samples batch by batch and waits for more while the pen is
// down.

#include "peninput/penpoint.h"

#include <QList>
#include <QObject>
#include <QRegion>

#include <atomic>
#include <condition_variable>
#include <mutex>

struct DigitizerStroke
{
    QList<PenPoint> pending;
    bool ended = false;
    // 1: the eraser tip.
    int tool = 0;
};

class Digitizer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kEraserTool = 1;

    explicit Digitizer(QObject *parent = nullptr);
    ~Digitizer() override;

    // The digitizer made last, null once any digitizer went.
    static Digitizer *instance();

    double sampleRate() const { return m_sampleRate; }
    bool penClose() const { return m_penClose; }
    bool filterEvents() const { return m_filterEvents.load(); }
    QRegion strokeRegion() const;
    bool isDiscarding() const;

    // The pen thread's side; each holds the queue's lock throughout.
    bool hasStrokes() const;
    bool currentStrokeIsEraser() const;
    // The oldest stroke's pending samples. Waits while it has none and has not ended; after
    // 20 s without news it gives up with an empty list and `ended` set.
    QList<PenPoint> takePoints(bool &ended);
    void discardStrokes();
    PenPoint peekNextPoint() const;

    // The producer's side: a stroke begins with its first sample, grows, and ends when the pen
    // lifts. While filterEvents() is set the producer drops its events instead.
    void beginStroke(const PenPoint &first, int tool);
    void appendPoint(const PenPoint &point);
    void endStroke();

public Q_SLOTS:
    void setStrokeRegion(QRegion region);
    void setFilterEvents(bool filterEvents);
    void setPenClose(bool close);

Q_SIGNALS:
    void penDownChanged(bool down);
    void penCloseChanged(bool close);
    void strokePending();
    void updateInRange(bool inRange);

private:
    double m_sampleRate = 200.0;
    bool m_penClose = false;
    std::condition_variable m_condition;
    mutable std::mutex m_mutex;
    bool m_discarding = false;
    QList<DigitizerStroke> m_strokes;
    QRegion m_strokeRegion;
    std::atomic<bool> m_filterEvents {false};
};
