#pragma once

// Reads handwriting for the conversion service: the request's strokes are drawn into a
// picture at the page's own resolution and read by Tesseract, whose blocks, lines and words
// become the JIIX reply's Text elements (spaces and line ends as words of their own, boxes in
// millimetres). One Tesseract instance, started on first use; used by one thread
// (the service's reading thread).

#include "handwriting-request.h"

#include <QImage>
#include <QJsonObject>
#include <QRect>

#include <memory>
#include <string>

namespace tesseract {
class TessBaseAPI;
}

namespace localcloud {

struct StrokePicture
{
    QImage image;
    // Tenths of a page unit per pixel, and the page position (tenths) of pixel (0, 0).
    double tenthsPerPixel = 10;
    QPoint origin;
};

// The strokes drawn black on white; a null image when there is nothing to draw.
StrokePicture drawStrokes(const HandwritingRequest &request);

class HandwritingReader
{
public:
    HandwritingReader();
    ~HandwritingReader();

    // The JIIX document; an error when Tesseract cannot start.
    pestd::expected<QJsonObject, std::string> read(const HandwritingRequest &request);

private:
    bool ensureStarted();

    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    bool m_started = false;
};

} // namespace localcloud
