/*
 * Builds the services and the QML engine, publishes three services to QML and tears it all down
 * again. start runs the virtual steps in a fixed order: services exist before initializeMembers
 * reads the settings and before registerQmlSingletons hands out their pointers. The holders own
 * the services and the engine only borrows them, so the destructor deletes the engine before it
 * empties the first holder. The two registries touched here are shared with the document workers
 * and live outside this object.
 */
#include "peapp.h"

#include "log-categories.h"

#include "filesystem/file-system.h"
#include "network/networkclient.h"
#include "notifications/notifications.h"
#include "settings/settings-storage.h"
#include "settings/settings.h"
#include "shared/log.h"
#include "ui/clipboard.h"
#include "user/userinfo.h"
#include "worker/exporterregistration.h"
#include "worker/pdfrenderer.h"
#include "worker/registries.h"
#include "worker/workerregistration.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>

PeApp::PeApp(DeviceKind kind, QObject *parent) : QObject(parent), m_deviceKind(kind) { }

PeApp::~PeApp()
{
    // QML objects may still use the registered singletons and the "PeApp" context property, so the
    // engine has to go while these are alive.
    deleteEngine();
    LOG_INFO(lcPeApp, "Releasing the services");
    // The holders go in reverse order of declaration; each logs what it releases so that the
    // order can be followed in the log.
    if (!m_notifications.isEmpty())
        LOG_INFO(lcPeApp, "Destroying {}", "Notifications");
    m_notifications = {};
    LOG_INFO(lcPeApp, "Destroying {}", "Clipboard");
    m_clipboard = {};
    LOG_INFO(lcPeApp, "Destroying {}", "FileSystem");
    m_fileSystem = {};
    LOG_INFO(lcPeApp, "Destroying {}", "NetworkClient");
    m_networkClient = {};
    LOG_INFO(lcPeApp, "Destroying {}", "UserInfo");
    m_userInfo = {};
    LOG_INFO(lcPeApp, "Destroying {}", "Settings");
    // Settings holds a pointer to the storage that does not own it, so the storage must be the
    // last to go.
    m_settings = {};
    m_settingsStorage = {};
}

void PeApp::start()
{
    // An engine from an earlier call is kept and set up again.
    if (!m_engine)
        m_engine = new QQmlApplicationEngine();
    m_engine->rootContext()->setContextProperty(QStringLiteral("PeApp"), this);
    createMembers();
    setupEngine();
    initializeMembers();
    wireMembers();
    registerQmlTypes();
    registerQmlSingletons();
}

void PeApp::createMembers()
{
    if (m_settingsStorage.isEmpty())
        m_settingsStorage = DependencyWrapper<pefm::libs::settings::ISettingsStorage>(
            std::make_unique<pefm::libs::settings::DefaultSettingsStorage>());
    if (m_settings.isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "Settings");
        // The deleter does nothing because m_settingsStorage stays the owner; an ordinary
        // shared_ptr would delete the storage a second time.
        std::shared_ptr<pefm::libs::settings::ISettingsStorage> storage(
            m_settingsStorage.get(), [](pefm::libs::settings::ISettingsStorage *) {});
        m_settings = DependencyWrapper<Settings>(std::make_unique<Settings>(storage));
    }
    if (m_userInfo.isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "UserInfo");
        m_userInfo = DependencyWrapper<pefm::libs::user::UserInfo>(
            std::make_unique<pefm::libs::user::UserInfo>());
    }
    if (m_networkClient.isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "NetworkClient");
        m_networkClient = DependencyWrapper<NetworkClient>(std::make_unique<NetworkClient>());
    }
    if (m_fileSystem.isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "FileSystem");
        m_fileSystem = DependencyWrapper<FileSystem>(std::make_unique<FileSystem>());
    }
    if (m_clipboard.isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "Clipboard");
        auto clipboard = std::make_unique<Clipboard>();
        clipboard->setSystemClipboardSyncEnabled(true);
        // Desktop and Mobile get image pasting; on Emulator the clipboard keeps its own default.
        if (m_deviceKind != Emulator)
            clipboard->setImagePastingEnabled(true);
        m_clipboard = DependencyWrapper<Clipboard>(std::move(clipboard));
    }
}

void PeApp::setupEngine()
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->addImportPath(QStringLiteral("qrc:///qml"));
}

void PeApp::initializeMembers()
{
    // Documents opened from here on get the real worker, and the workers find the renderers
    // and exporters of every file type by name.
    registerDocumentWorker();
    // Read once during start: a later change of the setting does not repeat the registration
    // below.
    const bool annotatePdfs
        = m_settings->rawValue(QStringLiteral("Experimental"), QStringLiteral("AnnotatePdfs"))
              .toBool();
    rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<PdfRenderer>(); });
    registerDocumentExporters(annotatePdfs);
    loadFonts();
}

// An empty hook for the platform object; by this step every service created above exists.
void PeApp::wireMembers() { }

void PeApp::loadFonts() { }

void PeApp::registerQmlTypes() { }

void PeApp::registerQmlSingletons()
{
    // The raw pointers leave ownership with the holders, so a service must not be replaced after
    // this step while the engine lives.
    qmlRegisterSingletonInstance("com.corvantine", 1, 0, "Clipboard", m_clipboard.get());
    qmlRegisterSingletonInstance("com.corvantine", 1, 0, "UserInfo", m_userInfo.get());
    qmlRegisterSingletonInstance("com.corvantine", 1, 0, "Settings", m_settings.get());
}

void PeApp::markAsDestroying()
{
    m_destroying = true;
    // The makers are dropped while no document worker may start another export or render.
    rendererRegistry.clear();
    exporterRegistry.clear();
}

// May run before the destructor does: the second call finds m_engine null and deletes nothing.
void PeApp::deleteEngine()
{
    if (m_engine) {
        LOG_INFO(lcPeApp, "Deleting the QML engine");
        delete m_engine.data();
    }
    m_engine = nullptr;
}
