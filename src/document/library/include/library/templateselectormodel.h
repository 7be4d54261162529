/*
 * Holds one filter record per tab in a map, and the three properties read and write whichever
 * record the current tab's key selects. A change of tab can therefore change the name, category
 * and orientation together without any record being edited.
 */
#pragma once

// The state of the template chooser's two tabs: each remembers its own category and
// orientation, so switching tabs brings back that tab's filter.

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

namespace pefm::libs::library {

class TemplateSelectorModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QString currentCategory READ currentCategory WRITE setCurrentCategory NOTIFY
                   currentCategoryChanged)
    Q_PROPERTY(bool isLandscape READ isLandscape WRITE setIsLandscape NOTIFY isLandscapeChanged)

public:
    enum class Tabs { Default = 0, Practica = 1 };
    Q_ENUM(Tabs)

    Q_INVOKABLE explicit TemplateSelectorModel(QObject *parent = nullptr);

    QString currentTab() const { return state().name; }
    void setCurrentTab(const QString &name);
    QString currentCategory() const { return state().category; }
    void setCurrentCategory(const QString &category);
    bool isLandscape() const { return state().landscape; }
    void setIsLandscape(bool landscape);

    // Translated, in the order of Tabs.
    Q_INVOKABLE QStringList getTabNames() const;
    static Tabs tabNameToEnum(const QString &name);

Q_SIGNALS:
    void currentTabChanged();
    void currentCategoryChanged();
    void isLandscapeChanged();

private:
    struct TabState
    {
        QString name;
        // A tab that has not been filtered yet starts on "All" in portrait.
        QString category = QStringLiteral("All");
        bool landscape = false;
    };
    // std::map::at throws for a key that is absent, so the map must hold a record for m_current
    // before a property is read or written.
    const TabState &state() const { return m_tabs.at(m_current); }
    TabState &state() { return m_tabs.at(m_current); }

    // Ordered by key, so iteration visits Default before Practica.
    std::map<Tabs, TabState> m_tabs;
    Tabs m_current = Tabs::Default;
};

} // namespace pefm::libs::library
