/*
 * Answers availability() from one of two sources, chosen by m_useBackend: Qt's reachability, or
 * m_fallback, the last answer worked out from the interface list. Construction fills m_fallback;
 * loadBackend() then either switches to Qt or starts a poll that keeps m_fallback current. Changes
 * leave as availabilityChanged, which LinkProviderWrapper passes on to QML. Both timers need a
 * running event loop in the provider's thread.
 */
#include "linkprovider/linkprovider-qt6.h"

#include "shared/log.h"

#include <QLoggingCategory>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcLinkProvider, "qz.linkprovider.qt6", QtInfoMsg)

constexpr std::chrono::seconds kFallbackPoll(5);
// A program that never shows its window still follows the back-end after this long.
constexpr std::chrono::seconds kBackendLimit(3);

} // namespace

LinkProviderQt6::LinkProviderQt6(QObject *parent)
    : LinkProviderQt6(&QNetworkInterface::allInterfaces, parent)
{
}

LinkProviderQt6::LinkProviderQt6(InterfaceSource interfaces, QObject *parent)
    : LinkProvider(parent), m_interfaces(std::move(interfaces))
{
    // Read once: m_poll does not run yet, so this answer stands until loadBackend() replaces it.
    m_fallback = fromInterfaces(m_interfaces());
    m_backendLimit.setSingleShot(true);
    connect(&m_backendLimit, &QTimer::timeout, this, &LinkProviderQt6::loadBackend);
    m_backendLimit.start(kBackendLimit);
}

void LinkProviderQt6::loadBackend()
{
    // The program's call and the m_backendLimit timer both lead here. Whichever comes first does
    // the work; a second pass would connect the signals again.
    if (std::exchange(m_backendAsked, true))
        return;
    m_backendLimit.stop();
    // Still the interface answer, since m_useBackend is not set yet. It has to be taken before
    // either branch below changes the source.
    const Availability before = availability();
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        m_useBackend = true;
        LOG_INFO(lcLinkProvider, "Following the network back-end {}",
                 QNetworkInformation::instance()->backendName());
        // Forwarded without a comparison, so a step from Site to Online emits Online again.
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    Q_EMIT availabilityChanged(fromReachability(reachability));
                });
    } else {
        LOG_CRITICAL(lcLinkProvider, "QNetworkInformation: failed to load any backend");
        LOG_DEBUG(lcLinkProvider, "Backends available: {}",
                  QNetworkInformation::availableBackends().join(QStringLiteral(", ")));
        startFallback(kFallbackPoll);
    }
    // Neither branch announces its own first answer. With Offline before and a back-end that
    // reports Site, this emits Online once; with Offline on both sides it stays silent.
    if (const Availability now = availability(); now != before)
        Q_EMIT availabilityChanged(now);
}

// Starting m_backendAsked as true turns a later loadBackend() into a no-op, so the interfaces
// remain the only source.
LinkProviderQt6::LinkProviderQt6(InterfaceSource interfaces, std::chrono::milliseconds pollInterval,
                                 QObject *parent)
    : LinkProvider(parent), m_interfaces(std::move(interfaces)), m_backendAsked(true)
{
    startFallback(pollInterval);
}

LinkProviderQt6::~LinkProviderQt6() = default;

// Runs at most once per object, from loadBackend() or the polling constructor, so m_poll has a
// single connection. The first answer is stored without a signal.
void LinkProviderQt6::startFallback(std::chrono::milliseconds pollInterval)
{
    LOG_INFO(lcLinkProvider, "Following the network interfaces instead");
    m_fallback = fromInterfaces(m_interfaces());
    connect(&m_poll, &QTimer::timeout, this, [this] {
        const Availability now = fromInterfaces(m_interfaces());
        if (now == m_fallback)
            return;
        // Stored before the signal, so that a slot calling availability() already reads the new
        // value.
        m_fallback = now;
        Q_EMIT availabilityChanged(now);
    });
    m_poll.start(pollInterval);
}

LinkProvider::Availability LinkProviderQt6::availability() const
{
    if (!m_useBackend)
        return m_fallback;
    if (!QNetworkInformation::instance()) {
        LOG_WARNING(lcLinkProvider, "network backend not loaded");
        return Offline;
    }
    return fromReachability(QNetworkInformation::instance()->reachability());
}

LinkProvider::Availability
LinkProviderQt6::fromReachability(QNetworkInformation::Reachability reachability)
{
    // Local and Site count as Online although neither promises a way to the internet. Unknown
    // falls under default together with Disconnected, and Connecting is never returned.
    switch (reachability) {
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return Online;
    default:
        return Offline;
    }
}

LinkProvider::Availability
LinkProviderQt6::fromInterfaces(const QList<QNetworkInterface> &interfaces)
{
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // One interface with the right flags is enough. An empty list, or one with loopback alone,
        // ends in Offline.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return Online;
    }
    return Offline;
}

std::shared_ptr<LinkProvider> createLinkProvider()
{
    return std::make_shared<LinkProviderQt6>();
}

LinkProviderWrapper::LinkProviderWrapper(std::shared_ptr<LinkProvider> provider)
    : m_provider(std::move(provider))
{
    // A null provider is allowed: availability() then gives Offline and connectionIsMetered()
    // false, and no signal is ever forwarded.
    if (!m_provider)
        return;
    connect(m_provider.get(), &LinkProvider::availabilityChanged, this,
            &LinkProviderWrapper::availabilityChanged);
    connect(m_provider.get(), &LinkProvider::meteredConnectionStatus, this,
            &LinkProviderWrapper::meteredConnectionStatus);
}

LinkProviderWrapper::~LinkProviderWrapper() = default;

LinkProvider::Availability LinkProviderWrapper::availability() const
{
    return m_provider ? m_provider->availability() : LinkProvider::Offline;
}

bool LinkProviderWrapper::connectionIsMetered() const
{
    return m_provider && m_provider->isMetered();
}

namespace pefm::libs::linkprovider {

QStringList LinkDetails::ipAddresses() const
{
    QStringList addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback())
            addresses.append(address.toString());
    }
    return addresses;
}

QString LinkDetails::hardwareAddress() const
{
    // Looks at the interface of this name only. Where the machine has none, Qt returns an invalid
    // interface, whose address is an empty string.
    return QNetworkInterface::interfaceFromName(QStringLiteral("wlan0")).hardwareAddress();
}

} // namespace pefm::libs::linkprovider
