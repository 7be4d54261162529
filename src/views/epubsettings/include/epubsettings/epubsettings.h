#pragma once

// The choices a reading view offers for an EPUB's text layout (three margin presets, three
// line-height presets), the default layout made of them, and the layout engine's options.

#include "epub/epubcontext.h"

#include "entry/epublayout.h"

#include <QList>
#include <QObject>

namespace pefm::libs::epub {

class EpubSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Creatable", "false")
    Q_CLASSINFO("QML.UncreatableReason", "Inject it when it's needed in qml.")
    Q_CLASSINFO("QML.Element", "auto")
    Q_PROPERTY(QList<qreal> marginPresets READ marginPresets NOTIFY marginPresetsChanged)
    Q_PROPERTY(QList<qreal> lineHeightPresets READ lineHeightPresets CONSTANT)

public:
    explicit EpubSettings(QObject *parent = nullptr);

    QList<qreal> marginPresets() const { return m_marginPresets; }
    QList<qreal> lineHeightPresets() const { return m_lineHeightPresets; }
    // Refused, with a warning, unless it holds exactly three values.
    void setMarginPresets(const QList<qreal> &presets);
    qreal defaultMargins() const;
    qreal defaultLineHeight() const;
    entry::file::EpubLayout defaultLayout() const;
    EPubContext::Options contextOptions() const { return m_contextOptions; }
    void setContextOptions(const EPubContext::Options &options) { m_contextOptions = options; }

Q_SIGNALS:
    void marginPresetsChanged();

private:
    QList<qreal> m_marginPresets {50, 125, 225};
    QList<qreal> m_lineHeightPresets {100, 120, 200};
    EPubContext::Options m_contextOptions;
};

} // namespace pefm::libs::epub
