#pragma once

// The pixel passes of the background filter, on a drawn page image in QImage::Format_RGB32:
// dark text pulled to black, images given more contrast and a little less colour, and scans
// stretched in tone around their mean. They know nothing of the engine.

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QRgb>

#include <array>

namespace PdfInternal {

// curve[i] = clamp(((i / 255)^2.2 - 0.5) x 2 + 0.5, 0, 1) x 255, rounded half away from zero:
// 0 to 136 become 0, 224 and above 255.
const std::array<int, 256> &textToneCurve();

// Saturation 0.9 (luminance weights 0.2125, 0.7154, 0.0721), then contrast 1.3 about 128;
// alpha 255.
QRgb enhanceImageColour(QRgb pixel);

struct GraphicsAnalysis
{
    bool photoLike = false;
    // Of the sampled pixels' tones, 0.2 to 0.8; 0.5 when nothing was sampled.
    float mean = 0.5f;
};

// Over the area of the image: the pixels' tone histogram, its mean, and whether it is spread
// evenly enough to be a photograph.
GraphicsAnalysis analyseGraphics(const QImage &image, const QRegion &area);

// The colour matrix over the area; with a text layer, grey pixels under its text get the text
// tone curve instead.
void enhanceImages(QImage &image, const QRegion &area, const QImage *textLayer);

// The text tone curve over the grey pixels of each rectangle in turn: a pixel that two of them
// cover is mapped twice.
void enhanceText(QImage &image, const QList<QRect> &rects);

// Tones stretched around the mean, near-white to white and near-black to black; strongly
// coloured pixels and pure white and black ones are left as they are.
void enhanceScan(QImage &image, float mean);

} // namespace PdfInternal
