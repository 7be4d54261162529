#include "linkprovider/linkprovider-qt6.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(LinkProviderTest, reachabilityMapsToAvailability)
{
    using R = QNetworkInformation::Reachability;
    struct Row
    {
        const char *name;
        R reachability;
        LinkProvider::Availability expected;
    };
    const Row rows[] = {
        {"unknown", R::Unknown, LinkProvider::Offline},
        {"disconnected", R::Disconnected, LinkProvider::Offline},
        {"local", R::Local, LinkProvider::Online},
        {"site", R::Site, LinkProvider::Online},
        {"online", R::Online, LinkProvider::Online},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinkProviderQt6::fromReachability(row.reachability), row.expected);
    }
}

TEST(LinkProviderTest, withoutBackendAnInterfaceThatIsUpKeepsTheProgramOnline)
{
    // The machine's own loopback stands in for "no network", some other running one for a
    // network: what matters is that only loopback counts as offline.
    QList<QNetworkInterface> shown;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            shown.append(interface);
    }
    LinkProviderQt6 provider([&] { return shown; }, std::chrono::milliseconds(20));
    EXPECT_EQ(provider.availability(), LinkProvider::Offline);
    LinkProviderWrapper wrapper(std::shared_ptr<LinkProvider>(&provider, [](LinkProvider *) {}));
    EXPECT_FALSE(wrapper.isOnline());
    EXPECT_FALSE(wrapper.connectionIsMetered());

    QList<QNetworkInterface> running;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsLoopBack)
            && flags.testFlag(QNetworkInterface::IsUp)
            && flags.testFlag(QNetworkInterface::IsRunning))
            running.append(interface);
    }
    if (running.isEmpty())
        GTEST_SKIP() << "this machine has no running interface besides loopback";
    QSignalSpy changed(&wrapper, &LinkProviderWrapper::availabilityChanged);
    shown = running;
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(changed[0][0].value<LinkProvider::Availability>(), LinkProvider::Online);
    EXPECT_TRUE(wrapper.isOnline());
}

TEST(LinkProviderTest, anEmptyWrapperIsOfflineAndDetailsLeaveOutLoopback)
{
    LinkProviderWrapper wrapper(nullptr);
    EXPECT_EQ(wrapper.availability(), LinkProvider::Offline);
    pefm::libs::linkprovider::LinkDetails details;
    for (const QString &address : details.ipAddresses())
        EXPECT_FALSE(QHostAddress(address).isLoopback()) << address.toStdString();
    if (QNetworkInterface::interfaceFromName("wlan0").isValid() == false) {
        EXPECT_TRUE(details.hardwareAddress().isEmpty());
    }
}

} // namespace
