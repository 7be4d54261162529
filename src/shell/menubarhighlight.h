#pragma once

class QQuickItem;

// Escape on an open menu of the menu bar while the pointer rests on its title leaves the
// title lit and the bar in its popup mode: the next click on that title closes the menu it
// takes for open, and the click meant for an item of the menu lands on what lies beneath.
// Once the menus have closed and the bar has no keyboard, this ends both. Without a menu bar
// it does nothing.
void endMenuBarHighlightOnClose(QQuickItem *menuBar);
