#pragma once

// Registers the QML types of the page view's tiles and viewports.
namespace sceneview {
void registerViewQmlTypes();
}
