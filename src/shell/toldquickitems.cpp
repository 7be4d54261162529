#include "toldquickitems.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuickTemplates2/private/qquickmenu_p.h>
#include <QtQuickTemplates2/private/qquickpopupitem_p_p.h>
#include <qpa/qplatformtheme.h>

namespace {

// The menu whose popup the item is; null for any other item.
const QQuickMenu *menuShownBy(QQuickItem *item)
{
    if (!item->inherits("QQuickPopupItem"))
        return nullptr;
    auto *shown = static_cast<QQuickPopupItemPrivate *>(QObjectPrivate::get(item));
    return qobject_cast<const QQuickMenu *>(shown->popup);
}

class ToldQuickItem : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::Role role() const override
    {
        if (item()->inherits("QQuickMenuBarItem"))
            return QAccessible::MenuItem;
        const QVariant told = item()->property("toldRole");
        if (told.isValid() && told.toInt() != QAccessible::NoRole)
            return QAccessible::Role(told.toInt());
        return QAccessibleQuickItem::role();
    }

    // An open menu is told by its title, which Qt leaves out, and an item that declares
    // `toldName` by it where Qt tells none (a password field, whatever its Accessible.name).
    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleQuickItem::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (const QQuickMenu *menu = menuShownBy(item()))
                text = QPlatformTheme::removeMnemonics(menu->title());
            else if (const QVariant told = item()->property("toldName"); told.isValid())
                text = told.toString();
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled())
            state.disabled = true;
        return state;
    }
};

// Quick's own factory makes the same interface of the same items; the one installed last
// is asked first.
QAccessibleInterface *toldQuickItemFactory(const QString &, QObject *object)
{
    if (!object || !object->isQuickItemType())
        return nullptr;
    auto *item = static_cast<QQuickItem *>(object);
    if (!QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new ToldQuickItem(item);
}

} // namespace

void installToldQuickItems()
{
    QAccessible::installFactory(toldQuickItemFactory);
}
