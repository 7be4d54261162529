#pragma once

// Which strokes count as handwriting: written with a writing tool, more than one point, not
// white, not a highlighter or shading marker.

#include "scene/items/line.h"

#include <QList>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

class Scene;
class SceneItem;

namespace hwc {

// The recognisable lines among the items, in their order, each mapped through the transform
// when one is given.
std::vector<Line> recognisableLines(const QList<std::shared_ptr<SceneItem>> &items,
                                    const std::optional<QTransform> &transform = std::nullopt);
// Every visible layer's and group's recognisable lines in page coordinates. Worker thread,
// page locked.
std::vector<Line> getLines(Scene *scene);

} // namespace hwc
