/*
 * Picks the login host for the chosen service environment and builds the user-agent text from the
 * version and system set beforehand. Setters signal only real changes, and both texts are worked
 * out anew at each call, so an edited host setting takes effect without a restart.
 */
#include "network/networkclient.h"

#include "settings/settings.h"

#include <QCoreApplication>
#include <QOperatingSystemVersion>
#include <QSettings>
#include <QSysInfo>

namespace {

struct LoginHost
{
    const char *environment;
    const char *host;
};

// The first entry doubles as the fallback in loginUrl, so production has to stay first.
constexpr LoginHost kLoginHosts[] = {
    {"production", "my.cloud.corvantine.no"},
    {"staging", "my.cloud.staging.corvantine.no"},
    {"development", "my.cloud.dev.corvantine.no"},
    {"qa", "my.cloud.qa.corvantine.no"},
};

// The built-in host serves only while the setting is absent.
QString configuredLoginHost(const LoginHost &entry)
{
    const QSettings store;
    return store
        .value(QStringLiteral("Network/LoginHost/") + QLatin1StringView(entry.environment),
               QLatin1StringView(entry.host))
        .toString();
}

} // namespace

AbstractNetworkClient::~AbstractNetworkClient() = default;

NetworkClient::NetworkClient(QObject *parent) : AbstractNetworkClient(parent) { }

NetworkClient::~NetworkClient() = default;

// Raises no signal, so call it before the user agent is read. Windows 11 gives, for example, "11
// build 22631".
void NetworkClient::updateOsVersion()
{
    m_osVersion = QSysInfo::productVersion();
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    if (current.type() == QOperatingSystemVersion::Windows
        && current >= QOperatingSystemVersion::Windows10)
        m_osVersion += QStringLiteral(" build ") + QString::number(current.microVersion());
}

QString NetworkClient::loginUrl() const
{
    // The settings name the local environment by the stand-in's address, not "localhost":
    // both select it, or the program would send the user to the production login instead.
    const QString local = pefm::libs::settings::localhostServiceAddress();
    if (m_serviceEnvironment == u"localhost" || m_serviceEnvironment == local)
        return local;
    for (const LoginHost &entry : kLoginHosts) {
        if (m_serviceEnvironment == QLatin1StringView(entry.environment))
            return configuredLoginHost(entry);
    }
    // An unknown or empty environment name ends at the production host.
    return configuredLoginHost(kLoginHosts[0]);
}

void NetworkClient::setServiceEnvironment(const QString &environment)
{
    if (environment == m_serviceEnvironment)
        return;
    m_serviceEnvironment = environment;
    Q_EMIT serviceEnvironmentChanged();
}

void NetworkClient::setVersion(const QString &version)
{
    if (version == m_version)
        return;
    m_version = version;
    Q_EMIT userAgentChanged();
}

void NetworkClient::applyUserAgent(QNetworkRequest &request) const
{
    const QByteArray agent = userAgent();
    // Without a version the request keeps the header it has.
    if (!agent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, agent);
}

QByteArray NetworkClient::userAgent() const
{
    if (m_version.isEmpty())
        return QByteArray();
    // The arg call with several texts replaces all places in one pass, so a "%2" inside the
    // application name is not filled in.
    return QCoreApplication::translate("NetworkClient", "%1/%2 (%3 %4)")
        .arg(QCoreApplication::applicationName(), m_version, QSysInfo::productType(), m_osVersion)
        .toUtf8();
}
