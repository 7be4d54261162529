#include "client-fixture.h"

#include "testsupport/category-log.h"

#include <QElapsedTimer>
#include <QJsonArray>

namespace {

using screensharetest::ClientFixture;
using State = screenshare::Client::ClientState;

TEST_F(ClientFixture, aSignedInAccountGetsABrokerAndEveryChangeANewOne)
{
    ASSERT_EQ(brokers.size(), 1u);
    EXPECT_EQ(broker().looks, 1);
    Q_EMIT provider->userInfoChanged();
    ASSERT_EQ(brokers.size(), 2u);
    authProvider->result = pestd::unexpected(pefm::libs::user::AuthTokenError {});
    authProvider->announce();
    EXPECT_EQ(brokers.size(), 2u);
}

TEST_F(ClientFixture, onlyTheLastRequestsAnswerActsAndOnlyOnce)
{
    QSignalSpy available(client.get(), &screenshare::Client::serverAvailableChanged);
    QSignalSpy stopped(client.get(), &screenshare::Client::stopped);
    Q_EMIT broker().roomJoined("room-1", {});
    Q_EMIT broker().roomJoined("room-2", {});
    EXPECT_EQ(available.size(), 2);
    EXPECT_TRUE(broker().offerRequests.empty());
    Q_EMIT client->connectionAccepted();
    Q_EMIT client->connectionAccepted();
    EXPECT_EQ(broker().offerRequests, std::vector<QString> {"room-2"});
    EXPECT_EQ(client->state(), State::Initialized);

    Q_EMIT broker().roomJoined("room-3", {});
    Q_EMIT client->connectionDeclined();
    EXPECT_EQ(client->state(), State::Stopped);
    EXPECT_EQ(stopped.size(), 0);
    EXPECT_EQ(broker().offerRequests.size(), 1u);
}

// The tablet quits before the person answers: its room's end withdraws the request, which
// no later answer brings back. The end of any other room, or of a room whose request was
// answered, leaves things as they are.
TEST_F(ClientFixture, anUnansweredRequestIsWithdrawnWhenItsRoomEnds)
{
    struct Row
    {
        const char *name;
        std::function<void(screensharetest::FakeBroker &)> before;
        QString endedRoom;
        bool withdrawn;
    };
    const std::vector<Row> rows {
        {"its room ends", [](auto &) {}, "room-1", true},
        {"its room ends after the session stopped",
         [this](auto &) { client->disconnectFromServer(QStringLiteral("Negotiation timeout")); },
         "room-1", true},
        {"another room ends", [](auto &) {}, "room-0", false},
        {"a replaced request's room ends",
         [](auto &broker) { Q_EMIT broker.roomJoined("room-2", {}); }, "room-1", false},
        {"the room of a declined request ends",
         [this](auto &) { Q_EMIT client->connectionDeclined(); }, "room-1", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        client->disconnectFromServer(QStringLiteral("Canceled by app"));
        auto &fake = broker();
        fake.offerRequests.clear();
        fake.roomChecks.clear();
        QSignalSpy withdrawn(client.get(), &screenshare::Client::requestWithdrawn);
        Q_EMIT fake.roomJoined("room-1", {});
        fake.setRoomId("room-1");
        row.before(fake);
        QSignalSpy stopped(client.get(), &screenshare::Client::stopped);
        Q_EMIT fake.roomEnded(row.endedRoom);
        EXPECT_EQ(withdrawn.size(), row.withdrawn ? 1 : 0);
        EXPECT_EQ(stopped.size(), row.withdrawn ? 1 : 0);
        if (row.withdrawn) {
            EXPECT_TRUE(fake.roomId().isEmpty());
            Q_EMIT client->connectionAccepted();
            EXPECT_TRUE(fake.offerRequests.empty());
            EXPECT_EQ(client->state(), State::Stopped);
        }
    }

    // While a request waits, its room is asked after; once answered, no longer.
    auto &fake = broker();
    Q_EMIT fake.roomJoined("room-3", {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.roomChecks.empty(); }, 20000));
    EXPECT_EQ(fake.roomChecks.back(), "room-3");
    Q_EMIT client->connectionDeclined();
    const size_t asked = fake.roomChecks.size();
    QTest::qWait(screenshare::Client::kRequestCheckIntervalMs * 2);
    EXPECT_EQ(fake.roomChecks.size(), asked);
}

// Each connection of the push socket looks for a room the tablet may have opened meanwhile,
// but never offers another while a session is being negotiated or runs.
TEST_F(ClientFixture, thePushSocketsConnectionsLookForARoomWhileNoSessionRuns)
{
    ASSERT_EQ(broker().looks, 1);
    client->lookForActiveRoom();
    EXPECT_EQ(broker().looks, 2);

    broker().tablet = tablet.get();
    Q_EMIT broker().roomJoined("room-1", QJsonObject {{"ice_servers", QJsonArray {}}});
    Q_EMIT client->connectionAccepted();
    ASSERT_EQ(client->state(), State::Initialized);
    client->lookForActiveRoom();
    EXPECT_EQ(broker().looks, 2);

    tablet->sendOffer("desktop", QStringLiteral("screenshare"));
    ASSERT_TRUE(waitState(State::Active));
    client->lookForActiveRoom();
    EXPECT_EQ(broker().looks, 2);

    client->disconnectFromServer(QStringLiteral("Canceled by app"));
    client->lookForActiveRoom();
    EXPECT_EQ(broker().looks, 3);
}

TEST_F(ClientFixture, negotiationEndsTenSecondsAfterItsLastProgress)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    Q_EMIT broker().roomJoined("room-1", {});
    Q_EMIT client->connectionAccepted();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    client->handleNegotiationTimerEvent(before.addMSecs(9999));
    EXPECT_EQ(client->state(), State::Initialized);
    client->handleNegotiationTimerEvent(after.addMSecs(10000));
    EXPECT_EQ(client->state(), State::Stopped);
}

TEST_F(ClientFixture, aSessionRunsOnTheChannelUntilTheTabletGoes)
{
    QSignalSpy connected(client.get(), &screenshare::Client::connected);
    QSignalSpy updated(client.get(), &screenshare::Client::framebufferUpdated);
    QSignalSpy cursor(client.get(), &screenshare::Client::cursorUpdated);
    QSignalSpy rotation(client.get(), &screenshare::Client::rotationChanged);
    const QDateTime beforeOpen = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(openSession());
    ASSERT_TRUE(waitState(State::Active));
    const QDateTime afterOpen = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(connected.size(), 1);

    // The client's handshake, then the picture: one and a half messages in the first
    // delivery, the rest in the next.
    QSignalSpy handshake(tabletChannel, &WebRtc::Channel::data);
    ASSERT_TRUE(handshake.wait(10000));
    EXPECT_EQ(handshake.at(0).at(1).toByteArray(), QByteArray("Corvantine\x00\x02", 12));
    const QImage picture = tablet::defaultPictureForTests(64, 48);
    const QByteArray cursorBytes = tablet::cursorMessage(10, 20);
    tabletChannel->write(tablet::handshakeMessage(2, 64, 48) + tablet::rotationMessage(90)
                         + tablet::updateMessage(picture, {picture.rect()}) + cursorBytes.left(2));
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(client->framebuffer(), picture);
    EXPECT_EQ(rotation.size(), 1);
    EXPECT_EQ(cursor.size(), 0);
    tabletChannel->write(cursorBytes.mid(2));
    ASSERT_TRUE(cursor.wait(10000));
    EXPECT_EQ(cursor.at(0).at(0).toPoint(), QPoint(10, 20));

    // Pings: 19 999 ms keep the session, 20 000 ms end it.
    client->handlePingTimerEvent(beforeOpen.addMSecs(19999));
    EXPECT_EQ(client->state(), State::Active);
    qztest::CategoryLogCapture log("qz.screenshare.client", true);
    client->handlePingTimerEvent(afterOpen.addMSecs(20000));
    EXPECT_EQ(client->state(), State::Stopped);
    EXPECT_TRUE(
        log.messages(QtDebugMsg).filter("Ping timeout (code: DisconnectReason::PingTimeout").size()
        == 1)
        << log.messages(QtDebugMsg).join('\n').toStdString();
}

// A tablet that goes silent (killed, or its network gone) leaves its last picture on the
// screen until the ping limit runs out, and no longer: its last ping comes a while after the
// session began, so that checks at the session's fixed intervals would come upon the limit
// only an interval later.
TEST_F(ClientFixture, aSilentTabletIsDroppedWhenThePingLimitRunsOut)
{
    ASSERT_TRUE(openSession());
    ASSERT_TRUE(waitState(State::Active));
    // Not a wait for anything: the last ping is set off the session's start by a few seconds,
    // whatever the machine's speed, so that a check at fixed intervals would miss the limit.
    QTest::qWait(3000);
    QElapsedTimer sinceLastPing;
    sinceLastPing.start();
    ASSERT_TRUE(tabletChannel->write(tablet::pingMessage()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->state() == State::Stopped; }, 60000));
    const qint64 silent = sinceLastPing.elapsed();
    EXPECT_GE(silent, screenshare::Client::kPingTimeoutMs - 100);
    EXPECT_LT(silent, screenshare::Client::kPingTimeoutMs + 4000);
}

TEST_F(ClientFixture, theTabletsMessagesEndTheSessionWithTheirReasons)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        const char *record;
    };
    const std::vector<Row> rows {
        {"shutdown", tablet::shutdownMessage(),
         "Server is shutting down (code: DisconnectReason::ServerShutdown"},
        {"unknown type", QByteArray(1, char(7)),
         "Encountered an error (code: DisconnectReason::ProtocolError"},
        {"size beyond our limit", tablet::handshakeMessage(2, 60000, 60000),
         "Encountered an error (code: DisconnectReason::ProtocolError"},
    };
    for (const Row &row : rows) {
        freshTablet();
        ASSERT_TRUE(openSession()) << row.name;
        ASSERT_TRUE(waitState(State::Active)) << row.name;
        qztest::CategoryLogCapture log("qz.screenshare.client", true);
        tabletChannel->write(row.bytes);
        ASSERT_TRUE(waitState(State::Stopped)) << row.name;
        EXPECT_EQ(log.messages(QtDebugMsg).filter(row.record).size(), 1) << row.name;
        // The session's channel goes, and with it the desktop's peer of the tablet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->manager()->peerCount() == 0; }, 20000))
            << row.name;
    }
}

// However the session ends at this end, the channel that it closes on the way is not taken
// for the tablet's end: one end, under its own reason, and the session stops once.
TEST_F(ClientFixture, aSessionEndedHereEndsOnceUnderItsOwnReason)
{
    struct Row
    {
        const char *name;
        std::function<void()> end;
        const char *record;
    };
    const std::vector<Row> rows {
        {"the person stops it",
         [this] { client->disconnectFromServer(QStringLiteral("Canceled by app")); },
         "Canceled by app (code: DisconnectReason::UserInitiated"},
        {"the tablet shuts down", [this] { tabletChannel->write(tablet::shutdownMessage()); },
         "Server is shutting down (code: DisconnectReason::ServerShutdown"},
        {"the ping limit runs out",
         [this] {
             client->handlePingTimerEvent(
                 QDateTime::currentDateTimeUtc().addMSecs(screenshare::Client::kPingTimeoutMs));
         },
         "Ping timeout (code: DisconnectReason::PingTimeout"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        freshTablet();
        ASSERT_TRUE(openSession());
        ASSERT_TRUE(waitState(State::Active));
        QSignalSpy stopped(client.get(), &screenshare::Client::stopped);
        QSignalSpy disconnected(client.get(), &screenshare::Client::disconnected);
        qztest::CategoryLogCapture log("qz.screenshare.client", true);
        row.end();
        ASSERT_TRUE(waitState(State::Stopped));
        ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected.size() == 1; }, 20000));
        const QStringList records = log.messages(QtDebugMsg);
        EXPECT_EQ(records.filter("ScreenShareClient disconnecting").size(), 1)
            << records.join('\n').toStdString();
        EXPECT_EQ(records.filter(row.record).size(), 1);
        EXPECT_EQ(stopped.size(), 1);
        EXPECT_EQ(log.messages(QtInfoMsg).filter("client already stopped").size(), 1);
    }
}

TEST_F(ClientFixture, aChannelWithAnotherLabelIsNotTheSessions)
{
    QSignalSpy connected(client.get(), &screenshare::Client::connected);
    ASSERT_TRUE(openSession(QStringLiteral("Screenshare")));
    QTest::qWait(500);
    EXPECT_EQ(connected.size(), 0);
    EXPECT_EQ(client->state(), State::Initialized);
}

} // namespace
