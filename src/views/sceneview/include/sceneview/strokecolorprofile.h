#pragma once

// The pen colours of a page: one ARGB value per Line::Color value, 0 to 15, in order.

#include "scene/render/strokerenderer.h"

#include <QColor>
#include <QMetaType>

class StrokeColorProfile
{
    Q_GADGET

public:
    StrokeColorProfile() = default;
    explicit StrokeColorProfile(const StrokeRenderer::Palette &palette) : palette(palette) { }

    // A colour outside 0 to 15 is transparent.
    Q_INVOKABLE QColor color(int index) const
    {
        return index >= 0 && index < 16 ? QColor::fromRgba(palette[static_cast<std::size_t>(index)])
                                        : QColor(Qt::transparent);
    }

    friend bool operator==(const StrokeColorProfile &, const StrokeColorProfile &) = default;

    StrokeRenderer::Palette palette = StrokeRenderer::kDefaultPalette;
};

Q_DECLARE_METATYPE(StrokeColorProfile)
