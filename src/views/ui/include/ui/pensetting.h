/*
 * Pairs a small record of colour and thickness with the QObject that shows the current values to
 * QML. The per-tool hash is borrowed through a pointer, so it is shared with its owner and not
 * copied.
 */
#pragma once

// One pen of a document editor: its tool, colour and thickness, remembered per tool in the
// configuration map it is given.

#include "scene/items/line.h"

#include <QHash>
#include <QObject>

struct ToolConfig
{
    double thickness = 2.0;
    Line::Color color = Line::Black;
    // Starts at 0, unlike PenSetting's own 0xff000000, so a default entry and a new pen differ
    // here.
    quint32 colorCode = 0;
};

using ToolConfigs = QHash<Line::Tool, ToolConfig>;

class PenSetting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Line::Tool tool READ tool WRITE setTool NOTIFY propertyChanged)
    Q_PROPERTY(Line::Color color READ color WRITE setColor NOTIFY propertyChanged)
    Q_PROPERTY(quint32 colorCode READ colorCode WRITE setColorCode NOTIFY propertyChanged)
    Q_PROPERTY(double thickness READ thickness WRITE setThickness NOTIFY propertyChanged)
    Q_PROPERTY(bool snapHighlighterToText READ snapHighlighterToText WRITE setSnapHighlighterToText
                   NOTIFY snapHighlighterToTextChanged)

public:
    explicit PenSetting(QObject *parent = nullptr);

    // Stores the bare pointer: the map must outlive the pen or be replaced first.
    // DocumentToolSettings declares its maps ahead of its pens, so they are destroyed after them.
    void setConfigs(ToolConfigs *configs) { m_configs = configs; }

    Line::Tool tool() const { return m_tool; }
    void setTool(Line::Tool tool);
    Line::Color color() const { return m_color; }
    void setColor(Line::Color color);
    quint32 colorCode() const { return m_colorCode; }
    void setColorCode(quint32 code);
    double thickness() const { return m_thickness; }
    void setThickness(double value);
    bool snapHighlighterToText() const { return m_snapHighlighterToText; }
    void setSnapHighlighterToText(bool value);

    void correctHighlighterSettings();

Q_SIGNALS:
    // Notify signal of tool, color, colorCode and thickness alike; a change to one makes QML
    // re-read the other three.
    void propertyChanged();
    void toolChanged();
    void colorChanged();
    void thicknessChanged();
    void snapHighlighterToTextChanged();

private:
    bool remembersColor() const;

    Line::Tool m_tool = Line::Undefined;
    Line::Color m_color = Line::Black;
    quint32 m_colorCode = 0xff000000;
    double m_thickness = 2.0;
    bool m_snapHighlighterToText = true;
    ToolConfigs *m_configs = nullptr;
};
