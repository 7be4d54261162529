/*
 * Recycles images through one list: acquiring takes a match out, inserting appends and then trims
 * from the front. The byte total is summed from the list on demand, so no counter must be kept in
 * step.
 */
#include "render/imagepool.h"

#include "render/renderer-log.h"

#include <QMutexLocker>

namespace scene::renderer {

ImagePool &ImagePool::instance()
{
    static ImagePool pool;
    return pool;
}

QImage ImagePool::acquire(const QSize &size)
{
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = m_images.begin(); it != m_images.end(); ++it) {
            if (it->width() == size.width() && it->height() == size.height()) {
                // Moved out before the erase, so the pool keeps no share that would make the
                // caller's first write copy the pixels.
                QImage image = std::move(*it);
                m_images.erase(it);
                LOG_DEBUG(lcRenderer, "pool-acquire: reusing {}", debugPrinted(image));
                return image;
            }
        }
    }
    // Outside the lock: a miss allocates, which other threads need not wait for.
    LOG_DEBUG(lcRenderer, "pool-acquire: creating new {}", debugPrinted(size));
    return QImage(size, QImage::Format_RGB32);
}

void ImagePool::insert(const QImage &image)
{
    QMutexLocker locker(&m_mutex);
    LOG_DEBUG(lcRenderer, "pool-insert: {}", debugPrinted(image));
    m_images.push_back(image);
    std::uint64_t total = totalBytesLocked();
    // With a limit of 100, images of 60 and then 50 bytes make 110: the 60 goes, the 50 stays.
    while (total > m_maxBytes && !m_images.empty()) {
        total -= static_cast<std::uint64_t>(m_images.front().sizeInBytes());
        m_images.pop_front();
    }
}

void ImagePool::setMaxBytes(std::uint64_t maxBytes)
{
    QMutexLocker locker(&m_mutex);
    m_maxBytes = maxBytes;
}

void ImagePool::clear()
{
    // The images die outside the lock: the last copy frees its pixels.
    std::list<QImage> dropped;
    // Declared after the list, so it is destroyed first and unlocks before the images go.
    QMutexLocker locker(&m_mutex);
    dropped.swap(m_images);
}

std::uint64_t ImagePool::totalBytes() const
{
    QMutexLocker locker(&m_mutex);
    return totalBytesLocked();
}

// The caller must hold the mutex, which is not recursive: insert would deadlock on totalBytes.
std::uint64_t ImagePool::totalBytesLocked() const
{
    std::uint64_t total = 0;
    for (const QImage &image : m_images)
        total += static_cast<std::uint64_t>(image.sizeInBytes());
    return total;
}

} // namespace scene::renderer
