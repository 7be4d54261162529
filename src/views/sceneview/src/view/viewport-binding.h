#pragma once

// How either viewport takes a new tile manager: the old one's connections to the viewport
// go, and the new one's changes reach the handler. False when the manager is the one held.

#include "sceneview/scenetilemanager.h"

#include <QPointer>

namespace sceneview::impl {

template<typename Viewport, typename Handler>
bool rebindTileManager(Viewport *viewport, QPointer<SceneTileManager> &held, SceneTileManager *next,
                       Handler handler)
{
    if (next == held.data())
        return false;
    if (held)
        QObject::disconnect(held, nullptr, viewport, nullptr);
    held = next;
    if (next)
        QObject::connect(next, &SceneTileManager::changed, viewport, handler);
    return true;
}

} // namespace sceneview::impl
