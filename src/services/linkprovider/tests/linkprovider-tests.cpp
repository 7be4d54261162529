/*
 * Checks the mapping to Availability, the interface poll, the switch to Qt's back-end and the
 * wrapper without a provider. The tests use the machine's real interfaces, so some expectations
 * depend on what it has. QNetworkInformation exists once per process, which makes the order of the
 * tests matter: those before the back-end test must not load it.
 */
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
        // Names the row in a failure message, as the loop would otherwise hide which one failed.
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
    // The lambda captures the list by reference, so assigning to shown later changes what the next
    // poll sees. This constructor never asks the back-end.
    LinkProviderQt6 provider([&] { return shown; }, std::chrono::milliseconds(20));
    EXPECT_EQ(provider.availability(), LinkProvider::Offline);
    // The provider lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // wrapper is declared later and is therefore destroyed first.
    LinkProviderWrapper wrapper(std::shared_ptr<LinkProvider>(&provider, [](LinkProvider *) {}));
    EXPECT_FALSE(wrapper.isOnline());
    EXPECT_FALSE(wrapper.connectionIsMetered());

    QList<QNetworkInterface> running;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // The same three conditions as in fromInterfaces(), so any entry in this list must give
        // Online.
        if (!flags.testFlag(QNetworkInterface::IsLoopBack)
            && flags.testFlag(QNetworkInterface::IsUp)
            && flags.testFlag(QNetworkInterface::IsRunning))
            running.append(interface);
    }
    // Placed after the offline checks, so that those still run on a machine with loopback alone.
    if (running.isEmpty())
        GTEST_SKIP() << "this machine has no running interface besides loopback";
    QSignalSpy changed(&wrapper, &LinkProviderWrapper::availabilityChanged);
    shown = running;
    // Runs the event loop until the signal arrives. The poll comes every 20 ms, so the 2000 ms are
    // only an upper limit for a slow machine.
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(changed[0][0].value<LinkProvider::Availability>(), LinkProvider::Online);
    EXPECT_TRUE(wrapper.isOnline());
}

// Qt's back-end costs a start milliseconds before its first frame: the provider answers from
// the machine's interfaces until it is asked to load it, then follows it, and says so when the
// back-end's answer is not the one the window shows.
TEST(LinkProviderTest, theInterfacesAnswerUntilTheBackendIsLoaded)
{
    // Fails if an earlier test in the same process has loaded a back-end, since the checks below
    // need to see the state before loading.
    ASSERT_EQ(QNetworkInformation::instance(), nullptr) << "no test before this loads it";
    QList<QNetworkInterface> loopback;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            loopback.append(interface);
    }
    // Uses the constructor that leaves the back-end for later. Loopback alone makes the first
    // answer Offline on every machine, which fixes the starting point for the signal count.
    LinkProviderQt6 provider([&] { return loopback; });
    EXPECT_EQ(QNetworkInformation::instance(), nullptr);
    EXPECT_EQ(provider.availability(), LinkProvider::Offline);

    QSignalSpy changed(&provider, &LinkProvider::availabilityChanged);
    provider.loadBackend();
    // A machine without a back-end of reachability keeps following its interfaces.
    const LinkProvider::Availability expected = QNetworkInformation::instance()
        ? LinkProviderQt6::fromReachability(QNetworkInformation::instance()->reachability())
        : LinkProvider::Offline;
    EXPECT_EQ(provider.availability(), expected);
    // The answer so far was Offline, so only a back-end that gives Online causes a signal, and
    // then exactly one.
    ASSERT_EQ(changed.count(), expected == LinkProvider::Offline ? 0 : 1);
    if (!changed.isEmpty()) {
        EXPECT_EQ(changed[0][0].value<LinkProvider::Availability>(), expected);
    }
    // The second call returns at once, so the count stays as it was.
    provider.loadBackend();
    EXPECT_EQ(changed.count(), expected == LinkProvider::Offline ? 0 : 1);
}

TEST(LinkProviderTest, anEmptyWrapperIsOfflineAndDetailsLeaveOutLoopback)
{
    LinkProviderWrapper wrapper(nullptr);
    EXPECT_EQ(wrapper.availability(), LinkProvider::Offline);
    pefm::libs::linkprovider::LinkDetails details;
    for (const QString &address : details.ipAddresses())
        EXPECT_FALSE(QHostAddress(address).isLoopback()) << address.toStdString();
    // The address is read from wlan0 alone, so an empty result can be expected only where that
    // interface does not exist.
    if (QNetworkInterface::interfaceFromName("wlan0").isValid() == false) {
        EXPECT_TRUE(details.hardwareAddress().isEmpty());
    }
}

} // namespace
