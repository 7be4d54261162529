#pragma once

// What a screen reader is told of the window's items, where Qt 6.4 tells it wrong: an item
// that cannot be used is told as disabled (Qt tells every item as enabled, a button drawn grey
// too), a menu bar's title as a menu item (Qt: a menu bar), an open menu by its title (Qt: no
// name), an item that declares the property `toldRole` with that role (Qt tells a control only
// by the role of its type, whatever the QML gives), and one that declares `toldName` by that
// name where Qt tells none (Qt tells a password field with no name, whatever the QML gives).
// Install once, before the window's items are made.
void installToldQuickItems();
