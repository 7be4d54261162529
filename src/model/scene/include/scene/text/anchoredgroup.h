#pragma once

// Handwriting leaving a text range with copied or moved text, and entering it again where the
// text lands. The text's clipboard content carries it; the anchor manager makes and places it
// (SceneAnchorManager::AnchoredGroup).

#include "scene/items/sceneitem.h"

#include "crdt/id.h"

#include <QList>

#include <optional>

struct SceneAnchoredGroup
{
    // Of the anchor character, relative to the start of the range it was taken from.
    int index = 0;
    int mode = 0;
    // Only for vertically anchored groups that have one.
    std::optional<double> initialOriginX;
    // Copies in group coordinates, without ids.
    QList<SceneItemPtr> items;
    crdt::Id sourceLayer;
};
