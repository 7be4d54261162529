#pragma once

#include "settings/settings-storage.h"

#include <pestd/notifier.h>

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

// The root of the settings objects: raw access by group and key, writability checks, sync,
// clear and the demo-reset hook. Settings objects belong to the GUI thread.
class SettingsBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDevice READ isDevice CONSTANT)

public:
    explicit SettingsBase(std::shared_ptr<pefm::libs::settings::ISettingsStorage> storage);

    // Observers run, in subscription order, whenever the demo reset is asked for.
    pestd::notifier<> &demoResetNotifier() { return m_demoReset; }

Q_SIGNALS:
    void settingChanged();

public Q_SLOTS:
    void setRawValue(const QString &group, const QString &key, const QVariant &value);
    QVariant rawValue(const QString &group, const QString &key,
                      const QVariant &defaultValue = QVariant()) const;
    void sync();
    void clear();
    virtual void retailDemoReset();
    bool isDevice() const { return false; }

protected:
    pefm::libs::settings::ISettingsStorage &storage() const { return *m_storage; }

    // Stores keep booleans as text ("true"/"false"); exactly those two words come back as
    // booleans, anything else unchanged.
    static QVariant normalizedValue(const QVariant &value);
    static QString keyPath(const QString &group, const QString &key);
    // Variant equality, and for a stored value of another type (text-only stores give back
    // "5" for 5) equality after converting it to the new value's type.
    static bool sameValue(const QVariant &stored, const QVariant &value);

private:
    pestd::notifier<> m_demoReset;
    std::shared_ptr<pefm::libs::settings::ISettingsStorage> m_storage;
};
