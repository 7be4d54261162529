#pragma once

// The stroke colour tables of a display theme: one for drawing markers, one for rendering
// the page.

#include "sceneview/strokecolorprofile.h"

#include <QObject>

namespace pefm::libs::sceneview {

class ColorProfile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(StrokeColorProfile markerDrawing READ markerDrawing CONSTANT)
    Q_PROPERTY(StrokeColorProfile sceneRendering READ sceneRendering CONSTANT)

public:
    enum Theme { None = 0, DarkIntense = 1, Intense = 2, HighContrastGrays = 3 };
    Q_ENUM(Theme)

    explicit ColorProfile(Theme theme, QObject *parent = nullptr);

    Theme theme() const { return m_theme; }
    StrokeColorProfile markerDrawing() const { return m_markerDrawing; }
    StrokeColorProfile sceneRendering() const { return m_sceneRendering; }

private:
    Theme m_theme;
    StrokeColorProfile m_markerDrawing;
    StrokeColorProfile m_sceneRendering;
};

} // namespace pefm::libs::sceneview
