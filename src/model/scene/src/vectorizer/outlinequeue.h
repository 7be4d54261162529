#pragma once

// The outlines of retired clusters, made on a thread of their own while the windows after
// them are labelled and traced. Batches are made one after the other in the order they were
// handed in, since a boundary's pieces are made by the first of its two clusters and read by
// the second, and their paths come back in that order to be sent from the caller's thread.

#include "vectorizer/contouremission.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace scene::vectorizer {

class OutlineQueue
{
public:
    explicit OutlineQueue(const OutlineOptions &options);
    // Makes what was handed in before the thread ends.
    ~OutlineQueue();
    OutlineQueue(const OutlineQueue &) = delete;
    OutlineQueue &operator=(const OutlineQueue &) = delete;

    void push(RetiredClusters batch);
    // The paths of the batches made so far, in order; with wait, of every batch handed in.
    std::vector<TracedPaths> take(bool wait);

private:
    void work();

    const OutlineOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RetiredClusters> m_batches;
    std::vector<TracedPaths> m_made;
    // Handed in and not yet made, the batch being made included.
    std::size_t m_waiting = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace scene::vectorizer
