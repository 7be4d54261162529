#pragma once

class QQmlEngine;

namespace ark {

namespace controls {
// Registers the native part of "ark.controls" and adds the "ArkImageProvider" image
// provider to the engine. Before any QML file imports the module: its qmldir names no
// plugin.
void registerTypes(QQmlEngine *engine);
} // namespace controls

// Makes sure the icon resources are there and adds "qrc:/ark-imports/" to the engine.
void registerIcons(QQmlEngine *engine);

// Everything the design system needs, in start-up order: tokens, controls, icons.
void setupDesignSystem(QQmlEngine *engine);

} // namespace ark
