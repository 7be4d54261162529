#pragma once

// The body of a handwriting conversion request, read and bounded before anything is drawn:
// strokes in tenths of a page unit, one stroke group, and a recognition language that is an
// opaque short text (never a file name or a model path).

#include "pestd/expected.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

#include <string>
#include <vector>

namespace localcloud {

struct HandwritingLimits
{
    qsizetype maxBodyBytes = 8 * 1024 * 1024;
    int maxStrokes = 20000;
    int maxPointsPerStroke = 100000;
    int maxPoints = 1000000;
    // Tenths of a page unit, either way: a hundred pages of a scrolled page and more.
    int maxCoordinate = 100 * 18720;
    qsizetype maxLanguageLength = 32;
};

struct HandwritingRequest
{
    QString language;
    double xDpi = 0;
    double yDpi = 0;
    std::vector<QList<QPoint>> strokes;
};

// What is wrong with the body, for the problem reply's detail.
pestd::expected<HandwritingRequest, std::string>
readHandwritingRequest(const QByteArray &body, const HandwritingLimits &limits = {});

} // namespace localcloud
