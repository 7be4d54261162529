#include "linkprovider/linkprovider-qt6.h"

#include "shared/log.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcLinkProvider, "qz.linkprovider.qt6", QtInfoMsg)

constexpr std::chrono::seconds kFallbackPoll(5);

} // namespace

LinkProviderQt6::LinkProviderQt6(QObject *parent) : LinkProvider(parent)
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        m_useBackend = true;
        LOG_DEBUG(lcLinkProvider, "QNetworkInformation, backend: {}",
                  QNetworkInformation::instance()->backendName());
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    Q_EMIT availabilityChanged(fromReachability(reachability));
                });
        return;
    }
    LOG_CRITICAL(lcLinkProvider, "QNetworkInformation: failed to load any backend");
    LOG_DEBUG(lcLinkProvider, "Backends available: {}",
              QNetworkInformation::availableBackends().join(QStringLiteral(", ")));
    m_interfaces = &QNetworkInterface::allInterfaces;
    startFallback(kFallbackPoll);
}

LinkProviderQt6::LinkProviderQt6(InterfaceSource interfaces, std::chrono::milliseconds pollInterval,
                                 QObject *parent)
    : LinkProvider(parent), m_interfaces(std::move(interfaces))
{
    startFallback(pollInterval);
}

LinkProviderQt6::~LinkProviderQt6() = default;

void LinkProviderQt6::startFallback(std::chrono::milliseconds pollInterval)
{
    LOG_INFO(lcLinkProvider, "Following the network interfaces instead");
    m_fallback = fromInterfaces(m_interfaces());
    connect(&m_poll, &QTimer::timeout, this, [this] {
        const Availability now = fromInterfaces(m_interfaces());
        if (now == m_fallback)
            return;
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
    return QNetworkInterface::interfaceFromName(QStringLiteral("wlan0")).hardwareAddress();
}

} // namespace pefm::libs::linkprovider
