/*
 * Keeps the margin and line-height presets and builds the default layout from the middle margin
 * and the first line height, with 125 and 100 as fallbacks.
 */
#include "epubsettings/epubsettings.h"

#include "epubsettings-log.h"

#include "shared/log.h"

namespace pefm::libs::epub {

EpubSettings::EpubSettings(QObject *parent) : QObject(parent) { }

void EpubSettings::setMarginPresets(const QList<qreal> &presets)
{
    if (presets.size() != 3) {
        LOG_WARNING(lcEpubSettings,
                    "Ignoring invalid EPUB margin presets; expected exactly {} values", 3);
        return;
    }
    // Equal presets return silently, so marginPresetsChanged is emitted only for a real change.
    if (m_marginPresets.size() == 3 && m_marginPresets == presets)
        return;
    m_marginPresets = presets;
    Q_EMIT marginPresetsChanged();
}

qreal EpubSettings::defaultMargins() const
{
    return m_marginPresets.size() == 3 ? m_marginPresets.at(1) : 125;
}

qreal EpubSettings::defaultLineHeight() const
{
    return m_lineHeightPresets.size() == 3 ? m_lineHeightPresets.at(0) : 100;
}

entry::file::EpubLayout EpubSettings::defaultLayout() const
{
    // Fields not set here, such as the text scale and font name, keep the defaults of EpubLayout.
    entry::file::EpubLayout layout;
    layout.lineHeight = defaultLineHeight();
    layout.margins = defaultMargins();
    return layout;
}

} // namespace pefm::libs::epub
