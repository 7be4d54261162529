/*
 * Declares a QObject holding four switches, each stored with its own change signal so that QML
 * bindings can follow it, and a table of colour pairs beside them. The table has no property or
 * signal of its own.
 */
#pragma once

// Process-wide switches of the design tokens, seen by QML as the singleton "Settings" of
// "ark.tokens".

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>

#include <map>
#include <string>

class QQmlEngine;

namespace ark::tokens {

class Settings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.Singleton", "true")
    Q_PROPERTY(bool landscape READ landscape WRITE setLandscape NOTIFY landscapeChanged)
    Q_PROPERTY(
        bool accessibility READ accessibility WRITE setAccessibility NOTIFY accessibilityChanged)
    Q_PROPERTY(bool usingDebugColors READ usingDebugColors WRITE setUsingDebugColors NOTIFY
                   usingDebugColorsChanged)
    Q_PROPERTY(int textRulesPolicy READ textRulesPolicy WRITE setTextRulesPolicy NOTIFY
                   textRulesPolicyChanged)

public:
    explicit Settings(QObject *parent = nullptr);

    // The constructor is public too, so a separately built Settings has its own switches; code
    // that wants the shared ones has to go through here.
    static Settings *instance();

    bool landscape() const { return m_landscape; }
    void setLandscape(bool value);
    bool accessibility() const { return m_accessibility; }
    void setAccessibility(bool value);
    bool usingDebugColors() const { return m_usingDebugColors; }
    void setUsingDebugColors(bool value);
    int textRulesPolicy() const { return m_textRulesPolicy; }
    void setTextRulesPolicy(int value);

    Q_INVOKABLE QColor convertColor(const QColor &color) const;

    // Takes text on both sides, while the table below holds QColor pairs.
    void setDebugColorMap(const std::map<std::string, std::string> &colors);

Q_SIGNALS:
    void landscapeChanged();
    void accessibilityChanged();
    void usingDebugColorsChanged();
    void textRulesPolicyChanged();

private:
    bool m_landscape = false;
    bool m_accessibility = false;
    bool m_usingDebugColors = false;
    int m_textRulesPolicy = 0;
    // A list keeps its order and may hold the same first colour twice, unlike the map passed to
    // setDebugColorMap().
    QList<QPair<QColor, QColor>> m_colorTable;
};

// Adds "qrc:/ark-imports/" to the engine and registers the process-wide Settings.
void registerTypes(QQmlEngine *engine);

} // namespace ark::tokens
