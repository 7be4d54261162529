/*
 * Holds the state of the template chooser: the current tab, a category and an orientation. The
 * setters change the state first and then signal, so slots read the new values, and setting an
 * equal value signals nothing.
 */
#include "library/templateselectormodel.h"

#include "templates-log.h"

namespace pefm::libs::library {

namespace {

// Marked for translation but kept as source text; the context must match the class for tr() to
// find it.
const char *const kDefaultTab
    = QT_TRANSLATE_NOOP("pefm::libs::library::TemplateSelectorModel", "Default");
const char *const kPracticaTab
    = QT_TRANSLATE_NOOP("pefm::libs::library::TemplateSelectorModel", "qZ Practica");

} // namespace

TemplateSelectorModel::TemplateSelectorModel(QObject *parent) : QObject(parent)
{
    m_tabs[Tabs::Default].name = QString::fromLatin1(kDefaultTab);
    m_tabs[Tabs::Practica].name = QString::fromLatin1(kPracticaTab);
}

TemplateSelectorModel::Tabs TemplateSelectorModel::tabNameToEnum(const QString &name)
{
    if (name == QLatin1String(kDefaultTab))
        return Tabs::Default;
    if (name == QLatin1String(kPracticaTab))
        return Tabs::Practica;
    LOG_WARNING(lcLibraryTemplates, "tab name {} is not a valid tab name", name);
    // An unknown name falls back to the default tab, so setCurrentTab() then switches there.
    return Tabs::Default;
}

void TemplateSelectorModel::setCurrentTab(const QString &name)
{
    const Tabs tab = tabNameToEnum(name);
    if (tab == m_current)
        return;
    m_current = tab;
    Q_EMIT currentTabChanged();
    // Category and orientation are announced along with the tab, so bound views read them again.
    Q_EMIT currentCategoryChanged();
    Q_EMIT isLandscapeChanged();
}

void TemplateSelectorModel::setCurrentCategory(const QString &category)
{
    if (state().category == category)
        return;
    state().category = category;
    Q_EMIT currentCategoryChanged();
}

void TemplateSelectorModel::setIsLandscape(bool landscape)
{
    if (state().landscape == landscape)
        return;
    state().landscape = landscape;
    Q_EMIT isLandscapeChanged();
}

QStringList TemplateSelectorModel::getTabNames() const
{
    QStringList names;
    for (const auto &[tab, state] : m_tabs)
        names.append(tr(state.name.toLatin1().constData()));
    return names;
}

} // namespace pefm::libs::library
