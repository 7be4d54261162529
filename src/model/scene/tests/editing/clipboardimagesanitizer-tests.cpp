/*
 * Feeds the clipboard image functions plain, translucent, noisy and null pictures and checks the
 * size, format and byte count that come out. The noisy pictures exist to overshoot the byte limit,
 * and the tests first assert that they do, so that the fallback to JPEG or to a lower quality is
 * really reached. The last test goes the other way, from encoded bytes to a picture or to a null
 * image.
 */
#include "scene/editing/clipboardimagesanitizer.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QImage filledImage(int width, int height, QImage::Format format, QColor color)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// Every pixel random, so that no encoder can make it small.
QImage noiseImage(int width, int height, QImage::Format format, quint32 seed)
{
    QImage image(width, height, format);
    // A fixed seed gives the same pixels on every run. Each pixel is written as one 32-bit word,
    // so format must be a 32-bit one.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate();
    }
    return image;
}

TEST(ClipboardImageSanitizer, ScalesDownToTheLimitOnly)
{
    struct Row
    {
        const char *name;
        QSize size;
        QSize expected;
    };
    // The longer side decides and the ratio is kept: 4000 x 1000 shrinks by 0.8 to 3200 x 800,
    // while a picture of 3200 on both sides is left as it is.
    const std::vector<Row> rows = {
        {"wide", QSize(4000, 1000), QSize(3200, 800)},
        {"at the limit", QSize(3200, 3200), QSize(3200, 3200)},
        {"small", QSize(10, 20), QSize(10, 20)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QImage image
            = filledImage(row.size.width(), row.size.height(), QImage::Format_RGB32, Qt::white);
        EXPECT_EQ(scaleToClipboardLimit(image).size(), row.expected);
    }
    EXPECT_TRUE(scaleToClipboardLimit(QImage()).isNull());
}

TEST(ClipboardImageSanitizer, FormatFollowsTheAlphaChannel)
{
    const SanitizedImage opaque
        = sanitizeClipboardImage(filledImage(16, 16, QImage::Format_RGB32, Qt::blue));
    EXPECT_EQ(opaque.format, QStringLiteral("jpg"));
    // With an alpha channel PNG is tried first even when every pixel is opaque.
    const SanitizedImage alpha
        = sanitizeClipboardImage(filledImage(16, 16, QImage::Format_ARGB32, Qt::blue));
    EXPECT_EQ(alpha.format, QStringLiteral("png"));
    const QImage translucent = filledImage(16, 16, QImage::Format_ARGB32, QColor(255, 0, 0, 100));
    const SanitizedImage kept = sanitizeClipboardImage(translucent);
    EXPECT_EQ(kept.format, QStringLiteral("png"));
    // PNG is lossless, so the pixels must match exactly once both images have the same format.
    EXPECT_EQ(kept.image.convertToFormat(QImage::Format_ARGB32), translucent);
}

TEST(ClipboardImageSanitizer, NullImages)
{
    EXPECT_EQ(sanitizeClipboardImage(QImage()).format, QStringLiteral("png"));
    EXPECT_TRUE(compressIfNeeded(QImage()).format.isEmpty());
    EXPECT_TRUE(compressIfNeeded(QImage()).data.isEmpty());
}

TEST(ClipboardImageSanitizer, LargeNoisyImageWithAlphaBecomesJpegWithoutIt)
{
    const QImage noise = noiseImage(1400, 1400, QImage::Format_ARGB32, 7);
    QByteArray png;
    ASSERT_TRUE(encodeImage(noise, png, "PNG", -1));
    // If the PNG fitted the limit, there would be no reason to give up the alpha channel and the
    // test would prove nothing.
    ASSERT_GT(png.size(), kClipboardImageMaxBytes);
    const SanitizedImage kept = sanitizeClipboardImage(noise);
    EXPECT_EQ(kept.format, QStringLiteral("jpg"));
    EXPECT_FALSE(kept.image.hasAlphaChannel());
    EXPECT_EQ(kept.image.size(), noise.size());
}

TEST(ClipboardImageSanitizer, QualityIsLoweredUntilTheLimitIsMet)
{
    const QImage noise = noiseImage(3200, 3200, QImage::Format_RGB32, 11);
    QByteArray best;
    ASSERT_TRUE(encodeImage(noise, best, "JPEG", 90));
    ASSERT_GT(best.size(), kClipboardImageMaxBytes);
    const CompressedImage compressed = compressIfNeeded(noise);
    EXPECT_EQ(compressed.format, QStringLiteral("jpg"));
    EXPECT_LE(compressed.data.size(), kClipboardImageMaxBytes);
    EXPECT_FALSE(compressed.data.isEmpty());
}

TEST(ClipboardImageSanitizer, EncodedBytesAreBoundedBeforeDecoding)
{
    struct Row
    {
        const char *name;
        QByteArray data;
        bool decodes;
    };
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    filledImage(30, 20, QImage::Format_ARGB32, Qt::red).save(&buffer, "PNG");
    // At three bytes a pixel the first header promises 10.8 billion bytes and the second 120,000,
    // with 64 behind each. The second has few pixels, but one very long side.
    const std::vector<Row> rows = {
        {"a small picture", png, true},
        {"a header declaring 60000 x 60000",
         QByteArray("P6\n60000 60000\n255\n") + QByteArray(64, 'x'), false},
        {"a header declaring 20000 x 2", QByteArray("P6\n20000 2\n255\n") + QByteArray(64, 'x'),
         false},
        {"no picture at all", QByteArray("not an image"), false},
        {"nothing", QByteArray(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(!decodeClipboardImage(row.data).isNull(), row.decodes);
    }
}

} // namespace
