#pragma once

// Smooths the pressure and tilt of a stroke's samples: each channel is an exponential moving
// average, value = (1 - alpha) x value + alpha x sample, in single precision.

#include "peninput/penpoint.h"

class PenInputFilter
{
public:
    struct Channel
    {
        float value = 0;
        float alpha = 0.3f;

        float feed(float sample)
        {
            value = (1.0f - alpha) * value + alpha * sample;
            return value;
        }
    };

    virtual ~PenInputFilter() = default;

    // Starts a stroke: the pressure from 0, the tilt from the first sample's. The first
    // sample is returned with no pressure.
    PenPoint reset(const PenPoint &first);
    PenPoint filter(const PenPoint &sample);

    Channel pressureChannel;
    Channel tiltXChannel;
    Channel tiltYChannel;
};
