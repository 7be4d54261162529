/*
 * Fills a profile's two palettes, one for marker drawing and one for scene rendering, from the
 * theme given at construction. Both start as the base colours, and a theme without a branch in the
 * constructor keeps them.
 */
#include "sceneview/colorprofile.h"

namespace pefm::libs::sceneview {

namespace {

constexpr StrokeRenderer::Palette kThemeBaseColors = {
    0xff000000, 0xff909090, 0xffffffff, 0xffffed75, 0xffacff85, 0xfff29eff, 0xff0000ff, 0xffff0000,
    0x40000000, 0xff000000, 0xff00ff00, 0xff00ffff, 0xffff00ff, 0xffffff00, 0xffbeeafe, 0xffffc38c,
};

constexpr StrokeRenderer::Palette kHighContrastGrayColors = {
    0xff000000, 0xff8c8c8c, 0xffffffff, 0xfffefe7d, 0xffbdfb87, 0xffd482de, 0xff1c1cf8, 0xfff41717,
    0x40000000, 0xff000000, 0xff1ffb1f, 0xff1ffbfb, 0xfff417f4, 0xfffefe22, 0xffa6daeb, 0xfffeed9f,
};

} // namespace

ColorProfile::ColorProfile(Theme theme, QObject *parent)
    : QObject(parent),
      m_theme(theme),
      m_markerDrawing(kThemeBaseColors),
      m_sceneRendering(kThemeBaseColors)
{
    // Only the marker palette changes here, so the two differ afterwards: entry 6 is 0xff000098
    // for markers and stays 0xff0000ff for the scene.
    if (theme == DarkIntense) {
        m_markerDrawing.palette[6] = 0xff000098;
        m_markerDrawing.palette[10] = 0xff008800;
        m_markerDrawing.palette[11] = 0xff057777;
    } else if (theme == HighContrastGrays) {
        m_markerDrawing.palette = kHighContrastGrayColors;
        m_sceneRendering.palette = kHighContrastGrayColors;
    }
}

} // namespace pefm::libs::sceneview
