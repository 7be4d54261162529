/*
 * Keeps one process-wide settings object and publishes it to QML, where bindings follow its change
 * signals. The property setters store before they emit, so a handler reads the new value, and
 * writing the current value emits nothing. Colour substitution is a plain lookup in a table that
 * setDebugColorMap fills and convertColor reads.
 */
#include "ark/tokens/settings.h"

#include <QQmlEngine>

namespace ark::tokens {

Settings::Settings(QObject *parent) : QObject(parent) { }

Settings *Settings::instance()
{
    // Never deleted: QML singleton instances must outlive every engine that reads them.
    static Settings *const settings = new Settings;
    return settings;
}

void Settings::setLandscape(bool value)
{
    if (m_landscape == value)
        return;
    m_landscape = value;
    Q_EMIT landscapeChanged();
}

void Settings::setAccessibility(bool value)
{
    if (m_accessibility == value)
        return;
    m_accessibility = value;
    Q_EMIT accessibilityChanged();
}

void Settings::setUsingDebugColors(bool value)
{
    if (m_usingDebugColors == value)
        return;
    m_usingDebugColors = value;
    Q_EMIT usingDebugColorsChanged();
}

void Settings::setTextRulesPolicy(int value)
{
    if (m_textRulesPolicy == value)
        return;
    m_textRulesPolicy = value;
    Q_EMIT textRulesPolicyChanged();
}

QColor Settings::convertColor(const QColor &color) const
{
    // The scan stops at the first equal entry, so table order decides between duplicates.
    for (const auto &[from, to] : m_colorTable) {
        if (from == color)
            return to;
    }
    return color;
}

void Settings::setDebugColorMap(const std::map<std::string, std::string> &colors)
{
    // Each call replaces the whole table. Entries follow the map's key order, which is what
    // convertColor's first match depends on.
    m_colorTable.clear();
    for (const auto &[from, to] : colors) {
        m_colorTable.append(
            {QColor(QString::fromStdString(from)), QColor(QString::fromStdString(to))});
    }
}

void registerTypes(QQmlEngine *engine)
{
    // The import path is added to this engine only, while the registrations below hold for the
    // whole process.
    engine->addImportPath(QStringLiteral("qrc:/ark-imports/"));
    qmlRegisterSingletonInstance("ark.tokens", 1, 0, "Settings", Settings::instance());
    // The same object for the token files themselves, which importing their own module
    // would make depend on each other.
    qmlRegisterSingletonInstance("ark.tokens.native", 1, 0, "Settings", Settings::instance());
}

} // namespace ark::tokens
