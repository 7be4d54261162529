#pragma once

// Default names of layers. The page of an open document gives its scene a translated
// implementation; a scene made without one uses SceneLocalizationManager.

#include <QString>

class ISceneLocalizationManager
{
public:
    virtual ~ISceneLocalizationManager() = default;
    // The default name of layer number (counted from 1).
    virtual QString layerName(int number) const = 0;
};

// "Layer %1", not translated.
class SceneLocalizationManager : public ISceneLocalizationManager
{
public:
    QString layerName(int number) const override { return QStringLiteral("Layer %1").arg(number); }
};
