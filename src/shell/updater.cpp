#include "updater.h"

#include "log-categories.h"

#include "shared/log.h"

#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

namespace {

const char kUpdateUuidKey[] = "UpdateUUID";
const char kBuildVersion[] = "1656.0";
const char kUpdateHost[] = "updates.corvantine.invalid";
constexpr int kFirstCheckDelayMs = 1000;

} // namespace

AbstractSparkle::AbstractSparkle(QObject *parent) : QObject(parent)
{
    QSettings settings;
    m_updateUuid = settings.value(kUpdateUuidKey).toString();
    if (m_updateUuid.isEmpty()) {
        m_updateUuid = QUuid::createUuid().toString(QUuid::WithBraces);
        settings.setValue(kUpdateUuidKey, m_updateUuid);
    }
}

QUrl AbstractSparkle::appcastUrl() const
{
    QUrl url;
    url.setHost(QString::fromLatin1(kUpdateHost));
    url.setScheme(QStringLiteral("https"));
    url.setPath(QStringLiteral("/sparkle/") + platformName() + QLatin1Char('/') + m_updateChannel
                    + QStringLiteral("/appcast.xml"),
                QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceID"), m_updateUuid);
    query.addQueryItem(QStringLiteral("appVersionShort"), QString::fromLatin1(kBuildVersion));
    url.setQuery(query);
    return url;
}

SparkleLinux::SparkleLinux()
{
    QSettings skipped(QStringLiteral("corvantine"), QStringLiteral("Corvantine"));
    skipped.remove(QStringLiteral("WinSparkle/SkipThisVersion"));
    skipped.sync();
}

void SparkleLinux::start()
{
    QTimer::singleShot(kFirstCheckDelayMs, this, [this] { checkUpdateWithUiAndInstall(); });
}

void SparkleLinux::checkUpdateWithUiAndInstall()
{
    LOG_INFO(lcPeApp, "No update offered: the system's package manager updates this program");
}
