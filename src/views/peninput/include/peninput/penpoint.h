#pragma once

// One pen sample. Digitizer samples are in scene coordinates (the framebuffer's pixels);
// those of the mouse simulation in the surface's own pixels. Handlers rewrite x and y into
// line coordinates.

#include <QMetaType>

struct PenPoint
{
    float x = -1;
    float y = -1;
    // 0 to 1.
    float pressure = 0;
    // Radians.
    float tiltX = 0;
    float tiltY = 0;
};

Q_DECLARE_METATYPE(PenPoint)
