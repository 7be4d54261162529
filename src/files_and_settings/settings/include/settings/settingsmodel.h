#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pefm::libs::settings {

// The pages of the settings view, with their titles, icons and visibility.
class SettingsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum class SettingsPage {
        General = 0,
        Wifi = 1,
        Cloud = 2,
        Security = 3,
        Display = 4,
        Accessibility = 5,
        Help = 6,
        Developer = 7,
        Experimental = 8,
    };
    Q_ENUM(SettingsPage)

    // Role numbers start at 0, not at Qt::UserRole: the views address them by these numbers.
    enum Role {
        PageRole = 0,
        TitleRole = 1,
        IconRole = 2,
        VisibleRole = 3,
    };

    SettingsModel();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Entry
    {
        SettingsPage page;
        QString title;
        QString icon;
        bool visible;
    };
    QList<Entry> m_entries;
};

} // namespace pefm::libs::settings
