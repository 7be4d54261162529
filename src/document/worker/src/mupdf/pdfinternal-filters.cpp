/*
 * Rewrites the pixels of a drawn page in place, one 32-bit pixel at a time. Text goes through a
 * fixed lookup curve, images through a colour matrix, and scans through a stretch about a mean
 * tone between 0 and 1. The passes limited to an area share one clipped pixel walk, while the scan
 * pass covers the whole image. The analysis changes nothing; its mean is on the scale that the
 * scan pass takes.
 */
#include "mupdf/pdfinternal-filters.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace PdfInternal {
namespace {

constexpr QRgb OpaqueWhite = 0xFFFFFFFFu;
constexpr QRgb OpaqueBlack = 0xFF000000u;

QRgb opaqueGrey(int value)
{
    return qRgb(value, value, value);
}

bool isGrey(QRgb pixel)
{
    return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
}

// Rounds to the nearest integer and limits to a byte: 221.6 gives 222, while -31.4 and 267 end at
// 0 and 255.
int channel(float value)
{
    return std::clamp(static_cast<int>(value + 0.5f), 0, 255);
}

QRgb *pixelLine(QImage &image, int y)
{
    return reinterpret_cast<QRgb *>(image.scanLine(y));
}

const QRgb *pixelLine(const QImage &image, int y)
{
    return reinterpret_cast<const QRgb *>(image.constScanLine(y));
}

// Calls visit with each pixel of the region that lies inside the image, once each: a
// region's rectangles do not overlap.
template<typename Image, typename Visit>
void forEachPixel(Image &image, const QRegion &region, Visit &&visit)
{
    // Clipping comes first because the lines are reached by raw pointer, with no bounds check. A
    // const image selects the constScanLine overload, so reading does not detach shared pixel
    // data.
    const QRegion inside = region.intersected(image.rect());
    for (const QRect &rect : inside) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto *line = pixelLine(image, y);
            for (int x = rect.left(); x <= rect.right(); ++x)
                visit(line[x], x, y);
        }
    }
}

} // namespace

const std::array<int, 256> &textToneCurve()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference. For 186, (186 / 255)^2.2 is about 0.4995, the tone 0.499 and the entry 127.
    static const std::array<int, 256> curve = [] {
        std::array<int, 256> values {};
        for (int i = 0; i < 256; ++i) {
            const double tone = (std::pow(i / 255.0, 2.2) - 0.5) * 2 + 0.5;
            values[i] = static_cast<int>(std::round(std::clamp(tone, 0.0, 1.0) * 255));
        }
        return values;
    }();
    return curve;
}

QRgb enhanceImageColour(QRgb pixel)
{
    // The saturation matrix S = 0.9 I + 0.1 W, each row of W the luminance weights, then the
    // contrast 1.3 about 128.
    constexpr float weights[3] = {0.2125f, 0.7154f, 0.0721f};
    constexpr float saturation = 0.9f;
    constexpr float contrast = 1.3f;
    // Comes to -38.4, which keeps 128 fixed: 1.3 x 128 - 38.4 = 128. A grey of 200 moves to 221.6.
    constexpr float offset = (1 - contrast) * 128;
    const float in[3] = {float(qRed(pixel)), float(qGreen(pixel)), float(qBlue(pixel))};
    int out[3];
    for (int row = 0; row < 3; ++row) {
        float sum = 0;
        for (int column = 0; column < 3; ++column) {
            // Each row sums to 0.9 + 0.1 = 1, so this step leaves greys alone and draws colours
            // towards their luminance.
            const float s = (1 - saturation) * weights[column] + (row == column ? saturation : 0);
            sum += s * in[column];
        }
        out[row] = channel(contrast * sum + offset);
    }
    return qRgb(out[0], out[1], out[2]);
}

GraphicsAnalysis analyseGraphics(const QImage &image, const QRegion &area)
{
    std::array<std::int64_t, 256> histogram {};
    std::int64_t count = 0;
    forEachPixel(image, area, [&](const QRgb &pixel, int, int) {
        // The weights 1, 2, 1 give at most 1020, so the shifted index stays within 255.
        ++histogram[(qRed(pixel) + 2 * qGreen(pixel) + qBlue(pixel)) >> 2];
        ++count;
    });
    GraphicsAnalysis analysis;
    if (count == 0)
        return analysis;
    std::int64_t weighted = 0;
    float distance = 0;
    for (int i = 0; i < 256; ++i) {
        weighted += i * histogram[i];
        // Gap to a flat histogram, in which each tone holds 1/256 of the pixels. With k tones in
        // equal shares the root of the sum is sqrt(1/k - 1/256): six tones give 0.403 and miss the
        // 0.4 limit, seven give 0.373 and count as a photograph.
        const float difference = 1.0f / 256 - float(histogram[i]) / float(count);
        distance += difference * difference;
    }
    analysis.mean = std::clamp(float(weighted / count) / 255.0f, 0.2f, 0.8f);
    analysis.photoLike = std::sqrt(distance) < 0.4f;
    return analysis;
}

void enhanceImages(QImage &image, const QRegion &area, const QImage *textLayer)
{
    const std::array<int, 256> &curve = textToneCurve();
    forEachPixel(image, area, [&](QRgb &pixel, int x, int y) {
        // The layer is read at the image's own coordinates, so it must cover the visited area with
        // 32-bit pixels. Any non-zero value counts as text.
        if (textLayer && pixelLine(*textLayer, y)[x] != 0 && isGrey(pixel))
            pixel = opaqueGrey(curve[qRed(pixel)]);
        else
            pixel = enhanceImageColour(pixel);
    });
}

void enhanceText(QImage &image, const QList<QRect> &rects)
{
    const std::array<int, 256> &curve = textToneCurve();
    for (const QRect &rect : rects) {
        forEachPixel(image, QRegion(rect), [&](QRgb &pixel, int, int) {
            if (isGrey(pixel))
                pixel = opaqueGrey(curve[qRed(pixel)]);
        });
    }
}

void enhanceScan(QImage &image, float mean)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb &pixel = line[x];
            // Compares all 32 bits, so alpha must be 255 for a match.
            if (pixel == OpaqueWhite || pixel == OpaqueBlack)
                continue;
            const float r = float(qRed(pixel));
            const float g = float(qGreen(pixel));
            const float b = float(qBlue(pixel));
            const float luma = (0.2126f * r + 0.7152f * g + 0.0722f * b) / 255;
            // The coefficients of u sum to zero, as do those of v, so a grey has chroma 0. Pure
            // red reaches about 1.25 and is skipped.
            float u = (-0.09991f * r - 0.33609f * g + 0.436f * b) / 255;
            float v = (0.615f * r - 0.55861f * g - 0.05639f * b) / 255;
            const float chroma = std::sqrt(4 * (u * u + v * v));
            if (chroma > 0.5f)
                continue;
            // Falls from 2 at chroma 0.2 to 1 at 0.5; 0.35 gives 1.5. With mean 0.7 and gain 2,
            // luma 0.85 stretches to 1.0 and turns white, 0.5 to 0.3, and 0.39 to 0.08, which
            // turns black.
            const float gain = chroma < 0.2f ? 2.0f : 2.0f - (chroma - 0.2f) / 0.3f;
            const float stretched = (luma - mean) * gain + mean;
            if (stretched > 0.9f) {
                pixel = OpaqueWhite;
                continue;
            }
            if (stretched < 0.1f) {
                pixel = OpaqueBlack;
                continue;
            }
            // Drops a faint tint, so the three channels come out equal. Stronger colours keep u
            // and v as read, since only the tone is stretched.
            if (chroma < 0.1f)
                u = v = 0;
            pixel = qRgb(channel((stretched + 1.28033f * v) * 255),
                         channel((stretched - 0.21482f * u - 0.38059f * v) * 255),
                         channel((stretched + 2.12798f * u) * 255));
        }
    }
}

} // namespace PdfInternal
