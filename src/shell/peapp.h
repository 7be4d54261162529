#pragma once

// The platform-neutral application object: it owns the QML engine and every long-lived
// service, creates them in a fixed order of virtual steps that the platform object extends,
// and takes them down again. A step creates a service only while its holder is empty, so a
// service supplied beforehand (a test's stand-in) stays.

#include "dependencywrapper.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

class Authentication;
class Clipboard;
class FileSystem;
class NetworkClient;
class Notifications;
class Settings;
class TextColumn;
class HandwritingLanguageModel;
class Recognizer;
struct DocumentWorkerSettings;

namespace http {
class Manager;
}
namespace pefm::libs::settings {
class ISettingsStorage;
}
namespace pefm::libs::user {
class UserInfo;
}
namespace pefm::libs::logout {
class LogoutHandler;
class LogoutSyncSource;
} // namespace pefm::libs::logout
namespace pefm::libs::syncinterface {
class DocumentSyncInterface;
}
namespace pefm::libs::library {
class DocumentImporter;
class DocumentSelection;
class Library;
class LibraryController;
class DocumentController;
class Templates;
} // namespace pefm::libs::library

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

    QQmlApplicationEngine *engine() const { return m_ownedEngine.get(); }
    DeviceKind deviceKind() const { return m_deviceKind; }
    bool isStarted() const { return m_started; }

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
    DependencyWrapper<http::Manager> &httpManager() { return m_httpManager; }
    DependencyWrapper<Authentication> &authentication() { return m_authentication; }
    DependencyWrapper<FileSystem> &fileSystem() { return m_fileSystem; }
    DependencyWrapper<DocumentWorkerSettings> &workerSettings() { return m_workerSettings; }
    DependencyWrapper<pefm::libs::library::Library> &library() { return m_library; }
    DependencyWrapper<pefm::libs::library::DocumentSelection> &documentSelection()
    {
        return m_documentSelection;
    }
    DependencyWrapper<pefm::libs::library::DocumentController> &documentController()
    {
        return m_documentController;
    }
    DependencyWrapper<pefm::libs::library::LibraryController> &libraryController()
    {
        return m_libraryController;
    }
    DependencyWrapper<pefm::libs::library::DocumentImporter> &documentImporter()
    {
        return m_documentImporter;
    }
    std::shared_ptr<pefm::libs::library::Templates> &templates() { return m_templates; }
    DependencyWrapper<pefm::libs::logout::LogoutSyncSource> &syncInterface()
    {
        return m_syncInterface;
    }
    // The sync interface, or null while a stand-in without sync holds its place.
    pefm::libs::syncinterface::DocumentSyncInterface *documentSync() const;
    DependencyWrapper<Clipboard> &clipboard() { return m_clipboard; }
    DependencyWrapper<pefm::libs::logout::LogoutHandler> &logoutHandler()
    {
        return m_logoutHandler;
    }
    DependencyWrapper<Notifications> &notifications() { return m_notifications; }
    DependencyWrapper<TextColumn> &textColumn() { return m_textColumn; }
    Recognizer *recognizer() const { return m_recognizer.get(); }

protected Q_SLOTS:
    void onSyncProtocolChanged();
    void updateWorkerSettings() const;
    void onLibraryReady(bool ready);

protected:
    virtual void createMembers();
    virtual void wireMembers();
    virtual void setupEngine();
    virtual void initializeMembers();
    virtual void loadFonts();
    virtual void registerQmlTypes();
    virtual void registerQmlSingletons();

    // A resource font is added from its bytes, and kept in files for the exporters to find
    // (name and bytes, appended to files); -1 when it cannot be added.
    int addFont(const QString &path, std::vector<std::pair<QString, QByteArray>> &files);
    // Writes the fonts' files into a private folder of this run, on a thread of their own:
    // the first window needs none of them, and they are 8 MB.
    void writeFontFiles(std::vector<std::pair<QString, QByteArray>> files);

    // The first step of shutdown: nothing new may start from here on.
    void markAsDestroying();
    void deleteEngine();

    QQmlEngine *guardedEngine() const { return m_engine.data(); }

private:
    void createAccount();
    void createLibrary();
    void wireSync();
    void updateUserInfoFromToken();

    // Declared in the order whose reverse is the order of destruction: the library and its
    // controllers go before the account objects, and the engine first of all.
    DependencyWrapper<FileSystem> m_fileSystem;
    DeviceKind m_deviceKind;
    DependencyWrapper<DocumentWorkerSettings> m_workerSettings;
    DependencyWrapper<http::Manager> m_httpManager;
    DependencyWrapper<Authentication> m_authentication;
    std::shared_ptr<pefm::libs::library::Templates> m_templates;
    DependencyWrapper<NetworkClient> m_networkClient;
    // Filled by the platform object.
    DependencyWrapper<Notifications> m_notifications;
    DependencyWrapper<TextColumn> m_textColumn;
    DependencyWrapper<pefm::libs::user::UserInfo> m_userInfo;
    std::unique_ptr<HandwritingLanguageModel> m_handwritingLanguageModel;
    // The sync interface; a test may put a plain sync source in its place.
    DependencyWrapper<pefm::libs::logout::LogoutSyncSource> m_syncInterface;
    DependencyWrapper<Clipboard> m_clipboard;
    DependencyWrapper<pefm::libs::logout::LogoutHandler> m_logoutHandler;
    QPointer<QQmlEngine> m_engine;
    DependencyWrapper<pefm::libs::settings::ISettingsStorage> m_settingsStorage;
    DependencyWrapper<Settings> m_settings;
    DependencyWrapper<pefm::libs::library::DocumentImporter> m_documentImporter;
    DependencyWrapper<pefm::libs::library::Library> m_library;
    DependencyWrapper<pefm::libs::library::LibraryController> m_libraryController;
    DependencyWrapper<pefm::libs::library::DocumentController> m_documentController;
    DependencyWrapper<pefm::libs::library::DocumentSelection> m_documentSelection;
    // Handwriting conversion: after the library and the request manager, before neither.
    std::unique_ptr<Recognizer> m_recognizer;
    bool m_started = false;
    bool m_destroying = false;
    std::unique_ptr<QQmlApplicationEngine> m_ownedEngine;
    std::unique_ptr<QTemporaryDir> m_fontDirectory;
    std::jthread m_fontWriter;
    QMetaObject::Connection m_libraryReadyConnection;
};
