/*
 * Gives access to the store by group and key text, with the value comparison and boolean clean-up
 * that the typed settings use too. Writing operations first ask whether the store is writable, and
 * log and return if not. setRawValue() does not sync, so a caller who needs the value on disk at
 * once calls sync() afterwards.
 */
#include "settings/settingsbase.h"

#include "settings-logging.h"

#include <pestd/assert.h>
#include <shared/log.h>

Q_LOGGING_CATEGORY(lcSettingsBase, "qz.network.settingsbase", QtInfoMsg)

namespace pefm::libs::settings {

const QLoggingCategory &lcDefault()
{
    return *QLoggingCategory::defaultCategory();
}

} // namespace pefm::libs::settings

SettingsBase::SettingsBase(std::shared_ptr<pefm::libs::settings::ISettingsStorage> storage)
    : QObject(nullptr), m_storage(std::move(storage))
{
    PESTD_ASSERT(m_storage != nullptr, "a settings object needs a storage");
}

QString SettingsBase::keyPath(const QString &group, const QString &key)
{
    // "Network" and "CaBundle" give "Network/CaBundle"; an empty group leaves the key at the top
    // level.
    return group.isEmpty() ? key : group + u'/' + key;
}

QVariant SettingsBase::normalizedValue(const QVariant &value)
{
    const QString text = value.toString();
    // Text-based stores hand booleans back as text. The match is exact, so "True" or "1" stays as
    // it is.
    if (text == u"true" || text == u"false")
        return QVariant(value.toBool());
    return value;
}

bool SettingsBase::sameValue(const QVariant &stored, const QVariant &value)
{
    if (stored == value)
        return true;
    if (!stored.isValid() || !value.isValid() || stored.metaType() == value.metaType())
        return false;
    // A store may return "5" where the caller passes the int 5; converting the copy to int makes
    // them equal. A failed conversion counts as different.
    QVariant converted = stored;
    return converted.convert(value.metaType()) && converted == value;
}

QVariant SettingsBase::rawValue(const QString &group, const QString &key,
                                const QVariant &defaultValue) const
{
    QVariant value = m_storage->value(keyPath(group, key));
    if (!value.isValid())
        value = defaultValue;
    return normalizedValue(value);
}

void SettingsBase::setRawValue(const QString &group, const QString &key, const QVariant &value)
{
    // A store that cannot take the value must not announce it: listeners would read back
    // something that is lost at the next start.
    if (!m_storage->isWritable()) {
        LOG_WARNING(lcSettingsBase, "Settings are not writable!");
        return;
    }
    const QString path = keyPath(group, key);
    // Compared with the stored value only, so a value equal to some caller's default is still
    // written the first time.
    if (sameValue(m_storage->value(path), value))
        return;
    m_storage->setValue(path, value);
    Q_EMIT settingChanged();
}

void SettingsBase::sync()
{
    if (!m_storage->isWritable()) {
        LOG_WARNING(lcSettingsBase, "Settings are not writable!");
        return;
    }
    m_storage->sync();
}

void SettingsBase::clear()
{
    if (!m_storage->isWritable()) {
        LOG_WARNING(lcSettingsBase, "Can't clear, settings are not writable");
        return;
    }
    m_storage->clear();
    m_storage->sync();
}

void SettingsBase::retailDemoReset()
{
    m_demoReset();
}
