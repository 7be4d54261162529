#pragma once

// A rectangle computed on first use and kept until invalidated, safe to read from several
// threads at once: the tile renderer's pool threads paint one scene together, and each asks
// the lines and nodes it passes for their bounds. The first reader to finish computing
// publishes its result; readers that meet a computation in progress use their own result
// without storing it. Invalidation is an edit and, like every edit of a scene, does not run
// while others read.

#include <QRectF>

#include <atomic>
#include <cstdint>
#include <optional>

class CachedRect
{
public:
    CachedRect() = default;
    // A copy takes the value only when it is complete.
    CachedRect(const CachedRect &other) { copyFrom(other); }
    CachedRect &operator=(const CachedRect &other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    template<typename Compute>
    QRectF get(Compute &&compute) const
    {
        if (m_state.load(std::memory_order_acquire) == Ready)
            return m_rect;
        const QRectF rect = compute();
        std::uint8_t expected = Empty;
        if (m_state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) {
            m_rect = rect;
            m_state.store(Ready, std::memory_order_release);
        }
        return rect;
    }

    bool isValid() const { return m_state.load(std::memory_order_acquire) == Ready; }
    std::optional<QRectF> value() const
    {
        if (!isValid())
            return std::nullopt;
        return m_rect;
    }
    void invalidate() { m_state.store(Empty, std::memory_order_release); }

private:
    enum : std::uint8_t { Empty, Filling, Ready };

    void copyFrom(const CachedRect &other)
    {
        if (other.isValid()) {
            m_rect = other.m_rect;
            m_state.store(Ready, std::memory_order_release);
        } else {
            m_state.store(Empty, std::memory_order_release);
        }
    }

    mutable std::atomic<std::uint8_t> m_state {Empty};
    mutable QRectF m_rect;
};
