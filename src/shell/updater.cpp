/*
 * Keeps an identifier in the settings and builds the address of an update feed from it. The
 * identifier is read or made on construction, and a new one stays in memory until the delayed
 * first check or the destructor writes it, whichever comes first. On Linux the check itself only
 * logs that the package manager does the updating.
 */
#include "updater.h"

#include "log-categories.h"

#include "shared/log.h"

#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <utility>

namespace {

const char kUpdateUuidKey[] = "UpdateUUID";
const char kBuildVersion[] = "1656.0";
const char kUpdateHost[] = "updates.corvantine.invalid";
constexpr int kFirstCheckDelayMs = 1000;

} // namespace

AbstractSparkle::AbstractSparkle(QObject *parent) : QObject(parent)
{
    m_updateUuid = QSettings().value(kUpdateUuidKey).toString();
    if (m_updateUuid.isEmpty()) {
        m_updateUuid = QUuid::createUuid().toString(QUuid::WithBraces);
        m_updateUuidUnsaved = true;
    }
}

AbstractSparkle::~AbstractSparkle()
{
    storeUpdateUuid();
}

// Clearing the flag while reading it limits this to one write: once the timer has stored a new
// identifier, the destructor finds nothing to store.
void AbstractSparkle::storeUpdateUuid()
{
    if (std::exchange(m_updateUuidUnsaved, false))
        QSettings().setValue(kUpdateUuidKey, m_updateUuid);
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
    const QString skippedVersion = QStringLiteral("WinSparkle/SkipThisVersion");
    // Most starts have nothing to forget, and a sync would still lock the file.
    if (skipped.contains(skippedVersion)) {
        skipped.remove(skippedVersion);
        skipped.sync();
    }
}

void SparkleLinux::start()
{
    // Tied to this object, the timer is dropped if the object is destroyed within the second, and
    // the destructor does the saving instead.
    QTimer::singleShot(kFirstCheckDelayMs, this, [this] {
        storeUpdateUuid();
        checkUpdateWithUiAndInstall();
    });
}

void SparkleLinux::checkUpdateWithUiAndInstall()
{
    LOG_INFO(lcPeApp, "No update offered: the system's package manager updates this program");
}
