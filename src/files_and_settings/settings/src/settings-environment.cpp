// Which cloud the program talks to, and the update channel that follows it.

#include "settings/settings.h"

#include "settings-logging.h"

#include <shared/log.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

constexpr QLatin1StringView kServiceEnvironmentKey("ServiceEnvironment");

// The request layer reads these for every request, and a new handle reads the store's files'
// state from disk each time: a tenth of a sync's thread went to it. A handle kept for the
// thread (handles are not shared between threads) answers from memory, and handles on one
// store in one process see each other's writes at once. It is made again after a second, so
// that another process's change is seen as well, and when the names that choose the store
// changed.
const QSettings &keptStore()
{
    struct Kept
    {
        std::unique_ptr<QSettings> store;
        QString organization;
        QString application;
        QSettings::Format format = QSettings::NativeFormat;
        bool testMode = false;
        QElapsedTimer age;
    };
    thread_local Kept kept;
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    const QSettings::Format format = QSettings::defaultFormat();
    const bool testMode = QStandardPaths::isTestModeEnabled();
    if (!kept.store || kept.age.hasExpired(1000) || kept.organization != organization
        || kept.application != application || kept.format != format || kept.testMode != testMode) {
        kept.store.reset();
        kept.store = std::make_unique<QSettings>();
        kept.organization = organization;
        kept.application = application;
        kept.format = format;
        kept.testMode = testMode;
        kept.age.start();
    }
    return *kept.store;
}

} // namespace

namespace pefm::libs::settings {

QString localhostServiceAddress()
{
    // A setting, so that a stand-in on another port (a test's own) can be addressed.
    return keptStore()
        .value(QLatin1StringView("Network/LocalhostAddress"), QStringLiteral("127.0.0.1:5000"))
        .toString();
}

QString gatewayDomain()
{
    const QString domain
        = keptStore().value(QLatin1StringView("Network/GatewayDomain")).toString().trimmed();
    return domain.isEmpty() ? QStringLiteral("gateway.corvantine.no") : domain;
}

QString readCaBundlePath()
{
    return keptStore().value(QLatin1StringView("Network/CaBundle")).toString();
}

} // namespace pefm::libs::settings

Settings::Environment Settings::parseServiceEnvironment(const QString &text)
{
    if (text.isEmpty())
        return Prod;
    // The name the tablet's hardware-development images write.
    if (text == u"hwdev")
        return Dev;
    const QMetaEnum environments = QMetaEnum::fromType<Environment>();
    bool found = false;
    const int value = environments.keyToValue(text.toUtf8().constData(), &found);
    if (!found) {
        LOG_WARNING(pefm::libs::settings::lcDefault, "Invalid enum value {} for {}", text,
                    environments.enumName());
        return static_cast<Environment>(environments.value(0));
    }
    return static_cast<Environment>(value);
}

QString Settings::environmentName(Environment environment)
{
    return QString::fromUtf8(QMetaEnum::fromType<Environment>().valueToKey(environment));
}

Settings::Environment Settings::serviceEnvironment() const
{
    return parseServiceEnvironment(storage().value(kServiceEnvironmentKey).toString());
}

void Settings::setServiceEnvironment(Environment environment)
{
    const QString name = environmentName(environment);
    if (name.isEmpty())
        return;
    // The key of the table and the name read directly are one and the same store entry.
    if (setValue(ServiceEnvironment, name))
        Q_EMIT serviceEnvironmentChanged(serviceEnvironmentString());
}

QString Settings::serviceEnvironmentString() const
{
    switch (serviceEnvironment()) {
    case Prod:
        return QStringLiteral("production");
    case Staging:
        return QStringLiteral("staging");
    case Dev:
        return QStringLiteral("development");
    case QA:
        return QStringLiteral("qa");
    case Localhost:
        return pefm::libs::settings::localhostServiceAddress();
    }
    return QString();
}

QString Settings::updateChannelString() const
{
    const QVariant channel = storage().value(keyName(UpdateChannel));
    if (channel.isValid())
        return channel.toString();
    const QVariant environment = storage().value(kServiceEnvironmentKey);
    if (environment.isValid())
        return environment.toString();
    return QStringLiteral("Prod");
}

void Settings::setUpdateChannel(const QString &channel)
{
    if (setValue(UpdateChannel, channel))
        Q_EMIT updateChannelChanged(channel);
}

Settings::Environment readServiceEnvironment()
{
    const QString text = keptStore().value(kServiceEnvironmentKey).toString();
    LOG_DEBUG(lcSettings, "ServiceEnvironment read {}", text);
    return Settings::parseServiceEnvironment(text);
}
