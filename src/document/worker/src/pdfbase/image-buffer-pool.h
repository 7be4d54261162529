#pragma once

// Pixel buffers for the images that renders draw into, kept once their image is gone so that
// the next render of about the same size draws into the same memory.
//
// A page at 227 dpi is some 20 MB. Allocated and freed on every render from a worker thread,
// it made glibc map a new 64 MB heap for the thread's arena and unmap it again for every page
// once the engine's own allocations had filled the arena's first heap (as a manual of a few
// thousand pages does): each page then cost the kernel some 5,000 page faults to zero fresh
// memory, and each unmapping flushed the address space's translations on every core running
// another worker. Four workers together drew fewer pages than one. A kept buffer is already
// mapped and touched.
//
// An image made here owns its buffer like any other: it may be copied, drawn on, handed to
// another thread and dropped anywhere; the buffer comes back when the last copy is gone.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <mutex>
#include <vector>

class ImageBufferPool
{
public:
    // Keeps at most maxKept buffers of at most maxKeptBytes together. The pool must outlive
    // every image it made; the shared one does, living to the end of the process.
    ImageBufferPool(std::size_t maxKept, std::size_t maxKeptBytes);
    ~ImageBufferPool();
    ImageBufferPool(const ImageBufferPool &) = delete;
    ImageBufferPool &operator=(const ImageBufferPool &) = delete;

    // The pool of the renders: room for the page or tile of each of a few workers at once.
    static ImageBufferPool &renders();

    // An image of that size and format with undefined pixels, in a kept buffer when one is
    // large enough without being much larger (the calling thread's own last one first); a
    // null image when the memory cannot be had.
    QImage image(QSize size, QImage::Format format);

    // Buffers kept now, and their bytes; images of the pool's alive now.
    std::size_t keptCount() const;
    std::size_t keptBytes() const;
    std::size_t lentCount() const;

private:
    struct Block;
    static void release(void *block);
    void keep(Block *block);

    const std::size_t m_maxKept;
    const std::size_t m_maxKeptBytes;
    mutable std::mutex m_mutex;
    // Oldest first: the one given up when another must be kept.
    std::vector<Block *> m_kept;
    std::size_t m_keptBytes = 0;
    std::size_t m_lent = 0;
};
