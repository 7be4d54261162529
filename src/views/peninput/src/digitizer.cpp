/*
 * Hands pen samples from the producer to the pen thread through a list of strokes guarded by one
 * mutex. The producer adds to the newest stroke at the back, while the pen thread empties the
 * oldest at the front, so a new stroke can start before the previous one is drawn. Changes that
 * can end a wait in takePoints() notify the condition variable after the lock is released.
 */
#include "peninput/digitizer.h"

#include "peninput-log.h"
#include "shared/log.h"

#include <chrono>

namespace {

// Atomic because instance() reads it without a lock.
std::atomic<Digitizer *> s_digitizer {nullptr};

constexpr auto kSampleTimeout = std::chrono::seconds(20);

} // namespace

Digitizer::Digitizer(QObject *parent) : QObject(parent)
{
    s_digitizer = this;
}

Digitizer::~Digitizer()
{
    s_digitizer = nullptr;
}

Digitizer *Digitizer::instance()
{
    return s_digitizer.load();
}

QRegion Digitizer::strokeRegion() const
{
    std::lock_guard lock(m_mutex);
    return m_strokeRegion;
}

bool Digitizer::isDiscarding() const
{
    std::lock_guard lock(m_mutex);
    return m_discarding;
}

bool Digitizer::hasStrokes() const
{
    std::lock_guard lock(m_mutex);
    return !m_strokes.isEmpty();
}

bool Digitizer::currentStrokeIsEraser() const
{
    std::lock_guard lock(m_mutex);
    return !m_strokes.isEmpty() && m_strokes.first().tool == kEraserTool;
}

QList<PenPoint> Digitizer::takePoints(bool &ended)
{
    // A unique_lock, since waiting has to release the mutex for the producer to add samples.
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_strokes.isEmpty()) {
            DigitizerStroke &oldest = m_strokes.first();
            if (oldest.ended || !oldest.pending.isEmpty()) {
                QList<PenPoint> points = std::move(oldest.pending);
                oldest.pending.clear();
                ended = oldest.ended;
                // An ended stroke leaves the queue with its last batch, which may be empty. Three
                // samples pending and the pen lifted: one call returns all three with ended set,
                // and the next call looks at the following stroke.
                if (ended)
                    m_strokes.removeFirst();
                return points;
            }
        }
        // Every wake-up, spurious ones too, looks again and waits a full time-out after.
        if (m_condition.wait_until(lock, std::chrono::steady_clock::now() + kSampleTimeout)
            == std::cv_status::timeout) {
            LOG_WARNING(lcPenInputDefault, "Timeout while waiting for penpoint");
            ended = true;
            return {};
        }
    }
}

void Digitizer::discardStrokes()
{
    std::lock_guard lock(m_mutex);
    m_discarding = true;
    m_strokes.clear();
}

PenPoint Digitizer::peekNextPoint() const
{
    std::lock_guard lock(m_mutex);
    // The default sample returned here lies at (-1, -1) with no pressure.
    if (m_strokes.isEmpty() || m_strokes.first().pending.isEmpty())
        return {};
    return m_strokes.first().pending.first();
}

void Digitizer::beginStroke(const PenPoint &first, int tool)
{
    {
        std::lock_guard lock(m_mutex);
        m_strokes.append({{first}, false, tool});
    }
    m_condition.notify_all();
    // Emitted outside the lock: a directly connected slot may call back into the queue, and
    // std::mutex can't be locked twice by one thread.
    Q_EMIT strokePending();
}

void Digitizer::appendPoint(const PenPoint &point)
{
    {
        std::lock_guard lock(m_mutex);
        // A sample that arrives after the pen lifted is dropped, or it would extend a finished
        // stroke.
        if (m_strokes.isEmpty() || m_strokes.last().ended)
            return;
        m_strokes.last().pending.append(point);
    }
    m_condition.notify_all();
}

void Digitizer::endStroke()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_strokes.isEmpty())
            return;
        m_strokes.last().ended = true;
    }
    m_condition.notify_all();
}

void Digitizer::setStrokeRegion(QRegion region)
{
    std::lock_guard lock(m_mutex);
    m_strokeRegion = std::move(region);
}

void Digitizer::setFilterEvents(bool filterEvents)
{
    if (filterEvents)
        LOG_DEBUG(lcDigitizer, "Now filtering out all events.");
    else
        LOG_DEBUG(lcDigitizer, "No longer filtering events.");
    m_filterEvents.exchange(filterEvents);
}

void Digitizer::setPenClose(bool close)
{
    if (close == m_penClose)
        return;
    m_penClose = close;
    Q_EMIT penCloseChanged(close);
}
