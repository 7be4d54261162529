/*
 * Creates, wires and tears down the desktop program's services around the life of the QML engine.
 * The overrides call the PeApp version of their step first and then add the desktop part. Services
 * made in createMembers are handed to QML as raw pointers in registerQmlSingletons, so they must
 * exist by then and stay alive until the engine is gone. The edit lock follows the account's
 * feature toggles, and the client id is loaded on first request.
 */
#include "platformapp.h"

#include "clientid.h"
#include "log-categories.h"
#include "pagepickermodel.h"
#include "platformhelpers.h"
#include "sharenative.h"
#include "updater.h"
#include "whatsnew.h"

#include "filesystem/file-system.h"
#include "linkprovider/linkprovider-qt6.h"
#include "localization/languagesettings.h"
#include "recovery/devicerecovery.h"
#include "scene/editlock.h"
#include "settings/settings.h"
#include "shared/log.h"
#include "user/featuretoggles.h"
#include "user/userinfo.h"

#include <QDesktopServices>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>

PlatformApp::PlatformApp(DeviceKind kind, const QString &version, const QString &buildNumber)
    : PeApp(kind), m_version(version), m_buildNumber(buildNumber)
{ }

// The engine goes first because QML holds plain pointers to the singletons destroyed below it. The
// URL handler is removed before PlatformHelpers shuts down, so no file link is passed on to it
// afterwards.
PlatformApp::~PlatformApp()
{
    markAsDestroying();
    deleteEngine();
    QDesktopServices::unsetUrlHandler(m_fileScheme);
    PlatformHelpers::instance()->shutDown();
    if (m_updater) {
        LOG_INFO(lcPeApp, "Destroying {}", "Updater");
        m_updater.reset();
    }
    // The wrapper was built on the provider, so it is released before it.
    LOG_INFO(lcPeApp, "Destroying {}", "LinkProviderWrapper");
    m_linkProviderWrapper.reset();
    LOG_INFO(lcPeApp, "Destroying {}", "LinkProvider");
    m_linkProvider.reset();
    LOG_INFO(lcPeApp, "Destroying {}", "LanguageSettings");
    m_languageSettings.reset();
}

QString PlatformApp::clientId()
{
    // The id is loaded once and then served from m_clientId; an empty result is not remembered, so
    // the next call loads again.
    if (m_clientId.isEmpty())
        m_clientId = shell::loadClientId(*fileSystem().get(), shell::clientIdFilePath(),
                                         *settingsStorage().get());
    return m_clientId;
}

bool PlatformApp::shouldShowWhatsNew(const QString &version) const
{
    // Without a stored value the last read version counts as "0.0".
    const QString lastRead
        = PlatformHelpers::instance()
              ->getValue(PlatformHelpers::WhatsNewVersionRead, QStringLiteral("0.0"))
              .toString();
    return shell::isWhatsNewUnread(lastRead, version);
}

QJsonObject PlatformApp::whatsNewJson() const
{
    return shell::readWhatsNewJson(FileSystem::instance(),
                                   QString::fromLatin1(shell::kWhatsNewResource));
}

// Does nothing when no updater was created.
void PlatformApp::checkForUpdate() const
{
    if (m_updater)
        m_updater->checkUpdateWithUiAndInstall();
}

// Each member is created only while its pointer is null, so a repeated call keeps the existing
// objects. The provider must come before the wrapper that takes it.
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
    if (!m_languageSettings) {
        LOG_INFO(lcPeApp, "Creating {}", "LanguageSettings");
        const QString code = PlatformHelpers::instance()
                                 ->getValue(PlatformHelpers::LanguageCode, QString())
                                 .toString();
        // An empty code, as on a first start with nothing stored, falls back to English.
        m_languageSettings = std::make_shared<pefm::libs::localization::LanguageSettings>(
            code.isEmpty() ? QStringLiteral("en") : code);
    }
    // True for a variable that is unset or set to empty text; any other content, even "0", blocks
    // the updater.
    if (!m_updater && qEnvironmentVariableIsEmpty("QZ_BLOCK_UPDATES")) {
        LOG_INFO(lcPeApp, "Creating {}", "Updater");
        m_updater = std::make_unique<SparkleLinux>();
        // The channel is set before start, so the updater does not begin without it.
        m_updater->setUpdateChannel(settings()->updateChannelString());
        m_updater->start();
    }
}

void PlatformApp::setupEngine()
{
    PeApp::setupEngine();
    // From here QDesktopServices::openUrl passes file: URLs to PlatformHelpers::openFile instead
    // of the system. The slot is found by its name at run time, so renaming it breaks this without
    // a compile error.
    QDesktopServices::setUrlHandler(m_fileScheme, PlatformHelpers::instance(), "openFile");
    engine()->rootContext()->setContextProperty(QStringLiteral("appVersion"), m_version);
    engine()->rootContext()->setContextProperty(QStringLiteral("appBuild"), m_buildNumber);
    engine()->rootContext()->setContextProperty(QStringLiteral("qtVersion"),
                                                QString::fromLatin1(qVersion()));
}

void PlatformApp::wireMembers()
{
    PeApp::wireMembers();
    connect(userInfo()->featureToggles(), &pefm::libs::user::FeatureToggles::featureChanged, this,
            &PlatformApp::updateEditLock);
    // The connection reports later changes only, so the present state is applied once by hand.
    updateEditLock();
}

void PlatformApp::updateEditLock()
{
    const bool locked = !userInfo()->featureToggles()->clientEdit();
    // The exchange stores the new state and returns the old one, so only a real change is logged:
    // going from false to true logs "locked", and a further signal with clientEdit still off logs
    // nothing.
    if (scene::editLock.exchange(locked) != locked)
        LOG_INFO(lcPeApp, "Document editing {}", locked ? "locked" : "unlocked");
}

void PlatformApp::registerQmlTypes()
{
    PeApp::registerQmlTypes();
    qmlRegisterType<PagePickerModel>("com.corvantine", 1, 0, "PagePickerModel");
    qmlRegisterType<ShareNative>("com.corvantine", 1, 0, "ShareNative");
    qmlRegisterType<pefm::libs::recovery::DeviceRecovery>("pefm.libs.recovery", 1, 0,
                                                          "DeviceRecovery");
}

void PlatformApp::registerQmlSingletons()
{
    PeApp::registerQmlSingletons();
    // The engine does not own instances registered this way; they stay with this class and
    // PlatformHelpers.
    qmlRegisterSingletonInstance("com.corvantine", 1, 0, "PlatformApp", this);
    qmlRegisterSingletonInstance("com.corvantine", 1, 0, "PlatformHelpers",
                                 PlatformHelpers::instance());
    qmlRegisterSingletonInstance("com.corvantine", 1, 0, "LinkProvider",
                                 m_linkProviderWrapper.get());
    qmlRegisterSingletonInstance("com.corvantine", 1, 0, "LanguageSettings",
                                 m_languageSettings.get());
}
