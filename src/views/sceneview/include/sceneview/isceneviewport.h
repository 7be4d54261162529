#pragma once

// What a scene view needs of the item that puts its tiles on screen, whichever kind it is.

class QQuickItem;
class SceneTileManager;

class ISceneViewport
{
public:
    virtual ~ISceneViewport() = default;
    virtual void setTileManager(SceneTileManager *tileManager) = 0;
    virtual void setBlockingUpdates(bool blockingUpdates) = 0;
    // The viewport's own item, through which its owner parents, sizes and deletes it.
    virtual QQuickItem *item() = 0;
};
