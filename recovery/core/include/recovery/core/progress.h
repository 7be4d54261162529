#pragma once

// The progress of one download on standard output: a line rewritten in place with the bytes
// written, the total and the speed, then a closing line once the download is complete.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qzrecover {

// Bytes within the last 3 seconds, in 16 slots of 187.5 ms.
class RunningAverage
{
public:
    using Instant = std::chrono::steady_clock::time_point;
    void add(std::uint64_t bytes, Instant now);
    std::uint64_t rate(Instant now);

private:
    void advance(Instant now);
    std::array<double, 16> m_slots {}; // m_slots[0] is the newest
    std::optional<Instant> m_newestStart;
};

// "\rDownloaded 1.00 KiB / 2.00 KiB [512 bytes/s]"
std::string progressText(std::uint64_t bytes, std::uint64_t total, std::uint64_t rate);
// "Downloaded: 2.00 KiB to /path in 1.2 seconds\n"
std::string closingText(std::uint64_t total, const std::string &destination, double seconds);

// The latest byte count, shared by the downloading code (the only writer) and the reporter.
class ProgressFeed
{
public:
    void set(std::uint64_t bytes);
    // The download is complete: the reporter writes its closing line.
    void finish();
    // The download failed: the reporter ends without claiming a size it never reached.
    void abandon();

private:
    friend class ProgressReporter;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_bytes = 0;
    bool m_unseen = false;
    enum class End { Open, Finished, Abandoned } m_end = End::Open;
};

class ProgressReporter
{
public:
    ProgressReporter(std::string destination, std::uint64_t total);
    ~ProgressReporter();
    ProgressFeed &feed() { return *m_feed; }
    // Waits until the reporter has ended.
    void join();

private:
    void run();
    std::shared_ptr<ProgressFeed> m_feed;
    std::string m_destination;
    std::uint64_t m_total;
    std::thread m_thread;
};

std::unique_ptr<ProgressReporter> startProgressReporter(std::string destination,
                                                        std::uint64_t total);

} // namespace qzrecover
