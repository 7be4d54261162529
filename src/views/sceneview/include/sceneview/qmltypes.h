#pragma once

// Registers the QML types of the page view: its viewports, overlays, previews and models.
namespace sceneview {
void registerViewQmlTypes();
}
