#include "pdfbase/image-buffer-pool.h"

#include <QColor>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t NoByteBound = std::size_t(1) << 40;

std::size_t bytesOf(QSize size)
{
    return std::size_t(size.width()) * std::size_t(size.height()) * 4;
}

} // namespace

TEST(ImageBufferPoolTest, ADroppedImagesBufferServesAnImageOfAboutItsSize)
{
    struct Case
    {
        const char *name;
        QSize first;
        QSize next;
        bool reused;
    };
    const std::vector<Case> cases = {
        {"same size", {300, 400}, {300, 400}, true},
        {"a little smaller", {300, 400}, {300, 340}, true},
        // A tile must not hold a page's buffer.
        {"a tile of the page", {300, 400}, {100, 100}, false},
        {"larger", {300, 400}, {300, 401}, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ImageBufferPool pool(4, NoByteBound);
        const uchar *firstPixels = nullptr;
        {
            const QImage first = pool.image(row.first, QImage::Format_RGB32);
            ASSERT_FALSE(first.isNull());
            firstPixels = first.constBits();
        }
        EXPECT_EQ(pool.keptCount(), 1u);
        const QImage next = pool.image(row.next, QImage::Format_RGB32);
        ASSERT_FALSE(next.isNull());
        EXPECT_EQ(next.size(), row.next);
        EXPECT_EQ(next.format(), QImage::Format_RGB32);
        EXPECT_EQ(next.bytesPerLine(), row.next.width() * 4);
        EXPECT_EQ(next.constBits() == firstPixels, row.reused);
        EXPECT_EQ(pool.keptCount(), row.reused ? 0u : 1u);
    }
}

// Four workers each draw one page after another. A buffer another core drew into last must be
// fetched from that core's caches line by line before it is overwritten; one of the thread's
// own is still in its core's.
TEST(ImageBufferPoolTest, AThreadGetsBackTheBufferItTookLastBeforeANewerOne)
{
    ImageBufferPool pool(4, NoByteBound);
    const QSize size(300, 400);
    QImage mine = pool.image(size, QImage::Format_RGB32);
    const uchar *minePixels = mine.constBits();
    QImage theirs;
    // Taken by a worker of its own and dropped here, after this thread's: the newest kept,
    // and still that worker's, not the dropping thread's.
    std::thread([&] { theirs = pool.image(size, QImage::Format_RGB32); }).join();
    const uchar *theirPixels = theirs.constBits();
    ASSERT_NE(theirPixels, minePixels);
    mine = QImage();
    theirs = QImage();
    ASSERT_EQ(pool.keptCount(), 2u);
    EXPECT_EQ(pool.image(size, QImage::Format_RGB32).constBits(), minePixels);
}

// The buffer comes back when the last copy is gone, not the first: a render must not draw
// over a page that a cache or the screen still shows.
TEST(ImageBufferPoolTest, ACopyStillHeldKeepsItsPixels)
{
    ImageBufferPool pool(4, NoByteBound);
    QImage shown;
    {
        QImage drawn = pool.image({64, 48}, QImage::Format_RGB32);
        drawn.fill(Qt::red);
        shown = drawn;
    }
    EXPECT_EQ(pool.keptCount(), 0u);
    EXPECT_EQ(pool.lentCount(), 1u);
    QImage next = pool.image({64, 48}, QImage::Format_RGB32);
    EXPECT_NE(next.constBits(), shown.constBits());
    next.fill(Qt::blue);
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::red));

    // Drawing on a copy detaches it from the pool's buffer, which the original keeps.
    QImage changed = shown;
    changed.fill(Qt::green);
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::red));
    shown = QImage();
    next = QImage();
    EXPECT_EQ(pool.lentCount(), 0u);
    EXPECT_EQ(pool.keptCount(), 2u);
}

TEST(ImageBufferPoolTest, KeepsNoMoreThanItsBoundsTheNewestFirst)
{
    const QSize size(100, 100);
    struct Case
    {
        const char *name;
        std::size_t maxKept;
        std::size_t maxKeptBytes;
        std::size_t kept;
    };
    const std::vector<Case> cases = {
        {"count", 2, NoByteBound, 2},
        {"bytes", 4, bytesOf(size) * 3 / 2, 1},
        {"none", 0, NoByteBound, 0},
        {"larger than all it may keep", 4, bytesOf(size) - 1, 0},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ImageBufferPool pool(row.maxKept, row.maxKeptBytes);
        std::vector<QImage> images;
        for (int i = 0; i < 3; ++i)
            images.push_back(pool.image(size, QImage::Format_ARGB32_Premultiplied));
        const uchar *last = images.back().constBits();
        images.clear();
        EXPECT_EQ(pool.keptCount(), row.kept);
        EXPECT_EQ(pool.keptBytes(), row.kept * bytesOf(size));
        EXPECT_EQ(pool.lentCount(), 0u);
        if (row.kept > 0) {
            EXPECT_EQ(pool.image(size, QImage::Format_RGB32).constBits(), last);
        }
    }
}

TEST(ImageBufferPoolTest, RefusesSizesItCannotLayOut)
{
    ImageBufferPool pool(4, NoByteBound);
    for (const QSize size : {QSize(0, 10), QSize(10, 0), QSize(-5, 10), QSize(1 << 30, 1 << 30)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        EXPECT_TRUE(pool.image(size, QImage::Format_RGB32).isNull());
    }
    EXPECT_TRUE(pool.image({10, 10}, QImage::Format_Invalid).isNull());
    EXPECT_EQ(pool.lentCount(), 0u);
    EXPECT_EQ(pool.keptCount(), 0u);
}

// Workers draw and the screen drops what they drew on threads of its own.
TEST(ImageBufferPoolTest, ImagesMadeAndDroppedOnManyThreads)
{
    ImageBufferPool pool(3, NoByteBound);
    std::atomic<int> wrong {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, &wrong, t] {
            for (int i = 0; i < 200; ++i) {
                QImage image = pool.image({32 + (i % 3), 32}, QImage::Format_RGB32);
                const QRgb colour = qRgb(t * 40, i % 256, 7);
                image.fill(colour);
                // Handed to another thread, which drops it there.
                std::thread([image = std::move(image), colour, &wrong]() mutable {
                    if (image.pixel(31, 31) != colour)
                        ++wrong;
                    image = QImage();
                }).join();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(pool.lentCount(), 0u);
    EXPECT_LE(pool.keptCount(), 3u);
}
