/*
 * Maps page text layouts to column widths and back, and carries out the two text column changes on
 * the scene. One set of three widths serves both directions, so a width handed out for Narrow,
 * Medium or Wide is recognised as that layout again when an action has to derive one.
 */
#include "textlayoutactions.h"

#include "scenecontroller-log.h"

#include "scene/model/scene.h"

#include "shared/log.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double narrowWidth = 740;
constexpr double mediumWidth = 936;
constexpr double wideWidth = 1152;

// The tolerance is relative to the smaller magnitude: 740 matches a value within about 7.4e-10 of
// it, and 0 matches only 0.
bool sameWidth(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

double defaultTextWidthForLayout(SceneTextItem::PreferredLayout layout)
{
    using Layout = SceneTextItem::PreferredLayout;
    switch (layout) {
    case Layout::Narrow:
        return narrowWidth;
    case Layout::Medium:
        return mediumWidth;
    case Layout::Wide:
        return wideWidth;
    case Layout::Reflow:
    case Layout::Auto:
        return 0;
    case Layout::None:
        break;
    }
    LOG_WARNING(lcSceneController, "unknown preferred layout {}", static_cast<int>(layout));
    return mediumWidth;
}

void SceneSetRootDocumentTextWidthAction::redo(Scene &scene)
{
    const double previous = scene.rootDocumentTextWidth();
    scene.setRootDocumentTextWidth(m_width);
    m_width = previous;
}

SceneTextItem::PreferredLayout
SceneSetRootDocumentTextPreferredLayoutAction::layoutForWidth(double width)
{
    if (sameWidth(width, narrowWidth))
        return Layout::Narrow;
    if (sameWidth(width, mediumWidth))
        return Layout::Medium;
    if (sameWidth(width, wideWidth))
        return Layout::Wide;
    return Layout::Auto;
}

void SceneSetRootDocumentTextPreferredLayoutAction::redo(Scene &scene)
{
    const Layout previousLayout = scene.rootDocumentPreferredTextLayout();
    const double previousWidth = scene.rootDocumentTextWidth();
    // The old width decides a missing layout, so 936 gives Medium and 800 gives Auto. It has to be
    // read before the scene is changed. After the first redo both members are filled and nothing
    // is derived any more.
    const Layout layout = m_layout.value_or(layoutForWidth(previousWidth));
    scene.setRootDocumentPreferredTextLayout(layout);
    // Laid out locally: the width is not recorded as the page's own.
    scene.applyRootDocumentTextWidth(m_width.value_or(scene.rootDocumentTextWidth()));
    m_layout = previousLayout;
    m_width = previousWidth;
}
