/*
 * Smooths a stroke's pressure and tilt through three stateful channels and passes x and y
 * unchanged; reset has to precede filter at each stroke, and returns zero pressure.
 */
#include "peninput/peninputfilter.h"

PenPoint PenInputFilter::reset(const PenPoint &first)
{
    pressureChannel = {0.0f, 0.3f};
    tiltXChannel = {first.tiltX, 0.45f};
    tiltYChannel = {first.tiltY, 0.45f};
    PenPoint point = first;
    point.pressure = 0;
    return point;
}

PenPoint PenInputFilter::filter(const PenPoint &sample)
{
    PenPoint point = sample;
    point.pressure = pressureChannel.feed(sample.pressure);
    point.tiltX = tiltXChannel.feed(sample.tiltX);
    point.tiltY = tiltYChannel.feed(sample.tiltY);
    return point;
}
