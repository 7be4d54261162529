#include "menubarhighlight.h"

#include <QTimer>

#include <QtQuickTemplates2/private/qquickmenu_p.h>
#include <QtQuickTemplates2/private/qquickmenubar_p.h>
#include <QtQuickTemplates2/private/qquickmenubar_p_p.h>
#include <QtQuickTemplates2/private/qquickmenubaritem_p.h>

namespace {

bool anyMenuOpen(const QQuickMenuBar *bar)
{
    for (int index = 0; index < bar->count(); ++index) {
        if (const QQuickMenu *menu = bar->menuAt(index); menu && menu->isVisible())
            return true;
    }
    return false;
}

void endHighlight(QQuickMenuBar *bar)
{
    // The keyboard in the bar walks its titles with the highlight; a menu that took over
    // from another (the pointer moved along the bar) is open again by now.
    if (bar->hasActiveFocus() || anyMenuOpen(bar))
        return;
    QQuickMenuBarPrivate *d = QQuickMenuBarPrivate::get(bar);
    d->popupMode = false;
    if (d->currentItem)
        d->activateItem(nullptr);
}

} // namespace

void endMenuBarHighlightOnClose(QQuickItem *menuBar)
{
    auto *bar = qobject_cast<QQuickMenuBar *>(menuBar);
    if (!bar)
        return;
    for (int index = 0; index < bar->count(); ++index) {
        QQuickMenu *menu = bar->menuAt(index);
        if (!menu)
            continue;
        // After the bar's own handling of the close, and after the focus went back.
        QObject::connect(menu, &QQuickPopup::closed, bar,
                         [bar] { QTimer::singleShot(0, bar, [bar] { endHighlight(bar); }); });
    }
}
