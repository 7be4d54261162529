#pragma once

// The process-wide recycling store of tile images. A tile takes its image from the pool
// when it is made and gives it back when it dies, so a new tile of a size used before
// allocates no pixels. The pool is bounded by the bytes of the images it holds and forgets
// the oldest first.
//
// Tiles are made on a worker thread and die on whichever thread drops the last reference,
// so every operation takes the pool's mutex. A pooled image is an ordinary implicitly
// shared copy: painting into an acquired image detaches it from any copy still held
// elsewhere, whose pixels therefore never change.

#include <QImage>
#include <QMutex>
#include <QSize>

#include <cstdint>
#include <list>

namespace scene::renderer {

class ImagePool
{
public:
    // 25 tiles of 1024 x 1024 at 4 bytes a pixel.
    static constexpr std::uint64_t defaultMaxBytes = 104857600;

    static ImagePool &instance();

    ImagePool(const ImagePool &) = delete;
    ImagePool &operator=(const ImagePool &) = delete;

    // An image of exactly that size: the oldest pooled one of that width and height,
    // whatever its format, else a new RGB32 image whose pixels are not initialised.
    QImage acquire(const QSize &size);
    // Pools a copy of any image (a null one counts 0 bytes), then drops the oldest images
    // while the pool holds more than the limit, so an image above the limit on its own
    // leaves the pool empty.
    void insert(const QImage &image);

    // Takes effect at the next insert.
    void setMaxBytes(std::uint64_t maxBytes);
    void clear();
    std::uint64_t totalBytes() const;

private:
    ImagePool() = default;

    std::uint64_t totalBytesLocked() const;

    // Oldest first.
    std::list<QImage> m_images;
    mutable QMutex m_mutex;
    std::uint64_t m_maxBytes = defaultMaxBytes;
};

} // namespace scene::renderer
