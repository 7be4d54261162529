/*
 * Keeps one pen's current tool, thickness and colour in step with a map of per-tool settings that
 * several pens may share. Choosing a tool loads its entry, and later changes are written back to
 * it.
 */
#include "ui/pensetting.h"

#include "toolsettings-log.h"

#include "shared/log.h"

Q_LOGGING_CATEGORY(lcToolSettings, "qz.ui.toolsettings", QtInfoMsg)

PenSetting::PenSetting(QObject *parent) : QObject(parent) { }

void PenSetting::setTool(Line::Tool tool)
{
    if (tool != m_tool) {
        m_tool = tool;
        Q_EMIT toolChanged();
    }
    // The correction edits the map, so it must precede the read below. m_tool is already the new
    // tool by then; otherwise the setters would write the loaded values into the old tool's entry.
    correctHighlighterSettings();
    if (m_configs) {
        const ToolConfig config = (*m_configs)[m_tool];
        setThickness(config.thickness);
        setColor(config.color);
        setColorCode(config.colorCode);
    }
    Q_EMIT propertyChanged();
}

// For these two tools a colour change stays in the pen and is lost at the next setTool(), while
// their thickness is still written to the map.
bool PenSetting::remembersColor() const
{
    return m_configs && m_tool != Line::SelectionTool && m_tool != Line::Eraser;
}

void PenSetting::setColor(Line::Color color)
{
    if (color == m_color)
        return;
    m_color = color;
    if (remembersColor())
        (*m_configs)[m_tool].color = color;
    Q_EMIT colorChanged();
    Q_EMIT propertyChanged();
}

void PenSetting::setColorCode(quint32 code)
{
    if (code == m_colorCode)
        return;
    m_colorCode = code;
    if (remembersColor())
        (*m_configs)[m_tool].colorCode = code;
    Q_EMIT propertyChanged();
}

void PenSetting::setThickness(double value)
{
    if (qFuzzyCompare(value, m_thickness))
        return;
    m_thickness = value;
    if (m_configs)
        (*m_configs)[m_tool].thickness = value;
    Q_EMIT thicknessChanged();
    Q_EMIT propertyChanged();
}

void PenSetting::setSnapHighlighterToText(bool value)
{
    if (value == m_snapHighlighterToText)
        return;
    m_snapHighlighterToText = value;
    Q_EMIT snapHighlighterToTextChanged();
    Q_EMIT propertyChanged();
}

void PenSetting::correctHighlighterSettings()
{
    if (m_tool != Line::Highlighterv2)
        return;
    if (!m_configs) {
        LOG_WARNING(lcToolSettings, "No tool configs available to correct highlighter settings");
        return;
    }
    // Runs at each setTool(): thickness returns to 1.0, and black turns yellow while other colours
    // stay.
    ToolConfig &config = (*m_configs)[Line::Highlighterv2];
    config.thickness = 1.0;
    if (config.color == Line::Black)
        config.color = Line::HighlighterYellow;
}
