// The local cloud's reader of handwriting conversion bodies: whatever it accepts stays within
// its limits, so that drawing it is bounded.

#include "handwriting-request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const localcloud::HandwritingLimits limits;
    const auto read = localcloud::readHandwritingRequest(body, limits);
    if (!read)
        return 0;
    if (read->language.isEmpty() || read->language.size() > limits.maxLanguageLength
        || int(read->strokes.size()) > limits.maxStrokes)
        std::abort();
    qsizetype points = 0;
    for (const QList<QPoint> &stroke : read->strokes) {
        points += stroke.size();
        for (const QPoint &point : stroke) {
            if (std::abs(point.x()) > limits.maxCoordinate
                || std::abs(point.y()) > limits.maxCoordinate)
                std::abort();
        }
    }
    if (points > limits.maxPoints)
        std::abort();
    return 0;
}
