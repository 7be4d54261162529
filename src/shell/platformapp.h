#pragma once

// The desktop program's application object: the services only the desktop build has (network
// availability, push notifications, the language settings, the updater), the client identity
// and the operations that the QML interface calls on the singleton "PlatformApp".

#include "peapp.h"

#include <QJsonObject>
#include <QString>

#include <memory>

class AbstractSparkle;
class DisplaySleepInhibitor;
namespace screenshare {
class ClientFacade;
}
class LinkProvider;
class LinkProviderWrapper;

namespace pefm::libs::localization {
class LanguageSettings;
}

class PlatformApp : public PeApp
{
    Q_OBJECT
    // The menu's update entry follows these.
    Q_PROPERTY(bool sparkleEnabled READ sparkleEnabled CONSTANT)
    Q_PROPERTY(bool canUpdateThroughSparkle READ canUpdateThroughSparkle CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    PlatformApp(DeviceKind kind, const QString &version, const QString &buildNumber);
    ~PlatformApp() override;

    QString clientId() override;
    QPoint screenOrigin() const override { return {}; }

    QString version() const { return m_version; }
    QString buildNumber() const { return m_buildNumber; }
    std::shared_ptr<LinkProvider> &linkProvider() { return m_linkProvider; }
    // The library folder and the folder it is moved to before it is removed at logout.
    QString libraryFolder();
    bool canUpdateThroughSparkle() const { return m_updater != nullptr; }
    bool sparkleEnabled() const { return true; }
    QString trashedLibraryFolder();

public Q_SLOTS:
    void login();
    void logout();
    void checkForUpdate() const;
    bool shouldShowWhatsNew(const QString &version) const;
    QJsonObject whatsNewJson() const;

Q_SIGNALS:
    // The library folder stays where it is after a logout whose move of the folder failed;
    // the account is logged out all the same.
    void libraryRemovalFailed(QString folder);
    // The folder of the logged-out account is gone.
    void libraryRemoved();

protected:
    void createMembers() override;
    void setupEngine() override;
    void registerQmlTypes() override;
    void registerQmlSingletons() override;

private:
    // Documents open read-only while the signed-in account may not edit them.
    void updateEditLock();
    // After a change of language, every text shown in the new one at once.
    void retranslate();
    void removeLibraryWhenSyncStopped();
    void removeLibraryFolder();

    std::shared_ptr<pefm::libs::localization::LanguageSettings> m_languageSettings;
    std::shared_ptr<LinkProvider> m_linkProvider;
    std::unique_ptr<LinkProviderWrapper> m_linkProviderWrapper;
    // Stays null while QZ_BLOCK_UPDATES is set.
    std::unique_ptr<AbstractSparkle> m_updater;
    // Goes before the account and the notifications that its thread reads.
    std::unique_ptr<screenshare::ClientFacade> m_screenShare;
    std::unique_ptr<DisplaySleepInhibitor> m_sleepInhibitor;
    bool m_sleepInhibited = false;
    QString m_version;
    QString m_buildNumber;
    QString m_fileScheme = QStringLiteral("file");
    QString m_clientId;
    QMetaObject::Connection m_availabilityConnection;
    QMetaObject::Connection m_pendingLibraryRemoval;
};
