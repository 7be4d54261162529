#pragma once

// The platform-neutral application object: it owns the QML engine and every long-lived
// service, creates them in a fixed order of virtual steps that the platform object extends,
// and takes them down again. A step creates a service only while its holder is empty, so a
// service supplied beforehand (a test's stand-in) stays.

#include "dependencywrapper.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>

#include <QQmlApplicationEngine>
class Settings;
class FileSystem;
class Clipboard;
class NetworkClient;
class Notifications;

namespace pefm::libs::settings {
class ISettingsStorage;
}
namespace pefm::libs::user {
class UserInfo;
}

class PeApp : public QObject
{
    Q_OBJECT

public:
    enum DeviceKind { Emulator = 0, Desktop = 1, Mobile = 2 };
    Q_ENUM(DeviceKind)

    explicit PeApp(DeviceKind kind, QObject *parent = nullptr);
    ~PeApp() override;

    // Creates the engine, then the services, and sets everything up in the order of the
    // steps below; every step is virtual.
    virtual void start();

    QQmlApplicationEngine *engine() const { return m_engine; }
    DeviceKind deviceKind() const { return m_deviceKind; }
    bool isDestroying() const { return m_destroying; }

    virtual QString clientId() = 0;
    virtual QPoint screenOrigin() const = 0;

    // The services, for the steps of the platform object and for tests.
    DependencyWrapper<pefm::libs::settings::ISettingsStorage> &settingsStorage()
    {
        return m_settingsStorage;
    }
    DependencyWrapper<Settings> &settings() { return m_settings; }
    DependencyWrapper<pefm::libs::user::UserInfo> &userInfo() { return m_userInfo; }
    DependencyWrapper<NetworkClient> &networkClient() { return m_networkClient; }
    DependencyWrapper<FileSystem> &fileSystem() { return m_fileSystem; }
    DependencyWrapper<Clipboard> &clipboard() { return m_clipboard; }
    DependencyWrapper<Notifications> &notifications() { return m_notifications; }

protected:
    virtual void createMembers();
    virtual void setupEngine();
    virtual void initializeMembers();
    virtual void wireMembers();
    virtual void loadFonts();
    virtual void registerQmlTypes();
    virtual void registerQmlSingletons();

    // The first step of shutdown: nothing new may start from here on.
    void markAsDestroying();
    void deleteEngine();

private:
    DeviceKind m_deviceKind;
    bool m_destroying = false;
    QPointer<QQmlApplicationEngine> m_engine;

    // Declared in the order of creation: the destructor releases them in reverse.
    DependencyWrapper<pefm::libs::settings::ISettingsStorage> m_settingsStorage;
    DependencyWrapper<Settings> m_settings;
    DependencyWrapper<pefm::libs::user::UserInfo> m_userInfo;
    DependencyWrapper<NetworkClient> m_networkClient;
    DependencyWrapper<FileSystem> m_fileSystem;
    DependencyWrapper<Clipboard> m_clipboard;
    // Filled by the platform object.
    DependencyWrapper<Notifications> m_notifications;
};
