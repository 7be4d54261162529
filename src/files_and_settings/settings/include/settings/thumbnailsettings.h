#pragma once

#include "settings/settingsbase.h"

#include <QtQml/qqmlregistration.h>

namespace pefm::libs::settings {

// The thumbnail size chosen for one of the views that show document thumbnails. Instances
// share the store, not their signals: a change through one is not announced by the others.
class ThumbnailSettings : public SettingsBase
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThumbnailSize thumbnailSize READ thumbnailSize WRITE setThumbnailSize NOTIFY
                   thumbnailSizeChanged)
    Q_PROPERTY(
        SettingsKey settingsKey READ settingsKey WRITE setSettingsKey NOTIFY settingsKeyChanged)

public:
    enum class ThumbnailSize { List = 0, Small = 1, Medium = 2, Large = 3 };
    Q_ENUM(ThumbnailSize)
    enum class SettingsKey { Explorer = 0, IntegrationExplorer = 1, PageOverview = 2 };
    Q_ENUM(SettingsKey)

    // What the QML engine creates: the object gets a default storage of its own.
    ThumbnailSettings();
    explicit ThumbnailSettings(std::shared_ptr<ISettingsStorage> storage);

    static QString settingsKeyName(SettingsKey key);

    ThumbnailSize thumbnailSize() const;
    void setThumbnailSize(ThumbnailSize size);
    SettingsKey settingsKey() const { return m_settingsKey; }
    void setSettingsKey(SettingsKey key);

    void retailDemoReset() override;

Q_SIGNALS:
    void thumbnailSizeChanged();
    void settingsKeyChanged();

private:
    SettingsKey m_settingsKey = SettingsKey::Explorer;
};

} // namespace pefm::libs::settings
