#pragma once

// Pooled storage for the sparse rasters: blocks of pixels and tables of block records are
// allocated once, zero-filled, and recycled until the pool is destroyed, so that walking a
// page window after window does not allocate for every tile of every pass. Peak memory is
// the largest number of blocks and tables stored at one time.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace scene::vectorizer {

template<typename S>
class StoragePool;

// The unique claim on one entry of a pool; destroying it gives the entry back.
template<typename S>
class PoolHandle
{
public:
    PoolHandle(StoragePool<S> *pool, S *data, std::uint32_t index)
        : m_pool(pool), m_data(data), m_index(index)
    { }
    PoolHandle(PoolHandle &&other) noexcept
        : m_pool(std::exchange(other.m_pool, nullptr)),
          m_data(std::exchange(other.m_data, nullptr)),
          m_index(other.m_index)
    { }
    PoolHandle &operator=(PoolHandle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_pool = std::exchange(other.m_pool, nullptr);
            m_data = std::exchange(other.m_data, nullptr);
            m_index = other.m_index;
        }
        return *this;
    }
    PoolHandle(const PoolHandle &) = delete;
    PoolHandle &operator=(const PoolHandle &) = delete;
    ~PoolHandle() { reset(); }

    S *data() const { return m_data; }
    StoragePool<S> *pool() const { return m_pool; }

    void reset()
    {
        if (m_pool != nullptr)
            m_pool->release(m_index);
        m_pool = nullptr;
        m_data = nullptr;
    }

private:
    StoragePool<S> *m_pool;
    S *m_data;
    std::uint32_t m_index;
};

template<typename S>
class StoragePool
{
public:
    explicit StoragePool(std::size_t elementsPerEntry) : m_elements(elementsPerEntry) { }
    StoragePool(const StoragePool &) = delete;
    StoragePool &operator=(const StoragePool &) = delete;

    // Recycled storage holds whatever its last user left in it.
    PoolHandle<S> acquire()
    {
        std::uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            index = static_cast<std::uint32_t>(m_entries.size());
            // Value-initialised: pixels are 0, block records uniform 0.
            m_entries.push_back({std::make_unique<S[]>(m_elements), false});
        }
        m_entries[index].inUse = true;
        ++m_inUse;
        return PoolHandle<S>(this, m_entries[index].storage.get(), index);
    }

    void release(std::uint32_t index)
    {
        Entry &entry = m_entries[index];
        if (!entry.inUse)
            return;
        entry.inUse = false;
        --m_inUse;
        m_free.push_back(index);
    }

    std::uint64_t inUseCount() const { return m_inUse; }

private:
    struct Entry
    {
        std::unique_ptr<S[]> storage;
        bool inUse = false;
    };

    std::size_t m_elements;
    // A pool of block tables must go before the block pool its tables draw on: destroying
    // a table releases the block storage its records still refer to.
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_free;
    std::uint64_t m_inUse = 0;
};

} // namespace scene::vectorizer
