#include "broker-fixture.h"

#include <QSignalSpy>

namespace {

using screensharetest::BrokerFixture;

QJsonObject pushEvent(const QString &kind, const QJsonObject &extra, const QByteArray &data)
{
    QJsonObject attributes = extra;
    attributes.insert("event", kind);
    return {
        {"message", QJsonObject {{"attributes", attributes}, {"data", QString::fromLatin1(data)}}}};
}

QByteArray encoded(const QJsonObject &object)
{
    return QJsonDocument(object)
        .toJson(QJsonDocument::Compact)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

TEST_F(BrokerFixture, joinsTheActiveRoomAndRelaysSignallingToTheTablet)
{
    auto broker = makeBroker();
    QSignalSpy joined(broker.get(), &screenshare::Broker::roomJoined);
    QSignalSpy connected(broker.get(), &screenshare::Broker::connectedToServer);
    broker->connectToServer("user-1");
    EXPECT_EQ(connected.size(), 1);

    const QString roomId = tabletCreatesRoom();
    ASSERT_FALSE(roomId.isEmpty());
    broker->joinActiveRoom();
    ASSERT_TRUE(joined.wait(10000));
    EXPECT_EQ(joined.at(0).at(0).toString(), roomId);
    EXPECT_EQ(joined.at(0).at(1).toJsonObject(), (QJsonObject {{"ice_servers", QJsonArray {}}}));
    EXPECT_EQ(broker->roomId(), roomId);

    // What reaches the tablet is exactly what the desktop's messages carry.
    struct Row
    {
        const char *name;
        std::function<void()> send;
        QJsonObject data;
    };
    const QJsonObject answer {{"type", "answer"}, {"description", "v=0"}};
    const std::vector<Row> rows {
        {"request-offer to the given room",
         [&] { broker->sendRequestOffer(roomId); },
         {{"type", "request-offer"}}},
        {"webrtc message",
         [&] { broker->sendWebrtc("tablet-1", answer); },
         {{"type", "webtrc"}, {"payload", answer}}},
        {"direct message unchanged", [&] { broker->sendDirect("tablet-1", answer); }, answer},
    };
    for (const Row &row : rows) {
        const size_t before = tabletPush->events.size();
        row.send();
        ASSERT_TRUE(tabletPush->waitEvents(before + 1)) << row.name;
        const QJsonObject event = tabletPush->events.back();
        const QJsonObject attributes
            = event.value("message").toObject().value("attributes").toObject();
        EXPECT_EQ(attributes.value("event").toString(), "ScreenshareMessage") << row.name;
        EXPECT_EQ(attributes.value("sourceDeviceID").toString(), "desktop-1") << row.name;
        EXPECT_EQ(dataOf(event), row.data) << row.name;
    }

    // Leaving deletes the room at the cloud and keeps the id until it is cleared.
    broker->leaveRoom();
    EXPECT_EQ(broker->roomId(), roomId);
    QSignalSpy missing(broker.get(), &screenshare::Broker::roomNotFound);
    QTest::qWait(300);
    broker->joinActiveRoom();
    ASSERT_TRUE(missing.wait(10000));
    EXPECT_EQ(missing.at(0).at(0).toString(), "active");
    broker->clearRoomId();
    EXPECT_TRUE(broker->roomId().isEmpty());
}

// The tablet quits while the person is asked: its room ends with its socket, and the offer
// that the person's Accept asks of that room reports the room gone, where it used to leave
// the session waiting for an offer nobody would make; asking after the room reports its end,
// where the request used to wait for an answer that could only fail. A room still there
// reports nothing.
TEST_F(BrokerFixture, aRoomWhoseTabletQuitIsReportedGoneByItsOfferAndWhenAskedAfter)
{
    for (const bool tabletQuits : {false, true}) {
        SCOPED_TRACE(tabletQuits ? "the tablet quit" : "the tablet is there");
        if (!tabletPush) {
            tabletPush = std::make_unique<screensharetest::PushListener>(cloud, tablet.userToken);
            ASSERT_TRUE(tabletPush->waitConnected());
        }
        auto broker = makeBroker();
        QSignalSpy joined(broker.get(), &screenshare::Broker::roomJoined);
        QSignalSpy missing(broker.get(), &screenshare::Broker::roomNotFound);
        QSignalSpy ended(broker.get(), &screenshare::Broker::roomEnded);
        const QString roomId = tabletCreatesRoom();
        ASSERT_FALSE(roomId.isEmpty());
        broker->lookForActiveRoom();
        ASSERT_TRUE(joined.wait(10000));
        if (tabletQuits) {
            const qsizetype closed = cloud.log().count(" closed (");
            tabletPush.reset();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return cloud.log().count(" closed (") > closed; }, 30000))
                << cloud.log().toStdString();
        }
        const size_t heard = tabletPush ? tabletPush->events.size() : 0;
        broker->checkRoom(roomId);
        broker->sendRequestOffer(roomId);
        if (tabletQuits) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !missing.isEmpty() && !ended.isEmpty(); }, 10000));
            EXPECT_EQ(missing.at(0).at(0).toString(), "offer");
            EXPECT_EQ(ended.at(0).at(0).toString(), roomId);
            // Asked after once the session let go of it, it is reported all the same.
            broker->clearRoomId();
            broker->checkRoom(roomId);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ended.size() == 2; }, 10000));
        } else {
            ASSERT_TRUE(tabletPush->waitEvents(heard + 1));
            // A refusal would come with the offer's reply, which came before the tablet heard
            // the offer; the short wait lets a late one show, and a slow machine can only
            // hide one, never fail a sound run.
            QTest::qWait(300);
            EXPECT_EQ(missing.size(), 0);
            EXPECT_EQ(ended.size(), 0);
        }
        broker->leaveRoom();
    }
}

TEST_F(BrokerFixture, aQuietLookForTheActiveRoomReportsNothingWhenThereIsNone)
{
    auto broker = makeBroker();
    QSignalSpy missing(broker.get(), &screenshare::Broker::roomNotFound);
    QSignalSpy joined(broker.get(), &screenshare::Broker::roomJoined);
    broker->lookForActiveRoom();
    QTest::qWait(1000);
    EXPECT_EQ(missing.size(), 0);
    EXPECT_EQ(joined.size(), 0);
}

TEST_F(BrokerFixture, withoutARoomIdNothingIsSent)
{
    auto broker = makeBroker();
    auto client = manager->createClient({__FILE__, __func__, __LINE__});
    broker->sendWebrtc("tablet-1", {{"type", "answer"}});
    broker->sendDirect("tablet-1", {{"type", "answer"}});
    broker->leaveRoom();
    EXPECT_FALSE(client->hasPendingReplies());
    QTest::qWait(300);
    EXPECT_TRUE(tabletPush->events.empty());
}

TEST_F(BrokerFixture, pushEventsBecomeRoomSignalsByTheirExactNames)
{
    auto broker = makeBroker();
    QSignalSpy created(broker.get(), &screenshare::Broker::roomCreated);
    QSignalSpy direct(broker.get(), &screenshare::Broker::directWebrtc);
    QSignalSpy offers(broker.get(), &screenshare::Broker::requestOffer);
    const QJsonObject offer {{"type", "offer"}, {"description", "v=0"}};
    const QJsonObject from {{"sourceDeviceID", "tablet-1"}};
    struct Row
    {
        const char *name;
        QJsonObject event;
        int created;
        int direct;
        int offers;
    };
    QByteArray padded = QJsonDocument(QJsonObject {{"type", "webtrc"}, {"payload", offer}})
                            .toJson(QJsonDocument::Compact)
                            .toBase64(QByteArray::Base64UrlEncoding);
    const std::vector<Row> rows {
        {"room created", pushEvent("ScreenshareRoomCreated", {{"roomId", "r1"}}, ""), 1, 0, 0},
        {"webrtc message",
         pushEvent("ScreenshareMessage", from, encoded({{"type", "webtrc"}, {"payload", offer}})),
         0, 1, 0},
        {"padded base64url", pushEvent("ScreenshareMessage", from, padded), 0, 1, 0},
        {"request-offer",
         pushEvent("ScreenshareMessage", from, encoded({{"type", "request-offer"}})), 0, 0, 1},
        {"type in other case", pushEvent("ScreenshareMessage", from, encoded({{"type", "WEBTRC"}})),
         0, 0, 0},
        {"kind in other case", pushEvent("screensharemessage", from, encoded({{"type", "webtrc"}})),
         0, 0, 0},
        {"data that is not base64 JSON", pushEvent("ScreenshareMessage", from, "%%%"), 0, 0, 0},
        {"no data", pushEvent("ScreenshareMessage", from, ""), 0, 0, 0},
        {"another kind", pushEvent("SyncComplete", from, ""), 0, 0, 0},
    };
    for (const Row &row : rows) {
        created.clear();
        direct.clear();
        offers.clear();
        broker->roomNotification(row.event);
        EXPECT_EQ(created.size(), row.created) << row.name;
        EXPECT_EQ(direct.size(), row.direct) << row.name;
        EXPECT_EQ(offers.size(), row.offers) << row.name;
        if (row.direct) {
            EXPECT_EQ(direct.at(0).at(0).toString(), "tablet-1") << row.name;
            EXPECT_EQ(direct.at(0).at(1).toJsonObject(), offer) << row.name;
        }
        if (row.created) {
            EXPECT_EQ(created.at(0).at(0).toString(), "r1") << row.name;
        }
    }
    // The created room's id is not taken: the join's reply names the room.
    EXPECT_TRUE(broker->roomId().isEmpty());
}

} // namespace
