#pragma once

// The sync line and messages of the window against their committed pictures, shared by the
// road tests of sync.

#include "road-sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QTest>

#include <cstdlib>

namespace windowtest {

// Where the window says how sync stands, as the committed pictures show it: the line at the
// sidebar's foot (tall enough for a reason of several lines), the message bar at the window's
// foot, the foot of the first cell (its name, and a document's upload or download arrow and
// bar), and the sync check's status in the settings.
inline const QRect kLine(0, 675, 175, 200);
inline const QRect kMessage(175, 827, 1095, 48);
inline const QRect kFirstCellFoot(195, 445, 205, 40);
inline const QRect kCheckStatus(452, 170, 640, 120);

// A row of the line's progress bar (its track, #d9d9d9, and its fill, #2b2b2b), whose width
// tells how many bytes the run has moved: a picture says nothing of that.
inline bool isBarRow(const QImage &picture, int y)
{
    int bar = 0;
    for (int x = 40; x < 165; ++x) {
        const int grey = qGray(picture.pixel(x, y));
        if (std::abs(grey - 0xd9) < 12 || std::abs(grey - 0x2b) < 12)
            ++bar;
    }
    return bar > 110;
}

// Pixels that differ, the line's bar rows aside; every pixel when the sizes differ.
inline int differingPixels(const QImage &shown, const QImage &reference)
{
    if (shown.size() != reference.size())
        return shown.width() * shown.height() + 1;
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        if (isBarRow(reference, y)) {
            differing += isBarRow(shown, y) ? 0 : shown.width();
            continue;
        }
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            const QRgb q = reference.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 16 || std::abs(qGreen(p) - qGreen(q)) > 16
                || std::abs(qBlue(p) - qBlue(q)) > 16)
                ++differing;
        }
    }
    return differing;
}

// A part of the window against its committed picture `name`: one digit or word apart is a few
// dozen pixels, so the pictures must agree all but to a handful. True once two looks a moment
// apart agree with it; the last look is kept beside the test executable as
// "corvantine-<name>". With QZ_UPDATE_REFERENCES=1 the part, once steady, becomes the picture.
inline bool showsPart(RoadSession &session, const QRect &part, const char *name,
                      int timeoutMs = 20000)
{
    constexpr int kTolerance = 8;
    const QString referencePath = QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + QLatin1String(name);
    const bool updating = qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1;
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    QImage shown;
    bool agreed = false;
    QElapsedTimer clock;
    clock.start();
    do {
        QImage now = grabWindow(session.window).copy(part);
        if (updating) {
            agreed = !shown.isNull() && differingPixels(now, shown) == 0 && clock.elapsed() > 1500;
        } else {
            const bool agrees = differingPixels(now, reference) <= kTolerance;
            agreed = agrees && !shown.isNull() && differingPixels(shown, reference) <= kTolerance;
        }
        shown = std::move(now);
        if (!agreed)
            QTest::qWait(250);
    } while (!agreed && clock.elapsed() < timeoutMs);
    shown.save(QDir(QCoreApplication::applicationDirPath())
                   .filePath(QStringLiteral("corvantine-") + QLatin1String(name)));
    if (updating)
        shown.save(referencePath);
    return agreed;
}

} // namespace windowtest
