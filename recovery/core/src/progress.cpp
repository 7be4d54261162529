#include "recovery/core/progress.h"

#include "recovery/core/artifacts.h"
#include "recovery/core/console.h"
#include "recovery/core/text.h"

#include <cmath>
#include <limits>

namespace qzrecover {

namespace {

constexpr auto kSlot = std::chrono::microseconds(187500);
constexpr auto kThrottle = std::chrono::milliseconds(100);

std::string clearLineText()
{
    // 119 blanks and a carriage return: "\r" right-aligned in 120 characters.
    std::string text = stdoutIsTerminal() ? "\x1b[2K" : "";
    text.append(119, ' ');
    text += '\r';
    return text;
}

} // namespace

void RunningAverage::advance(Instant now)
{
    if (!m_newestStart)
        m_newestStart = now;
    int replaced = 0;
    while (replaced < 16 && now - *m_newestStart >= kSlot) {
        for (std::size_t i = m_slots.size() - 1; i > 0; --i)
            m_slots[i] = m_slots[i - 1];
        m_slots[0] = 0;
        *m_newestStart += std::chrono::duration_cast<Instant::duration>(kSlot);
        ++replaced;
    }
    if (replaced == 16 && now - *m_newestStart >= kSlot)
        m_newestStart = now;
}

void RunningAverage::add(std::uint64_t bytes, Instant now)
{
    advance(now);
    m_slots[0] += static_cast<double>(bytes);
}

std::uint64_t RunningAverage::rate(Instant now)
{
    advance(now);
    double sum = 0;
    for (const double slot : m_slots)
        sum += slot;
    const double perSecond = sum / 3.0;
    if (!(perSecond >= 0))
        return 0;
    if (perSecond >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(perSecond);
}

std::string progressText(std::uint64_t bytes, std::uint64_t total, std::uint64_t rate)
{
    return "\rDownloaded " + sizeText(bytes) + " / " + sizeText(total) + " [" + sizeText(rate)
        + "/s]";
}

std::string closingText(std::uint64_t total, const std::string &destination, double seconds)
{
    return "Downloaded: " + sizeText(total) + " to " + destination + " in " + secondsText(seconds)
        + " seconds\n";
}

void ProgressFeed::set(std::uint64_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_bytes = bytes;
        m_unseen = true;
    }
    m_changed.notify_one();
}

void ProgressFeed::finish()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_end == End::Open)
            m_end = End::Finished;
    }
    m_changed.notify_one();
}

void ProgressFeed::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_end == End::Open)
            m_end = End::Abandoned;
    }
    m_changed.notify_one();
}

ProgressReporter::ProgressReporter(std::string destination, std::uint64_t total)
    : m_feed(std::make_shared<ProgressFeed>()),
      m_destination(std::move(destination)),
      m_total(total),
      m_thread([this] { run(); })
{ }

ProgressReporter::~ProgressReporter()
{
    // A reporter dropped without an ending is a failed download.
    m_feed->abandon();
    join();
}

void ProgressReporter::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ProgressReporter::run()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> lastPrint;
    std::uint64_t lastBytes = 0;
    RunningAverage average;
    bool printed = false;
    ProgressFeed &feed = *m_feed;
    for (;;) {
        std::unique_lock lock(feed.m_mutex);
        feed.m_changed.wait(lock,
                            [&] { return feed.m_unseen || feed.m_end != ProgressFeed::End::Open; });
        if (!feed.m_unseen) {
            const bool finished = feed.m_end == ProgressFeed::End::Finished;
            lock.unlock();
            if (finished) {
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                printOut(clearLineText() + closingText(m_total, m_destination, seconds));
            } else if (printed) {
                printOut("\n");
            }
            return;
        }
        const std::uint64_t count = feed.m_bytes;
        feed.m_unseen = false;
        lock.unlock();
        const Clock::time_point now = Clock::now();
        average.add(count - lastBytes, now);
        lastBytes = count;
        if (lastPrint && now - *lastPrint <= kThrottle)
            continue;
        lastPrint = now;
        printed = true;
        printOut(clearLineText() + progressText(lastBytes, m_total, average.rate(now)));
    }
}

std::unique_ptr<ProgressReporter> startProgressReporter(std::string destination,
                                                        std::uint64_t total)
{
    return std::make_unique<ProgressReporter>(std::move(destination), total);
}

} // namespace qzrecover
