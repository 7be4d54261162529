#include "pdfbase/image-buffer-pool.h"

#include <QPixelFormat>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <thread>

// In front of every buffer: whom it goes back to, how much it holds and which thread last took
// it. A multiple of sixteen bytes keeps the pixels aligned as malloc aligns.
struct alignas(16) ImageBufferPool::Block
{
    ImageBufferPool *pool;
    std::size_t capacity;
    std::thread::id taker;

    uchar *pixels() { return reinterpret_cast<uchar *>(this + 1); }
};

namespace {

// A buffer this much larger than asked for is left for a larger image: a tile must not hold
// a page's buffer while the page's next render allocates another.
std::size_t largestFitting(std::size_t bytes)
{
    return bytes + bytes / 4;
}

} // namespace

ImageBufferPool::ImageBufferPool(std::size_t maxKept, std::size_t maxKeptBytes)
    : m_maxKept(maxKept), m_maxKeptBytes(maxKeptBytes)
{
    m_kept.reserve(maxKept + 1);
}

ImageBufferPool::~ImageBufferPool()
{
    for (Block *block : m_kept)
        std::free(block);
}

ImageBufferPool &ImageBufferPool::renders()
{
    // Never destroyed: an image may be dropped after static destruction has begun. Four
    // buffers: the page (some 20 MB at 227 dpi) or tile that each of a few workers draws at
    // once.
    static ImageBufferPool *const pool = new ImageBufferPool(4, std::size_t(96) << 20);
    return *pool;
}

QImage ImageBufferPool::image(QSize size, QImage::Format format)
{
    if (size.width() <= 0 || size.height() <= 0 || format == QImage::Format_Invalid)
        return QImage();
    const qint64 bits = QImage::toPixelFormat(format).bitsPerPixel();
    // Whole 32-bit words a line, as QImage lays out its own. The bound leaves room for the
    // block's header; malloc refuses what the machine does not have.
    const qint64 lineBytes = ((qint64(size.width()) * bits + 31) >> 5) << 2;
    if (lineBytes > std::numeric_limits<int>::max()
        || qint64(size.height()) > (std::numeric_limits<qint64>::max() >> 1) / lineBytes)
        return QImage();
    const std::size_t bytes = std::size_t(lineBytes) * std::size_t(size.height());

    static_assert(sizeof(Block) % 16 == 0);
    const std::thread::id taker = std::this_thread::get_id();
    Block *block = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        // One this thread took last, if any fits: its pixels are still in this core's caches.
        // Another core's last page must first be fetched from that core's caches, line by
        // line, before it is overwritten: clearing a page then took about twice as long, and
        // four workers drawing pages side by side often took each other's. Then the smallest
        // that fits, and of those the last one kept, whose pixels the caches are likeliest to
        // still hold.
        const auto better = [&](const Block *candidate, const Block *than) {
            const bool own = candidate->taker == taker;
            if (own != (than->taker == taker))
                return own;
            return candidate->capacity < than->capacity;
        };
        auto best = m_kept.rend();
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
            const std::size_t capacity = (*it)->capacity;
            if (capacity >= bytes && capacity <= largestFitting(bytes)
                && (best == m_kept.rend() || better(*it, *best)))
                best = it;
        }
        if (best != m_kept.rend()) {
            block = *best;
            m_kept.erase(std::next(best).base());
            m_keptBytes -= block->capacity;
        }
        ++m_lent;
    }
    if (!block) {
        block = static_cast<Block *>(std::malloc(sizeof(Block) + bytes));
        if (!block) {
            const std::lock_guard lock(m_mutex);
            --m_lent;
            return QImage();
        }
        block->pool = this;
        block->capacity = bytes;
    }
    block->taker = taker;
    QImage made(block->pixels(), size.width(), size.height(), qsizetype(lineBytes), format,
                &ImageBufferPool::release, block);
    if (made.isNull())
        release(block);
    return made;
}

void ImageBufferPool::release(void *info)
{
    auto *block = static_cast<Block *>(info);
    block->pool->keep(block);
}

// Called where the image's last copy is dropped, on any thread.
void ImageBufferPool::keep(Block *block)
{
    const std::lock_guard lock(m_mutex);
    --m_lent;
    if (m_maxKept == 0 || block->capacity > m_maxKeptBytes) {
        std::free(block);
        return;
    }
    // The list's room for one more than it keeps was reserved up front, so that this call,
    // inside QImage's destructor, allocates nothing.
    m_kept.push_back(block);
    m_keptBytes += block->capacity;
    while (m_kept.size() > m_maxKept || m_keptBytes > m_maxKeptBytes) {
        m_keptBytes -= m_kept.front()->capacity;
        std::free(m_kept.front());
        m_kept.erase(m_kept.begin());
    }
}

std::size_t ImageBufferPool::keptCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_kept.size();
}

std::size_t ImageBufferPool::keptBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_keptBytes;
}

std::size_t ImageBufferPool::lentCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_lent;
}
