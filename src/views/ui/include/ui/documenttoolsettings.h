#pragma once

// The pen state of a document editor (primary, secondary, eraser and selection pens, which
// one is active, and per tool the thickness and colour last used), kept in the document's
// extra metadata so that a document reopens with the tools it was edited with.

#include "pestd/expected.h"
#include "ui/pensetting.h"

#include <QPointer>
#include <QVariantMap>

#include "ui/toolsettingsdocument.h"

class DocumentToolSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        ToolSettingsDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString activeTool READ activeTool NOTIFY activeToolChanged)
    Q_PROPERTY(PenSetting *activePen READ activePen NOTIFY activePenChanged)
    Q_PROPERTY(PenSetting *primaryPen READ primaryPen NOTIFY primaryPenChanged)
    Q_PROPERTY(PenSetting *secondaryPen READ secondaryPen NOTIFY secondaryPenChanged)
    Q_PROPERTY(PenSetting *eraserPen READ eraserPen NOTIFY eraserPenChanged)
    Q_PROPERTY(PenSetting *selectionPen READ selectionPen NOTIFY selectionPenChanged)
    Q_PROPERTY(bool forceMoveTool READ forceMoveTool WRITE setForceMoveTool)

public:
    explicit DocumentToolSettings(QObject *parent = nullptr);
    ~DocumentToolSettings() override;

    ToolSettingsDocument *document() const { return m_document; }
    void setDocument(ToolSettingsDocument *document);
    QString activeTool() const { return m_activeTool; }
    // Refuses any name but "primary", "secondary", "eraser" and "selection".
    pestd::expected<void, QString> setActiveTool(const QString &name);
    PenSetting *activePen();
    PenSetting *primaryPen() { return &m_primaryPen; }
    PenSetting *secondaryPen() { return &m_secondaryPen; }
    PenSetting *eraserPen() { return &m_eraserPen; }
    PenSetting *selectionPen() { return &m_selectionPen; }
    bool forceMoveTool() const { return m_forceMoveTool; }
    void setForceMoveTool(bool value) { m_forceMoveTool = value; }
    QString lastActiveTool() const { return m_lastActiveTool; }

    void storeExtraProperties();
    QVariantMap toolSettings() const;
    void setToolSettings(const QVariantMap &map);
    static bool isWritingTool(Line::Tool tool);

Q_SIGNALS:
    void activeToolChanged();
    void primaryPenChanged();
    void secondaryPenChanged();
    void activePenChanged();
    void eraserPenChanged();
    void selectionPenChanged();
    void documentAboutToChange();
    void documentChanged();

private:
    void loadConfigs(ToolConfigs &configs, const QString &prefix);
    void storeConfigs(const ToolConfigs &configs, const QString &prefix);
    QString metadata(const QString &key) const;

    ToolConfigs m_primaryConfigs;
    ToolConfigs m_secondaryConfigs;
    PenSetting m_primaryPen;
    PenSetting m_secondaryPen;
    PenSetting m_eraserPen;
    PenSetting m_selectionPen;
    QPointer<ToolSettingsDocument> m_document;
    QString m_activeTool = QStringLiteral("primary");
    QString m_lastActiveTool;
    bool m_forceMoveTool = false;
};
