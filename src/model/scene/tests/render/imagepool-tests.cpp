/*
 * Tests the process-wide image pool: which image acquire() hands back, what insert() drops at the
 * byte limit, what both log, and how they behave when several threads call them. Images are
 * recognised in two ways, by the red value that taggedImage() paints into them and by the address
 * of their pixel buffer, which implicit sharing keeps the same while an image passes through the
 * pool. Several tests end by checking totalBytes(), which shows that nothing unexpected was left
 * behind.
 */
#include "render/imagepool.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <atomic>
#include <barrier>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using scene::renderer::ImagePool;

// The pool is one per process: every test starts and ends with it empty and at its
// default limit.
class ImagePoolTest : public testing::Test
{
protected:
    void SetUp() override { resetPool(); }
    void TearDown() override { resetPool(); }

    // Also called between table rows, so that images or a limit from one row cannot affect the
    // next.
    static void resetPool()
    {
        ImagePool::instance().clear();
        ImagePool::instance().setMaxBytes(ImagePool::defaultMaxBytes);
    }

    // Pixel (0, 0) tells the images apart.
    static QImage taggedImage(QSize size, int tag, QImage::Format format = QImage::Format_RGB32)
    {
        // A new QImage has uninitialised pixels, so the fill is what makes the tag readable. The
        // tag becomes the red component and has to stay within 0 to 255.
        QImage image(size, format);
        image.fill(QColor(tag, 0, 0));
        return image;
    }

    // Needs a non-null image, because a null one has no pixel (0, 0); the limit test checks
    // isNull() for that case instead.
    static int tagOf(const QImage &image) { return qRed(image.pixel(0, 0)); }
};

struct PoolAcquireRow
{
    std::string name;
    std::vector<QSize> pooled;
    QSize request;
    // The index into pooled of the image that comes back, or none for a new one.
    std::optional<int> reused;
    // What acquiring each size again gives afterwards, in order.
    std::vector<int> leftInOrder;
};

TEST_F(ImagePoolTest, AcquireTakesTheOldestImageOfTheSizeElseMakesANewOne)
{
    const QSize big(1024, 1024);
    const QSize small(512, 512);
    const std::vector<PoolAcquireRow> rows = {
        {"empty pool", {}, big, std::nullopt, {}},
        {"one of the size", {big}, big, 0, {}},
        {"two of the size: the older", {big, big}, big, 0, {1}},
        {"only other sizes stay", {big}, small, std::nullopt, {0}},
        {"same width, other height", {QSize(512, 300)}, small, std::nullopt, {0}},
        {"oldest match among others", {big, small, small}, small, 1, {0, 2}},
    };
    for (const PoolAcquireRow &row : rows) {
        SCOPED_TRACE(row.name);
        resetPool();
        // Buffer addresses serve as identities. They are read with constBits() because bits()
        // would detach a shared image and give it a new address.
        std::vector<const uchar *> buffers;
        for (int i = 0; i < static_cast<int>(row.pooled.size()); ++i) {
            const QImage image = taggedImage(row.pooled[i], i);
            buffers.push_back(image.constBits());
            ImagePool::instance().insert(image);
        }

        const QImage image = ImagePool::instance().acquire(row.request);
        EXPECT_EQ(image.size(), row.request);
        if (row.reused) {
            EXPECT_EQ(image.constBits(), buffers[*row.reused]);
        } else {
            EXPECT_EQ(image.format(), QImage::Format_RGB32);
            // The pooled images are still in the pool at this point, so their buffers are alive
            // and a new image cannot get one of their addresses by chance.
            for (const uchar *buffer : buffers)
                EXPECT_NE(image.constBits(), buffer);
        }
        // In the last row the request took image 1. Asking for the size of image 0 must then give
        // buffer 0, and asking for the small size again must give buffer 2.
        for (int left : row.leftInOrder) {
            const QImage again = ImagePool::instance().acquire(row.pooled[left]);
            EXPECT_EQ(again.constBits(), buffers[left]) << "expected image " << left;
        }
        // The row has now taken out everything it listed, so any bytes left would belong to an
        // image the table does not account for.
        EXPECT_EQ(ImagePool::instance().totalBytes(), 0u);
    }
}

TEST_F(ImagePoolTest, AMatchIgnoresTheFormat)
{
    ImagePool::instance().insert(taggedImage({16, 16}, 7, QImage::Format_ARGB32_Premultiplied));
    const QImage image = ImagePool::instance().acquire({16, 16});
    // A caller asks by size alone and can get a format other than the RGB32 of a newly made image.
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(tagOf(image), 7);
}

// A tile's image goes back to the pool while someone (the view, a snippet) may still hold
// a copy: the next tile painting into it must not change that copy.
TEST_F(ImagePoolTest, PaintingAReusedImageLeavesOtherCopiesAlone)
{
    const QImage held = taggedImage({64, 64}, 10);
    ImagePool::instance().insert(held);
    QImage reused = ImagePool::instance().acquire({64, 64});
    // Without this shared buffer the test would prove nothing, since painting into a separate
    // image leaves the held one alone anyway.
    ASSERT_EQ(reused.constBits(), held.constBits());
    // Since the buffer is shared, fill() detaches first and paints into a private copy.
    reused.fill(QColor(200, 0, 0));
    EXPECT_EQ(tagOf(held), 10);
    EXPECT_EQ(tagOf(reused), 200);
}

// The tag of an image is its index in the inserted list, which is how the kept list refers to it.
struct PoolLimitRow
{
    std::string name;
    std::uint64_t maxBytes;
    std::vector<QSize> inserted;
    // Tags of the images left, oldest first.
    std::vector<int> kept;
};

TEST_F(ImagePoolTest, InsertDropsTheOldestWhileThePoolHoldsMoreThanItsLimit)
{
    const QSize tile(1024, 1024);
    // 4194304 bytes in RGB32.
    const std::uint64_t tileBytes = 1024 * 1024 * 4;
    // Of the tags 0 to 25 only 0 is dropped. The default limit therefore has room for 25 tiles,
    // 104857600 bytes, but not for 26, 109051904 bytes.
    std::vector<int> newest25;
    for (int i = 1; i <= 25; ++i)
        newest25.push_back(i);
    // Insertion drops images until the total fits, even the one just added. With a limit of
    // 4194303, the 256 bytes of the 8 by 8 image go first; the tile's 4194304 are still too many,
    // so it goes as well.
    const std::vector<PoolLimitRow> rows = {
        {"26 tiles keep the newest 25", ImagePool::defaultMaxBytes, std::vector<QSize>(26, tile),
         newest25},
        {"exactly at the limit stays", 2 * tileBytes, {tile, tile}, {0, 1}},
        {"one byte under drops the oldest", 2 * tileBytes - 1, {tile, tile}, {1}},
        {"an image above the limit empties the pool", tileBytes - 1, {QSize(8, 8), tile}, {}},
        // QSize(0, 0) stands for a null image.
        {"a null image counts nothing", tileBytes, {tile, QSize(0, 0)}, {0, 1}},
    };
    for (const PoolLimitRow &row : rows) {
        SCOPED_TRACE(row.name);
        resetPool();
        // The limit has to be in place before the first insert, because these rows check the
        // trimming done by insert().
        ImagePool::instance().setMaxBytes(row.maxBytes);
        for (int i = 0; i < static_cast<int>(row.inserted.size()); ++i) {
            const QSize size = row.inserted[i];
            ImagePool::instance().insert(size.isEmpty() ? QImage() : taggedImage(size, i));
        }
        // Every image here is RGB32 at 4 bytes a pixel; the null image adds 0 * 0 * 4 = 0.
        std::uint64_t expectedBytes = 0;
        for (int tag : row.kept)
            expectedBytes += static_cast<std::uint64_t>(row.inserted[tag].width())
                * static_cast<std::uint64_t>(row.inserted[tag].height()) * 4;
        EXPECT_EQ(ImagePool::instance().totalBytes(), expectedBytes);
        // Acquiring in the listed order checks the age order too, as images of equal size come
        // back oldest first. The null image is found by its size of 0 by 0.
        for (int tag : row.kept) {
            const QSize size = row.inserted[tag];
            const QImage image = ImagePool::instance().acquire(size);
            if (size.isEmpty())
                EXPECT_TRUE(image.isNull());
            else
                EXPECT_EQ(tagOf(image), tag);
        }
        EXPECT_EQ(ImagePool::instance().totalBytes(), 0u);
    }
}

TEST_F(ImagePoolTest, LogsEachOperationAsQtPrintsItsValue)
{
    // The second argument turns debug lines on for the category; they would not be captured
    // otherwise.
    qztest::CategoryLogCapture capture("qz.scene.renderer", true);
    const QImage created = ImagePool::instance().acquire({8, 4});
    ImagePool::instance().insert(created);
    const QImage reused = ImagePool::instance().acquire({8, 4});
    // One text serves both the insert and the reuse, since the same image goes in and comes out.
    // Its numbers follow from the size: 8 pixels of 4 bytes make 32 bytes a line, and 4 lines make
    // 128.
    const QString printed = QStringLiteral(
        "QImage(QSize(8, 4),format=QImage::Format_RGB32,depth=32,devicePixelRatio=1,"
        "bytesPerLine=32,sizeInBytes=128)");
    EXPECT_EQ(capture.messages(),
              (std::vector<QString> {QStringLiteral("pool-acquire: creating new QSize(8, 4)"),
                                     QStringLiteral("pool-insert: ") + printed,
                                     QStringLiteral("pool-acquire: reusing ") + printed}));
}

// Tiles are made on the worker and die on any thread. Pooled images must each go to one
// acquirer only, even when every acquirer asks at once.
TEST_F(ImagePoolTest, RacingAcquiresNeverShareAPooledImage)
{
    constexpr int threadCount = 8;
    constexpr int perThread = 16;
    const QSize size(32, 32);
    std::set<const uchar *> pooledBuffers;
    std::vector<QImage> originals;
    // Makes 128 images of 4096 bytes, 524288 in total. That is far below the default limit, so
    // none is dropped before the race begins.
    for (int i = 0; i < threadCount * perThread; ++i) {
        originals.push_back(taggedImage(size, i % 256));
        pooledBuffers.insert(originals.back().constBits());
        ImagePool::instance().insert(originals.back());
    }
    originals.clear();

    // Sized before the threads start, so each thread appends only to its own element and no lock
    // is needed.
    std::vector<std::vector<QImage>> acquired(threadCount);
    std::barrier start(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The index t is captured by value because the loop changes it while earlier threads are
        // already running.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < perThread; ++i)
                acquired[t].push_back(ImagePool::instance().acquire(size));
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    // The acquired images are all still held, so an address that appears twice means one buffer
    // went to two acquirers, not that a freed one was used again.
    std::set<const uchar *> handedOut;
    for (const std::vector<QImage> &images : acquired)
        for (const QImage &image : images)
            EXPECT_TRUE(handedOut.insert(image.constBits()).second) << "handed out twice";
    // There are as many requests as pooled images, so equal sets mean that none was lost and no
    // new image was made while the pool still had one.
    EXPECT_EQ(handedOut, pooledBuffers);
    EXPECT_EQ(ImagePool::instance().totalBytes(), 0u);
}

// While tiles die on several threads at once, a reader of the pool never sees it above its
// limit, and only the newest images survive once all are in.
TEST_F(ImagePoolTest, RacingInsertsKeepThePoolWithinItsLimit)
{
    constexpr int threadCount = 6;
    constexpr int perThread = 40;
    constexpr int kept = 5;
    const QSize size(16, 16);
    const std::uint64_t imageBytes = 16 * 16 * 4;
    ImagePool::instance().setMaxBytes(kept * imageBytes);

    std::atomic<int> running {threadCount};
    // The extra place is for the main thread, which starts sampling the total at the same moment
    // as the inserts begin.
    std::barrier start(threadCount + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < perThread; ++i)
                ImagePool::instance().insert(taggedImage(size, 1));
            --running;
        });
    }
    start.arrive_and_wait();
    std::uint64_t highest = 0;
    // The counter falls to zero once every thread has made its last insert, which ends the
    // sampling before the joins.
    while (running > 0)
        highest = std::max(highest, ImagePool::instance().totalBytes());
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_LE(highest, kept * imageBytes);
    // 240 images went in and the limit is 5 * 1024 = 5120 bytes, so exactly five must remain.
    EXPECT_EQ(ImagePool::instance().totalBytes(), kept * imageBytes);
}

} // namespace
