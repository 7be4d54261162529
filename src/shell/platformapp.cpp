/*
 * Builds, wires up and takes down the services of the desktop program and hands them to the QML
 * interface. createMembers() makes the service objects, setupEngine() connects them to the
 * account, the network and the library, and registerQmlSingletons() gives QML pointers to them, so
 * the objects must exist before it runs and must outlive the engine. Each of these overrides runs
 * the base class's step first. A change of the feature toggles or of the login works out the
 * shared edit lock again, and a change of language runs through retranslate(). The destructor
 * stops the work first, then deletes the engine, and drops the services last.
 */
#include "platformapp.h"

#include "clientid.h"
#include "displaysleepinhibitor.h"
#include "log-categories.h"
#include "platformhelpers.h"
#include "sharenative.h"
#include "updater.h"
#include "whatsnew.h"

#include "devicerecovery/devicerecovery.h"
#include "filesystem/file-system.h"
#include "http/manager.h"
#include "library/document-controller.h"
#include "library/documentimporter.h"
#include "library/documentselection.h"
#include "library/library.h"
#include "library/librarycontroller.h"
#include "linkprovider/linkprovider-qt6.h"
#include "localization/languagesettings.h"
#include "network/authentication.h"
#include "network/authprovider.h"
#include "network/networkclient.h"
#include "notifications/notifications.h"
#include "scene/actions/editlock.h"
#include "sceneview/smallviewtypes.h"
#include "screenshare_client/clientfacade.h"
#include "screenshare_client/painter.h"
#include "settings/settings.h"
#include "shared/log.h"
#include "syncinterface/document-sync-interface.h"
#include "user/featuretoggles.h"
#include "user/userinfo.h"
#include "worker/documentworker.h"
#include "worker/documentworkersettings.h"

#include <QDesktopServices>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>
#include <QtQuickTemplates2/private/qquickabstractbutton_p.h>
#include <QtQuickTemplates2/private/qquickdialogbuttonbox_p.h>
#include <qpa/qplatformdialoghelper.h>
#include <qpa/qplatformtheme.h>

// Only stores its arguments; the services come later, in createMembers().
PlatformApp::PlatformApp(DeviceKind kind, const QString &version, const QString &buildNumber)
    : PeApp(kind), m_version(version), m_buildNumber(buildNumber)
{ }

PlatformApp::~PlatformApp()
{
    markAsDestroying();
    // The workers finish before the engine and the services go, so that none posts a result
    // into a deleted object.
    if (!library().isEmpty())
        library()->interruptAllDocuments();
    // The QML singletons are plain pointers to the members reset below, so the engine has to go
    // before them.
    deleteEngine();
    // From here on a file URL no longer reaches PlatformHelpers, which loses its library and
    // importer in the next step.
    QDesktopServices::unsetUrlHandler(m_fileScheme);
    // The helper object is never deleted and so outlives this one; it has to end its exports and
    // let go of the library and the importer here.
    PlatformHelpers::instance()->shutDown();
    if (m_updater) {
        LOG_INFO(lcPeApp, "Destroying {}", "Updater");
        m_updater.reset();
    }
    // Resetting an empty pointer does nothing, so only the log line needs the check. The wrapper
    // was made from the provider and goes before it.
    if (m_linkProviderWrapper)
        LOG_INFO(lcPeApp, "Destroying {}", "LinkProviderWrapper");
    m_linkProviderWrapper.reset();
    if (m_linkProvider)
        LOG_INFO(lcPeApp, "Destroying {}", "LinkProvider");
    m_linkProvider.reset();
    if (m_languageSettings)
        LOG_INFO(lcPeApp, "Destroying {}", "LanguageSettings");
    m_languageSettings.reset();
}

// The first call loads the id and later calls return the kept copy; an empty result is not kept,
// so the next call tries again. createMembers() already asks for the id, so the file system and
// the settings storage must be ready by then.
QString PlatformApp::clientId()
{
    if (m_clientId.isEmpty())
        m_clientId = shell::loadClientId(*fileSystem().get(), shell::clientIdFilePath(),
                                         *settingsStorage().get());
    return m_clientId;
}

bool PlatformApp::shouldShowWhatsNew(const QString &version) const
{
    // With nothing stored yet, the version last read counts as 0.0, and a first start goes through
    // the same comparison as any later one.
    const QString lastRead
        = PlatformHelpers::instance()
              ->getValue(PlatformHelpers::WhatsNewVersionRead, QStringLiteral("0.0"))
              .toString();
    return shell::isWhatsNewUnread(lastRead, version);
}

// Nothing is kept between calls: each one reads the resource and translates it anew.
QJsonObject PlatformApp::whatsNewJson() const
{
    return shell::translatedWhatsNew(shell::readWhatsNewJson(
        FileSystem::instance(), QString::fromLatin1(shell::kWhatsNewResource)));
}

void PlatformApp::checkForUpdate() const
{
    // The updater is null while updates are blocked, and the call then does nothing.
    if (m_updater)
        m_updater->checkUpdateWithUiAndInstall();
}

void PlatformApp::login()
{
    library()->init();
}

// Each service is made only where none exists yet, so one that is already in place stays and a
// second call makes nothing twice. The order matters: the wrapper takes the link provider, and the
// screen share client takes the notifications made before it.
void PlatformApp::createMembers()
{
    PeApp::createMembers();
    if (!m_linkProvider) {
        LOG_INFO(lcPeApp, "Creating {}", "LinkProvider");
        m_linkProvider = std::make_shared<LinkProviderQt6>();
    }
    if (!m_linkProviderWrapper) {
        LOG_INFO(lcPeApp, "Creating {}", "LinkProviderWrapper");
        m_linkProviderWrapper = std::make_unique<LinkProviderWrapper>(m_linkProvider);
    }
    if (notifications().isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "Notifications");
        NotificationsConfig config;
        config.deviceId = clientId();
        notifications() = DependencyWrapper<Notifications>(std::make_unique<Notifications>(
            config, httpManager().get(),
            createAuthProvider(authentication().get(), userInfo().get())));
    }
    // The facade receives plain pointers to the user info and the notifications, so both must
    // outlive it.
    if (!m_screenShare) {
        LOG_INFO(lcPeApp, "Creating {}", "ScreenShareClient");
        screenshare::WorkerDependencies dependencies;
        dependencies.clientId = clientId();
        dependencies.authProvider = createAuthProvider(authentication().get(), userInfo().get());
        // The manager takes a plain pointer to the provider set just above, so these two
        // assignments cannot change places. Both then move into the facade together.
        dependencies.httpManager = screenshare::createScreenShareManager(
            *httpManager().get(), dependencies.authProvider.get());
        dependencies.userInfoAuthProvider
            = createAuthProvider(authentication().get(), userInfo().get());
        dependencies.userInfo = userInfo().get();
        dependencies.notifications = notifications().get();
        m_screenShare = std::make_unique<screenshare::ClientFacade>(std::move(dependencies));
        m_sleepInhibitor = std::make_unique<DisplaySleepInhibitor>();
        // The facade reports every state, also unchanged ones: the inhibitor hears changes.
        connect(m_screenShare.get(), &screenshare::ClientFacade::activeChanged, this, [this] {
            // m_sleepInhibited holds the state last passed on. Reports of active, active, inactive
            // therefore lead to two calls of the inhibitor, not three.
            if (m_screenShare->active() == m_sleepInhibited)
                return;
            m_sleepInhibited = m_screenShare->active();
            m_sleepInhibitor->setInhibited(m_sleepInhibited,
                                           QStringLiteral("ScreenShare client active"));
        });
        connect(userInfo()->featureToggles(), &pefm::libs::user::FeatureToggles::featureChanged,
                m_screenShare.get(), &screenshare::ClientFacade::scopesChanged);
    }
    if (textColumn().isEmpty()) {
        LOG_INFO(lcPeApp, "Creating {}", "TextColumn");
        textColumn() = DependencyWrapper<TextColumn>(std::make_unique<TextColumn>(
            deviceKind() == Mobile ? SceneTextItem::PreferredLayout::Reflow
                                   : SceneTextItem::PreferredLayout::Wide));
    }
    if (!m_languageSettings) {
        LOG_INFO(lcPeApp, "Creating {}", "LanguageSettings");
        // A stored code wins over the system's language. The system's code is not stored here, so
        // it is looked up again at each start until a change of language stores one.
        QString code = PlatformHelpers::instance()
                           ->getValue(PlatformHelpers::LanguageCode, QString())
                           .toString();
        if (code.isEmpty())
            code = pefm::libs::localization::LanguageSettings::systemLanguageCode();
        m_languageSettings = std::make_shared<pefm::libs::localization::LanguageSettings>(code);
    }
    // An unset variable and an empty one both allow updates. Any other value blocks them, so "0"
    // blocks them just as "1" does.
    if (!m_updater && qEnvironmentVariableIsEmpty("QZ_BLOCK_UPDATES")) {
        LOG_INFO(lcPeApp, "Creating {}", "Updater");
        m_updater = std::make_unique<SparkleLinux>();
        m_updater->setUpdateChannel(settings()->updateChannelString());
        m_updater->start();
    }
}

// Needs createMembers() to have run: the link provider, its wrapper and the language settings are
// used here without a null check.
void PlatformApp::setupEngine()
{
    PeApp::setupEngine();
    connect(userInfo()->featureToggles(), &pefm::libs::user::FeatureToggles::featureChanged, this,
            &PlatformApp::updateEditLock);
    connect(authentication().get(), &Authentication::loggedInChanged, this,
            &PlatformApp::updateEditLock);
    // The two signals above report later changes only, so the lock for the state at start is
    // worked out by hand.
    updateEditLock();

    library()->setDeviceId(clientId());
    // File URLs that the program opens through QDesktopServices now arrive at
    // PlatformHelpers::openFile(). The method is looked up by name at run time, so renaming it
    // still compiles but breaks this.
    QDesktopServices::setUrlHandler(m_fileScheme, PlatformHelpers::instance(), "openFile");
    PlatformHelpers::instance()->setLibrary(library().get());
    PlatformHelpers::instance()->setDocumentImporter(documentImporter().get());
    httpManager()->setAuthProvider(createAuthProvider(authentication().get(), userInfo().get()));
    authentication()->setDeviceId(clientId());

    connect(m_linkProvider.get(), &LinkProvider::availabilityChanged, m_linkProviderWrapper.get(),
            &LinkProviderWrapper::availabilityChanged);
    // The connection is kept so that the test override below can cut this one alone; the wrapper's
    // connection stays.
    m_availabilityConnection = connect(m_linkProvider.get(), &LinkProvider::availabilityChanged,
                                       httpManager().get(), &http::Manager::setAvailability);
    // The signal tells of changes only, so the present availability is passed on once by hand.
    httpManager()->setAvailability(m_linkProvider->availability());
    // GUI tests hold the program offline whatever the network does; the QML face still
    // shows the real availability.
    if (qEnvironmentVariableIsSet("SQUISH_NETWORK_ONLINE")
        && qEnvironmentVariableIntValue("SQUISH_NETWORK_ONLINE") != 1) {
        // Reached with "0" and also with text that is no number, which reads as 0; "1" or an unset
        // variable leaves the network in charge. Without the disconnect, the next availability
        // signal would undo the Offline set here.
        disconnect(m_availabilityConnection);
        httpManager()->setAvailability(LinkProvider::Offline);
    }

    // Version "3.1" with build "42" becomes "3.1.42".
    networkClient()->setVersion(QStringLiteral("%1.%2").arg(m_version, m_buildNumber));
    // The global settings are read, changed in one field and written back whole, so that the other
    // fields keep their values.
    DocumentWorkerSettings workerSettings = DocumentWorker::globalWorkerSettings();
    workerSettings.maxTextWidth = 650;
    DocumentWorker::setGlobalWorkerSettings(workerSettings);

    // The mark works once: it is cleared as soon as the library has been told, or every later
    // start would ask for the clearing again.
    if (PlatformHelpers::instance()->getValue(PlatformHelpers::Uninstalled, false).toBool()) {
        library()->setClearLeftoverLibrary(true);
        PlatformHelpers::instance()->setValue(PlatformHelpers::Uninstalled, false);
    }

    // The first set-up of sync, from the account the program starts with; later changes of
    // the account's toggles follow through the connection made at start.
    if (auto *sync = documentSync())
        sync->requestProtocol(
            static_cast<qzsync::ProtocolFlag>(userInfo()->featureToggles()->syncFlag()));

    // The lambda holds a plain pointer, which is enough: the connection ends with the settings
    // object that sends the signal, so the lambda cannot run after that object is gone.
    pefm::libs::localization::LanguageSettings *language = m_languageSettings.get();
    connect(language, &pefm::libs::localization::LanguageSettings::languageCodeChanged, this,
            [this, language] {
                // Stored under the key that createMembers() reads, so the next start comes up in
                // this language.
                PlatformHelpers::instance()->setValue(PlatformHelpers::LanguageCode,
                                                      language->languageCode());
                retranslate();
            });
}

namespace {

// Goes through all button boxes below the root, at any depth. Each standard button is one bit, so
// shifting the flag visits them in turn: 0x400 for Ok, 0x800 for Save and so on up to the last.
// Bits that the box does not show are skipped.
void retitleStandardButtons(QObject &root)
{
    for (QQuickDialogButtonBox *box : root.findChildren<QQuickDialogButtonBox *>()) {
        const QPlatformDialogHelper::StandardButtons buttons = box->standardButtons();
        for (int flag = QPlatformDialogHelper::FirstButton;
             flag <= QPlatformDialogHelper::LastButton; flag <<= 1) {
            const auto which = QPlatformDialogHelper::StandardButton(flag);
            if (!buttons.testFlag(which))
                continue;
            // The box may have no button object for a flag, hence the null check. The platform's
            // texts can carry a shortcut mark, which is taken out: "&Yes" is shown as "Yes".
            if (QQuickAbstractButton *button = box->standardButton(which))
                button->setText(QPlatformTheme::removeMnemonics(
                    QPlatformTheme::defaultStandardButtonText(flag)));
        }
    }
}

} // namespace

void PlatformApp::retranslate()
{
    // Only a QQmlApplicationEngine knows its root objects; with another engine, or none, the
    // interface part is left out. Its retranslate() evaluates the QML bindings again but does not
    // reach texts that C++ has set, which the steps after it handle.
    if (auto *applicationEngine = qobject_cast<QQmlApplicationEngine *>(engine())) {
        applicationEngine->retranslate();
        // Qt words a dialog's standard buttons as it makes them: they are worded again in
        // the new language (the settings' Close under the language just picked).
        for (QObject *root : applicationEngine->rootObjects())
            retitleStandardButtons(*root);
    }
    // Texts made here rather than in the interface are read again where they are shown.
    if (!library().isEmpty()) {
        for (Document *document : library().get()->documents()) {
            Q_EMIT document->subtextChanged();
            Q_EMIT document->progressTextChanged();
        }
    }
    if (auto *sync = documentSync())
        sync->retranslate();
}

void PlatformApp::updateEditLock()
{
    // exchange() stores the new value and returns the old one in a single step. Several signals
    // lead here, often with nothing changed, and the comparison keeps those calls out of the log.
    const bool locked = !userInfo()->featureToggles()->clientEdit();
    if (scene::editLock.exchange(locked) != locked)
        LOG_INFO(lcPeApp, "Document editing {}", locked ? "locked" : "unlocked");
}

void PlatformApp::registerQmlTypes()
{
    PeApp::registerQmlTypes();
    qmlRegisterType<ShareNative>("com.corvantine", 1, 0, "ShareNative");
    qmlRegisterType<screenshare::Painter>("com.corvantine", 1, 0, "ScreenSharePainter");
    qmlRegisterType<pefm::libs::recovery::DeviceRecovery>("pefm.libs.recovery", 1, 0,
                                                          "DeviceRecovery");
}

// QML gets these very objects, and C++ goes on owning them. The pointers are read once, here, so
// createMembers() must have run, and a member replaced later would not reach QML.
void PlatformApp::registerQmlSingletons()
{
    PeApp::registerQmlSingletons();
    const char *uri = "com.corvantine";
    qmlRegisterSingletonInstance(uri, 1, 0, "PlatformApp", this);
    qmlRegisterSingletonInstance(uri, 1, 0, "ScreenShareClient", m_screenShare.get());
    qmlRegisterSingletonInstance(uri, 1, 0, "PlatformHelpers", PlatformHelpers::instance());
    qmlRegisterSingletonInstance(uri, 1, 0, "LinkProvider", m_linkProviderWrapper.get());
    qmlRegisterSingletonInstance(uri, 1, 0, "LanguageSettings", m_languageSettings.get());
    const char *libraryUri = "pefm.libs.library";
    qmlRegisterSingletonInstance(libraryUri, 1, 0, "DocumentController",
                                 documentController().get());
    qmlRegisterSingletonInstance(libraryUri, 1, 0, "DocumentImporter", documentImporter().get());
    qmlRegisterSingletonInstance(libraryUri, 1, 0, "DocumentSelection", documentSelection().get());
    qmlRegisterSingletonInstance(libraryUri, 1, 0, "Library", library().get());
    qmlRegisterSingletonInstance(libraryUri, 1, 0, "LibraryController", libraryController().get());
    // Context properties can be read by name in the engine's QML without an import. The two
    // version texts do not change during a run; qVersion() names the Qt library in use at run
    // time, which can differ from the one built against.
    QQmlContext *context = engine()->rootContext();
    context->setContextProperty(QStringLiteral("appVersion"), m_version);
    context->setContextProperty(QStringLiteral("appBuild"), m_buildNumber);
    context->setContextProperty(QStringLiteral("qtVersion"), QString::fromLatin1(qVersion()));
}
