/*
 * Passes each storage call on to one QSettings object, so the settings classes can work against an
 * interface and be given a particular file and format instead of the default store.
 */
#include "settings/settings-storage.h"

namespace pefm::libs::settings {

DefaultSettingsStorage::DefaultSettingsStorage() = default;

DefaultSettingsStorage::DefaultSettingsStorage(const QString &fileName, QSettings::Format format)
    : m_settings(fileName, format)
{ }

void DefaultSettingsStorage::setValue(QAnyStringView key, const QVariant &value)
{
    m_settings.setValue(key, value);
}

QVariant DefaultSettingsStorage::value(QAnyStringView key, const QVariant &defaultValue) const
{
    return m_settings.value(key, defaultValue);
}

// For a missing key this gives an invalid QVariant, which the callers use to tell "never stored"
// from a stored value.
QVariant DefaultSettingsStorage::value(QAnyStringView key) const
{
    return m_settings.value(key);
}

bool DefaultSettingsStorage::contains(QAnyStringView key) const
{
    return m_settings.contains(key);
}

void DefaultSettingsStorage::remove(QAnyStringView key)
{
    m_settings.remove(key);
}

void DefaultSettingsStorage::clear()
{
    m_settings.clear();
}

void DefaultSettingsStorage::sync()
{
    m_settings.sync();
}

bool DefaultSettingsStorage::isWritable() const
{
    return m_settings.isWritable();
}

} // namespace pefm::libs::settings
