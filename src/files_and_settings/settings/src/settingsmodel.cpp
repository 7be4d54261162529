/*
 * Offers a fixed list of settings pages to a view as a flat Qt item model. The constructor fills
 * the entries once, in display order, and the other methods only read them: a view asks for the
 * row count, then for each row's data by role.
 */
#include "settings/settingsmodel.h"

namespace pefm::libs::settings {

SettingsModel::SettingsModel()
{
    // The titles stay untranslated here; the views translate them in this class's context.
    beginResetModel();
    m_entries.clear();
    m_entries.append({SettingsPage::General, QStringLiteral(QT_TR_NOOP("General")), "cog", true});
    m_entries.append({SettingsPage::Wifi, QStringLiteral(QT_TR_NOOP("Wi-Fi")), "wifi_3", true});
    m_entries.append({SettingsPage::Cloud, QStringLiteral(QT_TR_NOOP("Cloud")), "cloud", true});
    m_entries.append(
        {SettingsPage::Security, QStringLiteral(QT_TR_NOOP("Security")), "padlock", true});
    m_entries.append(
        {SettingsPage::Display, QStringLiteral(QT_TR_NOOP("Display")), "display", true});
    m_entries.append({SettingsPage::Accessibility, QStringLiteral(QT_TR_NOOP("Accessibility")),
                      "accessibility", true});
    m_entries.append(
        {SettingsPage::Help, QStringLiteral(QT_TR_NOOP("Help")), "question_circle", true});
    endResetModel();
}

int SettingsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant SettingsModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1 and ends here as well, before the list is accessed.
    if (index.row() < 0 || index.row() >= m_entries.size())
        return QVariant();
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case PageRole:
        return static_cast<int>(entry.page);
    case TitleRole:
        return entry.title;
    case IconRole:
        return entry.icon;
    case VisibleRole:
        return entry.visible;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SettingsModel::roleNames() const
{
    // QML delegates address the roles by these names, so renaming one breaks bindings that use it.
    return {{PageRole, "page"}, {TitleRole, "title"}, {IconRole, "icon"}, {VisibleRole, "visible"}};
}

} // namespace pefm::libs::settings
