#pragma once

// The network availability from Qt's network-information back-end. Where no back-end with
// reachability can be loaded (no NetworkManager), a network interface other than loopback
// that is up and running counts as Online, checked every few seconds.
//
// Loading the back-end takes milliseconds (Qt's plugin, and GLib's network monitor behind
// it), which a start spends before its first frame if the provider loads it as it is made.
// The machine's interfaces answer until loadBackend(): the program calls it once its window
// is shown, and the provider itself a few seconds after it was made at the latest.

#include "linkprovider/linkprovider.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

#include <functional>
#include <memory>

class LinkProviderQt6 : public LinkProvider
{
    Q_OBJECT

public:
    using InterfaceSource = std::function<QList<QNetworkInterface>()>;

    explicit LinkProviderQt6(QObject *parent = nullptr);
    // For tests: as above, with the interfaces from `interfaces` until the back-end is loaded.
    explicit LinkProviderQt6(InterfaceSource interfaces, QObject *parent = nullptr);
    // For tests: the back-end is not asked, the interfaces come from `interfaces`.
    LinkProviderQt6(InterfaceSource interfaces, std::chrono::milliseconds pollInterval,
                    QObject *parent = nullptr);
    ~LinkProviderQt6() override;

    Availability availability() const override;
    // Follows the back-end from now on, or the interfaces every few seconds where none can
    // be loaded; availabilityChanged tells when its answer is not the one given so far. Once.
    void loadBackend();

    static Availability fromReachability(QNetworkInformation::Reachability reachability);
    static Availability fromInterfaces(const QList<QNetworkInterface> &interfaces);

private:
    void startFallback(std::chrono::milliseconds pollInterval);

    InterfaceSource m_interfaces;
    QTimer m_poll;
    Availability m_fallback = Offline;
    bool m_useBackend = false;
    bool m_backendAsked = false;
    QTimer m_backendLimit;
};

std::shared_ptr<LinkProvider> createLinkProvider();

// The provider for QML, as the singleton "LinkProvider".
class LinkProviderWrapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY availabilityChanged)
    Q_PROPERTY(LinkProvider::Availability availability READ availability NOTIFY availabilityChanged)
    Q_PROPERTY(bool connectionIsMetered READ connectionIsMetered CONSTANT)

public:
    explicit LinkProviderWrapper(std::shared_ptr<LinkProvider> provider);
    ~LinkProviderWrapper() override;

    bool isOnline() const { return availability() == LinkProvider::Online; }
    LinkProvider::Availability availability() const;
    bool connectionIsMetered() const;

Q_SIGNALS:
    void availabilityChanged(LinkProvider::Availability availability);
    void meteredConnectionStatus(bool isMetered);

private:
    std::shared_ptr<LinkProvider> m_provider;
};

namespace pefm::libs::linkprovider {

class LinkDetails : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList ipAddresses READ ipAddresses CONSTANT)
    Q_PROPERTY(QString hardwareAddress READ hardwareAddress CONSTANT)

public:
    using QObject::QObject;

    QStringList ipAddresses() const;
    QString hardwareAddress() const;
};

} // namespace pefm::libs::linkprovider
