#pragma once

// Where text dragged to a point of the page would land in the page's root text. Runs on
// the scene's worker thread.

#include "sceneview/textdraghandler.h"

#include <optional>

class Scene;

namespace textdrag {

// Empty without root text, and when the answer is the kind and position of previous: an
// unchanged target is not announced again.
std::optional<TextDragHandler::DropTarget>
dropTargetAt(Scene *scene, QPointF point, const TextDragHandler::DropTarget &previous);

} // namespace textdrag
