#pragma once

// The desktop program's application object: the services only the desktop build has (network
// availability, the language settings), the client identity and the operations that the QML
// interface calls on the singleton "PlatformApp".

#include "peapp.h"

#include <QJsonObject>
#include <QString>

#include <memory>

class AbstractSparkle;
class LinkProvider;
class LinkProviderWrapper;

namespace pefm::libs::localization {
class LanguageSettings;
}

class PlatformApp : public PeApp
{
    Q_OBJECT

public:
    PlatformApp(DeviceKind kind, const QString &version, const QString &buildNumber);
    ~PlatformApp() override;

    QString clientId() override;
    QPoint screenOrigin() const override { return {}; }

    QString version() const { return m_version; }
    QString buildNumber() const { return m_buildNumber; }

public Q_SLOTS:
    bool canUpdateThroughSparkle() const { return m_updater != nullptr; }
    bool sparkleEnabled() const { return true; }
    void checkForUpdate() const;
    bool shouldShowWhatsNew(const QString &version) const;
    QJsonObject whatsNewJson() const;

protected:
    void createMembers() override;
    void setupEngine() override;
    void registerQmlTypes() override;
    void registerQmlSingletons() override;
    void wireMembers() override;

private:
    // Documents open read-only while the signed-in account may not edit them.
    void updateEditLock();

    std::shared_ptr<pefm::libs::localization::LanguageSettings> m_languageSettings;
    std::shared_ptr<LinkProvider> m_linkProvider;
    std::unique_ptr<LinkProviderWrapper> m_linkProviderWrapper;
    // Stays null while QZ_BLOCK_UPDATES is set.
    std::unique_ptr<AbstractSparkle> m_updater;
    QString m_version;
    QString m_buildNumber;
    QString m_fileScheme = QStringLiteral("file");
    QString m_clientId;
};
