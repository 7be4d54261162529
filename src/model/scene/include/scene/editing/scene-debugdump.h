#pragma once

// Diagnostics of a page scene: a readable picture of it in the debug log (Qt's default
// category, one message per line) and a picture of it on the default paper outlines.
//
// Read-only; called on the thread that owns the scene.

#include "crdt/debug-dump.h"
#include "scene/items/sceneitem.h"

#include <QImage>
#include <QRectF>

#include <optional>

class Scene;
class SceneTreeNode;

namespace scene::debug {

// Bits of the flags argument; they combine.
enum DumpFlag : unsigned int {
    // One line for each live item of each node.
    DumpItems = 1,
    // Under each text item's line, the size of its plain text (never the text itself).
    DumpText = 2,
    // Deleted items too (only their record line, with DumpRecords), then the detached nodes.
    DumpDeleted = 4,
    // Creator, device flag, page statistics, authors and referenced resources.
    DumpDetails = 8,
    // The sequence record of each listed item; under each text item, its character sequence.
    DumpRecords = 16,
};

void dump(const Scene *scene, unsigned int flags);
void dumpNode(const SceneTreeNode &node, int depth, unsigned int flags);
void dumpItem(const SceneItemPtr &item, int depth, unsigned int flags);

// The scene over area (default: its bounding rect grown by 20) in front of white, with the
// portrait and landscape default paper and the centre line drawn behind it.
QImage renderImage(Scene &scene, std::optional<QRectF> area = std::nullopt);

} // namespace scene::debug
