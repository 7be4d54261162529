/*
 * Runs a real client against a real tablet-side WebRTC manager in one thread, with a recording
 * broker in place of the cloud. What the client sends through its broker goes straight into the
 * tablet, and the tablet's signalling comes back as a signal of the newest broker. SetUp leaves a
 * client with no session; openSession then plays the room, the user's answer and the tablet's
 * offer. Waiting has to run the event loop, since both ends live on this thread.
 */
#pragma once

// A session on this thread with a broker of the test's own, whose signalling goes straight to
// a tablet-side WebRTC manager on this machine: the session's whole road without the cloud.

#include "frame-writer.h"

#include "screenshare_client/client.h"

#include "fakes/fake-auth-provider.h"

#include <screenshare_core/broker.h>
#include <screenshare_core/userinfoprovider.h>
#include <screenshare_core/worker.h>
#include <user/userinfo.h>
#include <webrtc/webrtc.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace screensharetest {

// Most requests are only counted, recorded or ignored, so a test emits the cloud's answers itself,
// such as roomJoined or roomEnded.
class FakeBroker : public screenshare::Broker
{
public:
    bool initialize() override { return true; }
    // The answer comes inside the call, so a listener must be connected before it calls this.
    void connectToServer(const QString &) override { Q_EMIT connectedToServer(); }
    void leaveRoom() override { ++leaves; }
    void roomNotification(const QJsonObject &) override { }
    void lookForActiveRoom() override { ++looks; }
    void joinActiveRoom() override { ++joins; }
    void sendCreateRoom(const QString &) override { }
    void sendRequestOffer(const QString &roomId) override { offerRequests.push_back(roomId); }
    void checkRoom(const QString &roomId) override { roomChecks.push_back(roomId); }
    void sendDirect(const QString &, const QJsonObject &) override { }
    void sendWebrtc(const QString &, const QJsonObject &payload) override
    {
        // Without a tablet set, signalling is dropped, which lets a test accept a request and stay
        // in negotiation.
        if (tablet)
            tablet->onSignalingMessage(QStringLiteral("desktop"), payload);
    }
    bool isConnected() override { return true; }
    QString deviceId() override { return QStringLiteral("desktop"); }
    QString roomId() override { return m_roomId; }
    void clearRoomId() override { m_roomId.clear(); }
    void setRoomId(const QString &roomId) override { m_roomId = roomId; }

    // Not owned. freshTablet replaces the manager without touching this pointer, so openSession
    // sets it again before the next session.
    WebRtc::Manager *tablet = nullptr;
    std::vector<QString> offerRequests;
    std::vector<QString> roomChecks;
    int leaves = 0;
    int looks = 0;
    int joins = 0;
    QString m_roomId;
};

class FakeBrokerFactory : public screenshare::BrokerFactory
{
public:
    explicit FakeBrokerFactory(std::vector<FakeBroker *> &made) : m_made(made) { }
    std::unique_ptr<screenshare::Broker> create(const screenshare::UserInfoProvider *,
                                                const QString &) override
    {
        auto broker = std::make_unique<FakeBroker>();
        // The caller owns the broker and the list keeps a bare pointer, so an entry does not keep
        // its broker alive; use the last one.
        m_made.push_back(broker.get());
        return broker;
    }

private:
    std::vector<FakeBroker *> &m_made;
};

class ClientFixture : public ::testing::Test
{
protected:
    using State = screenshare::Client::ClientState;

    void SetUp() override
    {
        // The account is filled in before the client is made, so that a test finds the first
        // broker already there.
        pefm::libs::user::UserInfo::Data data;
        data.id = "user-1";
        userInfo.updateFromData(data);
        auto token = std::make_unique<httptest::FakeAuthProvider>();
        // Kept because the provider takes ownership on the next line; tests change the token's
        // result through it.
        authProvider = token.get();
        provider = std::make_unique<screenshare::UserInfoProvider>(&userInfo, std::move(token));
        client = std::make_unique<screenshare::Client>(provider.get(), "desktop",
                                                       std::make_unique<FakeBrokerFactory>(brokers),
                                                       WebRtc::makeDefaultManagerFactory());
        client->manager()->setLocalAddresses({QStringLiteral("127.0.0.1")});
        freshTablet();
    }

    // A new tablet, as after the last one went away.
    void freshTablet()
    {
        // A channel left from the previous tablet would make openSession return at once, before
        // the new one opened.
        tabletChannel = nullptr;
        tablet = WebRtc::makeDefaultManagerFactory()->create();
        tablet->setLocalAddresses({QStringLiteral("127.0.0.1")});
        // The client is the context object, so the connection ends with it. The broker is looked
        // up at each message, so one made later receives it too.
        QObject::connect(tablet.get(), &WebRtc::Manager::signalingData, client.get(),
                         [this](const QString &, const QJsonObject &json) {
                             if (!brokers.empty())
                                 Q_EMIT brokers.back()->directWebrtc("tablet", json);
                         });
        QObject::connect(tablet.get(), &WebRtc::Manager::channelOpened, client.get(),
                         [this](WebRtc::Channel *channel) { tabletChannel = channel; });
    }

    void TearDown() override
    {
        // The client goes first, while the tablet that its broker points to still exists.
        client.reset();
        tablet.reset();
    }

    FakeBroker &broker() { return *brokers.back(); }

    // The tablet's room is joined and the user accepts; the tablet offers its channel.
    bool openSession(const QString &label = QStringLiteral("screenshare"))
    {
        broker().tablet = tablet.get();
        Q_EMIT broker().roomJoined("room-1", QJsonObject {{"ice_servers", QJsonArray {}}});
        Q_EMIT client->connectionAccepted();
        tablet->sendOffer("desktop", label);
        // True once the tablet's end is open; the client may become Active a little later, so
        // tests follow with waitState.
        return QTest::qWaitFor([this] { return tabletChannel != nullptr; }, 20000);
    }

    bool waitState(State state)
    {
        return QTest::qWaitFor([&] { return client->state() == state; }, 20000);
    }

    // Order matters: the provider holds this object's address and the client's factory refers to
    // the broker list, so what is used is declared before its user.
    pefm::libs::user::UserInfo userInfo;
    httptest::FakeAuthProvider *authProvider = nullptr;
    std::unique_ptr<screenshare::UserInfoProvider> provider;
    std::vector<FakeBroker *> brokers;
    std::unique_ptr<WebRtc::Manager> tablet;
    std::unique_ptr<screenshare::Client> client;
    WebRtc::Channel *tabletChannel = nullptr;
};

} // namespace screensharetest
