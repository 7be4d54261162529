#include "peapp.h"

#include "accessibilitybus.h"
#include "filekindregistrations.h"
#include "log-categories.h"
#include "syncinterface/crdtconflictresolver.h"
#include "templateinfolookup.h"

#include "entry/documentcopyhelper.h"
#include "filesystem/file-system.h"
#include "filesystem/private-files.h"
#include "handwritingconversion/recognizer.h"
#include "http/client.h"
#include "http/manager.h"
#include "library/customtemplate.h"
#include "library/document-controller.h"
#include "library/documentimporter.h"
#include "library/documentselection.h"
#include "library/library.h"
#include "library/librarycontroller.h"
#include "library/loadworker.h"
#include "library/templates.h"
#include "library/workarea.h"
#include "logout/logouthandler.h"
#include "network/authentication.h"
#include "network/networkclient.h"
#include "notifications/notifications.h"
#include "sceneview/smallviewtypes.h"
#include "settings/languagemodels.h"
#include "settings/settings-storage.h"
#include "settings/settings.h"
#include "shared/log.h"
#include "syncinterface/document-sync-interface.h"
#include "syncinterface/metadata-resolver.h"
#include "ui/clipboard.h"
#include "user/featuretoggles.h"
#include "user/oauth.h"
#include "user/settings.h"
#include "user/userinfo.h"
#include "user/usertokenclaims.h"
#include "worker/documentworker.h"
#include "worker/documentworkersettings.h"
#include "worker/exporterregistration.h"
#include "worker/page/pagecopyhelper.h"
#include "worker/pdfrenderer.h"
#include "worker/registries.h"
#include "worker/workerregistration.h"

#include <QStandardPaths>

namespace {

constexpr int kThumbnailVersion = 2;

template<typename T, typename... Arguments>
void createOnce(DependencyWrapper<T> &holder, const char *name, Arguments &&...arguments)
{
    if (!holder.isEmpty())
        return;
    LOG_INFO(lcPeApp, "Creating {}", name);
    holder = DependencyWrapper<T>(std::make_unique<T>(std::forward<Arguments>(arguments)...));
}

template<typename T>
void release(DependencyWrapper<T> &holder, const char *name)
{
    if (!holder.isEmpty())
        LOG_INFO(lcPeApp, "Destroying {}", name);
    holder = {};
}

template<typename T>
void release(std::unique_ptr<T> &holder, const char *name)
{
    if (holder)
        LOG_INFO(lcPeApp, "Destroying {}", name);
    holder.reset();
}

} // namespace

PeApp::PeApp(DeviceKind kind, QObject *parent) : QObject(parent), m_deviceKind(kind) { }

PeApp::~PeApp()
{
    LOG_INFO(lcPeApp, "Releasing the services");
    // The reverse of the declaration; each holder logs what it releases so that the order
    // can be followed in the log.
    if (m_fontWriter.joinable())
        m_fontWriter.join();
    m_fontDirectory.reset();
    deleteEngine();
    release(m_recognizer, "Recognizer");
    release(m_documentSelection, "DocumentSelection");
    release(m_documentController, "DocumentController");
    release(m_libraryController, "LibraryController");
    release(m_library, "Library");
    release(m_documentImporter, "DocumentImporter");
    release(m_settings, "Settings");
    m_settingsStorage = {};
    release(m_logoutHandler, "LogoutHandler");
    release(m_clipboard, "Clipboard");
    release(m_syncInterface, "SyncInterface");
    release(m_handwritingLanguageModel, "HandwritingLanguageModel");
    release(m_userInfo, "UserInfo");
    release(m_textColumn, "TextColumn");
    release(m_notifications, "Notifications");
    release(m_networkClient, "NetworkClient");
    if (m_templates) {
        LOG_INFO(lcPeApp, "Destroying {}", "Templates");
        shell::installTemplateInfoLookup(nullptr);
    }
    m_templates.reset();
    release(m_authentication, "Authentication");
    release(m_httpManager, "HttpManager");
    release(m_workerSettings, "DocumentWorkerSettings");
    release(m_fileSystem, "FileSystem");
    // The loader would otherwise keep making template entries and recovering copies for a
    // library that is gone.
    pefm::libs::library::setTemplateEntryFactory({});
    pefm::libs::library::setWorkAreaRecoveries({});
}

void PeApp::start()
{
    // The stroke textures are not loaded here: the first pencil or marker stroke drawn loads
    // them, on whichever thread draws it, and the first window, which draws none, comes sooner.
    if (!m_engine) {
        m_ownedEngine = std::make_unique<QQmlApplicationEngine>();
        m_engine = m_ownedEngine.get();
    }
    m_engine->setProperty(PeApp::staticMetaObject.className(), QVariant::fromValue(this));
    createMembers();
    wireSync();
    setupEngine();
    initializeMembers();
    wireMembers();
    registerQmlTypes();
    registerQmlSingletons();
    m_started = true;
}

void PeApp::createMembers()
{
    if (m_settings.isEmpty()) {
        if (m_settingsStorage.isEmpty())
            m_settingsStorage = DependencyWrapper<pefm::libs::settings::ISettingsStorage>(
                std::make_unique<pefm::libs::settings::DefaultSettingsStorage>());
        std::shared_ptr<pefm::libs::settings::ISettingsStorage> storage(
            m_settingsStorage.get(), [](pefm::libs::settings::ISettingsStorage *) {});
        createOnce(m_settings, "Settings", storage);
    }
    createOnce(m_userInfo, "UserInfo");
    createOnce(m_networkClient, "NetworkClient");
    createOnce(m_httpManager, "HttpManager", http::CacheUsage::NoDiskCache);
    createAccount();
    createOnce(m_fileSystem, "FileSystem");
    createOnce(m_workerSettings, "DocumentWorkerSettings");
    createLibrary();
    if (!m_recognizer) {
        LOG_INFO(lcPeApp, "Creating {}", "Recognizer");
        m_recognizer = std::make_unique<Recognizer>(m_library.get(), m_httpManager.get());
    }
    if (m_syncInterface.isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "SyncInterface");
        m_syncInterface = DependencyWrapper<pefm::libs::logout::LogoutSyncSource>(
            std::make_unique<pefm::libs::syncinterface::DocumentSyncInterface>(
                *m_library.get(), *m_httpManager.get(), *m_userInfo.get()));
    }
    if (!m_handwritingLanguageModel) {
        LOG_INFO(lcPeApp, "Creating {}", "HandwritingLanguageModel");
        m_handwritingLanguageModel = std::make_unique<HandwritingLanguageModel>();
    }
    if (m_clipboard.isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "Clipboard");
        auto clipboard = std::make_unique<Clipboard>();
        clipboard->setSystemClipboardSyncEnabled(true);
        if (m_deviceKind != Emulator)
            clipboard->setImagePastingEnabled(true);
        m_clipboard = DependencyWrapper<Clipboard>(std::move(clipboard));
    }
    createOnce(m_logoutHandler, "LogoutHandler", m_syncInterface.get());
    // The sync interface goes last: it stops the sync and drops the sync state of the
    // account that the first two have just forgotten.
    m_logoutHandler->addLogout(m_userInfo.get());
    m_logoutHandler->addLogout(m_authentication.get());
    if (auto *sync = documentSync())
        m_logoutHandler->addLogout(sync);
    OAuth::loadTestScriptSetting(m_settings.get());
}

void PeApp::createAccount()
{
    if (!m_authentication.isEmpty())
        return;
    LOG_INFO(lcPeApp, "Creating {}", "Authentication");
    m_authentication = DependencyWrapper<Authentication>(std::make_unique<Authentication>(
        pefm::libs::user::deviceDescription(m_deviceKind), pefm::libs::user::createSettings(),
        m_httpManager->createClient(QZ_HTTP_CALLER)));
    updateUserInfoFromToken();
    // The signal's own value is not used: the token is read again, so a late delivery
    // cannot bring back an older one.
    connect(m_authentication.get(), &Authentication::authTokenChanged, this,
            &PeApp::updateUserInfoFromToken);
}

void PeApp::updateUserInfoFromToken()
{
    m_userInfo->updateFromData(pefm::libs::user::toUserInfoData(m_authentication->authToken()));
}

void PeApp::createLibrary()
{
    using namespace pefm::libs::library;
    // Set before the library exists: its loader makes template entries and its clean-up
    // recovers interrupted copies from its first load on. Document copies first: a page
    // copy's files may lie inside a document that a document copy rolls back.
    setTemplateEntryFactory([](const entry::Id &id, const QString &basePath) {
        return std::make_shared<CustomTemplate>(id, basePath);
    });
    setWorkAreaRecoveries(
        {[](const QString &root) { DocumentCopyHelper::cleanUpAfterInterruptedRename(root); },
         [](const QString &root) { pagecopy::cleanUpAfterInterruptedRename(root); }});
    const QString root
        = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
    // A library that an earlier version left open to other users becomes its user's alone;
    // what is made in it from now on is private anyway.
    if (m_library.isEmpty() && FileSystem::instance().isDir(root))
        privatefiles::restrictFolderToOwner(root);
    createOnce(m_library, "Library", LibraryConfig {root, 10000});
    createOnce(m_documentSelection, "DocumentSelection", m_library.get());
    createOnce(m_libraryController, "LibraryController", m_library.get());
    if (m_documentController.isEmpty()) {
        createOnce(m_documentController, "DocumentController");
        m_documentController->setLibrary(m_library.get());
    }
    createOnce(m_documentImporter, "DocumentImporter", m_library.get());
    if (!m_templates) {
        LOG_INFO(lcPeApp, "Creating {}", "Templates");
        const QString local
            = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        m_templates = std::make_shared<Templates>(QStringLiteral(":/templates/"),
                                                  local + QStringLiteral("/../templates/custom/"),
                                                  local + QStringLiteral("/../templates/import/"));
    }
    Templates *templates = m_templates.get();
    shell::installTemplateInfoLookup(templates);
    Library *library = m_library.get();
    connect(library, &Library::entryAdded, templates, [templates, library](const entry::Id &id) {
        templates->addCustomTemplate(library->entry(id));
    });
    connect(library, &Library::aboutToDeleteEntry, templates, &Templates::removeCustomTemplate);
}

void PeApp::wireMembers()
{
    connect(m_settings.get(), &Settings::serviceEnvironmentChanged, m_networkClient.get(),
            &NetworkClient::setServiceEnvironment);
    // Queued: the client reads the new token only after every direct receiver has seen it.
    connect(m_authentication.get(), &Authentication::authTokenChanged, m_notifications.get(),
            &Notifications::checkIfShouldConnect, Qt::QueuedConnection);
    m_libraryReadyConnection = connect(m_library.get(), &pefm::libs::library::Library::readyChanged,
                                       this, &PeApp::onLibraryReady);
    if (auto *sync = documentSync(); sync && !m_notifications.isEmpty()) {
        connect(m_notifications.get(), &Notifications::connected, sync,
                &pefm::libs::syncinterface::DocumentSyncInterface::onConnectedNotification);
        connect(m_notifications.get(), &Notifications::updateNotificationReceived, sync,
                &pefm::libs::syncinterface::DocumentSyncInterface::onUpdateNotification);
    }
}

pefm::libs::syncinterface::DocumentSyncInterface *PeApp::documentSync() const
{
    if (m_syncInterface.isEmpty())
        return nullptr;
    return qobject_cast<pefm::libs::syncinterface::DocumentSyncInterface *>(m_syncInterface.get());
}

void PeApp::wireSync()
{
    using pefm::libs::syncinterface::DocumentSyncInterface;
    DocumentSyncInterface *sync = documentSync();
    if (!sync)
        return;
    pefm::libs::user::FeatureToggles *toggles = m_userInfo->featureToggles();
    connect(toggles, &pefm::libs::user::FeatureToggles::featureChanged, sync, [sync, toggles] {
        sync->requestProtocol(static_cast<qzsync::ProtocolFlag>(toggles->syncFlag()));
    });
    connect(sync, &DocumentSyncInterface::syncProtocolChanged, this, &PeApp::onSyncProtocolChanged);
    connect(m_authentication.get(), &Authentication::newLoginSuccess, sync,
            &DocumentSyncInterface::onNewClientRegistration);
    Authentication *authentication = m_authentication.get();
    connect(authentication, &Authentication::loggedInChanged, sync, [sync, authentication] {
        if (!authentication->loggedIn())
            sync->logout();
    });
}

void PeApp::setupEngine()
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->addImportPath(QStringLiteral("qrc:///qml"));
    m_networkClient->setServiceEnvironment(m_settings->serviceEnvironmentString());
    DocumentWorker::setGlobalWorkerSettings(*m_workerSettings.get());
    updateWorkerSettings();
    if (auto *sync = documentSync()) {
        using pefm::libs::syncinterface::ConflictResolvers;
        using pefm::libs::syncinterface::SyncConflict;
        // The page and content resolvers merge what both copies hold; without them a
        // conflict would keep only the cloud's copy.
        ConflictResolvers resolvers;
        resolvers[SyncConflict::Qz]
            = [](const SyncConflict &conflict) { return shell::resolvePageConflict(conflict); };
        resolvers[SyncConflict::Content]
            = [](const SyncConflict &conflict) { return shell::resolveContentConflict(conflict); };
        resolvers[SyncConflict::Metadata] = pefm::libs::syncinterface::metadata::resolve;
        sync->setConflictResolvers(resolvers);
    }
}

void PeApp::initializeMembers()
{
    if (!m_library->init())
        LOG_WARNING(lcPeApp, "Library already initialized by someone else.");
    m_networkClient->updateOsVersion();
    // Documents opened from here on get the real worker, and the workers find the renderers
    // and exporters of every file type by name.
    registerDocumentWorker();
    const bool annotatePdfs
        = m_settings->rawValue(QStringLiteral("Experimental"), QStringLiteral("AnnotatePdfs"))
              .toBool();
    rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<PdfRenderer>(); });
    registerFileKinds();
    registerDocumentExporters(annotatePdfs);
    loadFonts();
}

void PeApp::onSyncProtocolChanged()
{
    // Before the start has finished a protocol change asks for nothing: the library is not
    // loaded yet, and its readiness asks for the first sync.
    if (!m_started)
        return;
    if (auto *sync = documentSync())
        sync->requestSync();
}

void PeApp::updateWorkerSettings() const
{
    DocumentWorkerSettings settings = DocumentWorker::globalWorkerSettings();
    if (!m_textColumn.isEmpty())
        settings.defaultTextLayout = static_cast<int>(m_textColumn->preferredLayout());
    DocumentWorker::setGlobalWorkerSettings(settings);
}

void PeApp::onLibraryReady(bool ready)
{
    disconnect(m_libraryReadyConnection);
    // For the start-up measurement, beside the first frame.
    LOG_INFO(lcPeApp, "Library {}: {} documents", ready ? "ready" : "not ready",
             m_library->documents().size());
    const int version
        = m_settings->rawValue(QStringLiteral("Migration"), QStringLiteral("ThumbnailVersion"))
              .toInt();
    if (version > kThumbnailVersion) {
        LOG_WARNING(lcPeApp, "got too high thumbnail version {} when I only understand {}", version,
                    kThumbnailVersion);
        return;
    }
    if (version == kThumbnailVersion)
        return;
    // Thumbnails of an older version are drawn again on demand; a folder that cannot go is
    // reported by its document and does not hold up the others.
    for (Document *document : m_library->documents())
        document->deleteDirectories(Document::Thumbnails);
    m_settings->setRawValue(QStringLiteral("Migration"), QStringLiteral("ThumbnailVersion"),
                            kThumbnailVersion);
}

void PeApp::markAsDestroying()
{
    m_destroying = true;
    if (auto *sync = documentSync())
        sync->resetHelper();
    if (!m_libraryController.isEmpty())
        m_libraryController->cleanupAll();
    if (!m_documentController.isEmpty())
        m_documentController->cleanupAll();
    // The makers are dropped while no document worker may start another export or render.
    rendererRegistry.clear();
    exporterRegistry.clear();
    documentKindRegistry.clear();
    coverExtractor = nullptr;
}

void PeApp::deleteEngine()
{
    if (m_engine) {
        LOG_INFO(lcPeApp, "Deleting the QML engine");
        stopTellingScreenReaders();
        if (m_ownedEngine.get() == m_engine.data())
            m_ownedEngine.reset();
        else
            delete m_engine.data();
    }
    m_engine = nullptr;
    m_ownedEngine.reset();
}
