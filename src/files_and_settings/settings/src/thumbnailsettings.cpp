/*
 * Keeps one thumbnail size per view as a plain integer in the settings storage. The selected key
 * decides which stored entry the getter and the setter touch, so one object can be pointed at
 * another view at run time. Reads turn missing or out-of-range entries into defaults, while writes
 * check first that the store is writable. A demo reset clears the entries of the three views
 * together.
 */
#include "settings/thumbnailsettings.h"

#include "settings-logging.h"

#include <shared/log.h>

Q_LOGGING_CATEGORY(lcThumbnailSettings, "qz.settings.thumbnail", QtInfoMsg)

namespace pefm::libs::settings {

ThumbnailSettings::ThumbnailSettings()
    : ThumbnailSettings(std::make_shared<DefaultSettingsStorage>())
{ }

ThumbnailSettings::ThumbnailSettings(std::shared_ptr<ISettingsStorage> storage)
    : SettingsBase(std::move(storage))
{ }

QString ThumbnailSettings::settingsKeyName(SettingsKey key)
{
    // PageOverview leaves the switch instead of returning there, so the last return serves it and
    // also a value that matches no enumerator.
    switch (key) {
    case SettingsKey::Explorer:
        return QStringLiteral("ExplorerThumbnail");
    case SettingsKey::IntegrationExplorer:
        return QStringLiteral("IntegrationThumbnail");
    case SettingsKey::PageOverview:
        break;
    }
    return QStringLiteral("PageOverviewThumbnail");
}

ThumbnailSettings::ThumbnailSize ThumbnailSettings::thumbnailSize() const
{
    bool converted = false;
    // An entry that is absent or holds text that is no number leaves converted false, which leads
    // to the default of the selected view.
    const int stored = storage().value(settingsKeyName(m_settingsKey)).toInt(&converted);
    if (!converted) {
        return m_settingsKey == SettingsKey::IntegrationExplorer ? ThumbnailSize::List
                                                                 : ThumbnailSize::Medium;
    }
    // A number outside List to Large reads as Medium in every view, even in IntegrationExplorer,
    // whose default for a missing entry is List.
    if (stored < static_cast<int>(ThumbnailSize::List)
        || stored > static_cast<int>(ThumbnailSize::Large))
        return ThumbnailSize::Medium;
    return static_cast<ThumbnailSize>(stored);
}

void ThumbnailSettings::setThumbnailSize(ThumbnailSize size)
{
    if (!storage().isWritable()) {
        LOG_WARNING(lcThumbnailSettings, "Settings are not writable!");
        return;
    }
    // Stored before the signal goes out, so a slot that calls thumbnailSize() reads the new size.
    storage().setValue(settingsKeyName(m_settingsKey), static_cast<int>(size));
    storage().sync();
    Q_EMIT thumbnailSizeChanged();
}

void ThumbnailSettings::setSettingsKey(SettingsKey key)
{
    if (key == m_settingsKey)
        return;
    m_settingsKey = key;
    Q_EMIT settingsKeyChanged();
    // The size now comes from the other view's key.
    Q_EMIT thumbnailSizeChanged();
}

void ThumbnailSettings::retailDemoReset()
{
    // Deliberately not the base version: thumbnail sizes are not part of the demo-reset
    // notification.
    if (!storage().isWritable()) {
        LOG_WARNING(lcThumbnailSettings, "Settings are not writable!");
        return;
    }
    // Covers the three views whatever m_settingsKey is. Removing the entries lets each view fall
    // back to its own default.
    for (const SettingsKey key :
         {SettingsKey::Explorer, SettingsKey::IntegrationExplorer, SettingsKey::PageOverview})
        storage().remove(settingsKeyName(key));
    storage().sync();
}

} // namespace pefm::libs::settings
