/*
 * Drives WebRtc::Manager through its signaling, mostly with two managers in one process that hand
 * each other their messages. One part opens real channels over loopback and moves bytes, or
 * destroys the managers midway. The other feeds hand-made messages to a single manager and reads
 * its peer count, stashed candidates and errors. Signals arrive through the event loop, so spies
 * are set up before the offer that triggers them.
 */
#include "webrtc-pair.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

using webrtctest::ManagerPair;

// Returns the first channel reported, or null on timeout. The spy is checked before waiting
// because wait() only notices a new emission: a channel that opened earlier would otherwise cost
// the whole timeout and be missed.
WebRtc::Channel *waitForChannel(QSignalSpy &opened, int timeoutMs = 20000)
{
    if (opened.isEmpty() && !opened.wait(timeoutMs))
        return nullptr;
    return opened.at(0).at(0).value<WebRtc::Channel *>();
}

TEST(WebRtcManager, anOfferedChannelOpensOnBothSidesAndCarriesBytes)
{
    ManagerPair pair;
    QSignalSpy answererOpened(pair.answerer.get(), &WebRtc::Manager::channelOpened);
    QSignalSpy offererOpened(pair.offerer.get(), &WebRtc::Manager::channelOpened);
    QList<QJsonObject> sent;
    for (auto *manager : {pair.offerer.get(), pair.answerer.get()}) {
        // With the pair's context as receiver, the lambda runs on this thread, so the list needs
        // no lock.
        QObject::connect(manager, &WebRtc::Manager::signalingData, &pair.context,
                         [&sent](const QString &, const QJsonObject &json) { sent.append(json); });
    }
    pair.offerer->sendOffer(QStringLiteral("desktop"), QStringLiteral("screenshare"));

    WebRtc::Channel *desktop = waitForChannel(answererOpened);
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->label(), QStringLiteral("screenshare"));
    WebRtc::Channel *tablet = waitForChannel(offererOpened);
    ASSERT_NE(tablet, nullptr);

    // What goes to the other side: descriptions with their SDP, candidates with their mid.
    QStringList types;
    for (const QJsonObject &json : std::as_const(sent)) {
        const QString type = json.value("type").toString();
        types.append(type);
        // QJsonObject returns its keys sorted, so the expected lists are alphabetical. Comparing
        // the whole list also catches a member too many.
        const QStringList keys = json.keys();
        if (type == u"candidate") {
            EXPECT_EQ(keys, (QStringList {"candidate", "mid", "type"}));
            EXPECT_TRUE(json.value("candidate").toString().startsWith("candidate:"));
        } else {
            EXPECT_EQ(keys, (QStringList {"description", "type"})) << type.toStdString();
            EXPECT_TRUE(json.value("description").toString().startsWith("v=0"));
        }
    }
    EXPECT_TRUE(types.contains("offer") && types.contains("answer") && types.contains("candidate"))
        << types.join(',').toStdString();

    QSignalSpy tabletData(tablet, &WebRtc::Channel::data);
    // The length is given because the text holds a zero byte: 10 letters plus 2 bytes make 12,
    // where a plain C string would end at 10.
    EXPECT_TRUE(desktop->write(QByteArray("Corvantine\x00\x02", 12)));
    ASSERT_TRUE(tabletData.wait(10000));
    EXPECT_EQ(tabletData.at(0).at(1).toByteArray(), QByteArray("Corvantine\x00\x02", 12));

    // Larger than one message: the receiver gets the pieces in order.
    QByteArray large(600 * 1024, '\0');
    // The factor is odd, so the pattern passes through all 256 byte values, zero included, before
    // it repeats.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    QSignalSpy desktopData(desktop, &WebRtc::Channel::data);
    EXPECT_TRUE(tablet->write(large));
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    // Pieces may come singly or several at a time, so each round takes what the spy holds and
    // clears it, lest a piece be added twice. The clock ends the loop if bytes go missing, and the
    // comparison below then fails.
    while (received.size() < large.size() && clock.elapsed() < 20000) {
        if (desktopData.isEmpty())
            desktopData.wait(1000);
        for (const auto &arguments : std::as_const(desktopData))
            received += arguments.at(1).toByteArray();
        desktopData.clear();
    }
    EXPECT_EQ(received, large);

    QSignalSpy gone(desktop, &WebRtc::Channel::disconnected);
    pair.answerer->disconnect(desktop);
    // Read without returning to the event loop: the signal has to come, and the peer has to go,
    // before disconnect returns.
    EXPECT_EQ(gone.size(), 1);
    EXPECT_EQ(pair.answerer->peerCount(), 0u);
}

// The manager goes while the library is still negotiating on its threads: its callbacks
// must find nothing to touch.
TEST(WebRtcManager, destroyedMidNegotiationLeavesNoLateCallback)
{
    // The delays let the teardown fall at different points of the negotiation. The answerer goes
    // first, and the offerer runs on for 20 ms with its messages dropped by the pair, which checks
    // for a null manager.
    for (int delayMs : {0, 5, 20, 60, 150}) {
        ManagerPair pair;
        pair.offerer->sendOffer(QStringLiteral("desktop"), QStringLiteral("screenshare"));
        QTest::qWait(delayMs);
        pair.answerer.reset();
        QTest::qWait(20);
        pair.offerer.reset();
        // Delivers what is still queued for the pair's context, which outlives both managers here.
        QCoreApplication::processEvents();
    }
}

TEST(WebRtcManager, signalingMessagesWithoutAUsableShapeAreDropped)
{
    WebRtc::Manager manager;
    QSignalSpy errors(&manager, &WebRtc::Manager::logicError);
    struct Row
    {
        const char *name;
        QString id;
        QJsonObject message;
    };
    const std::vector<Row> rows {
        {"empty id", {}, {{"type", "offer"}, {"description", "v=0"}}},
        {"type in other case", "tablet", {{"type", "Offer"}, {"description", "v=0"}}},
        {"unknown type", "tablet", {{"type", "hello"}}},
        {"answer without peer", "tablet", {{"type", "answer"}, {"description", "v=0\r\n"}}},
        {"empty answer", "tablet", {{"type", "answer"}}},
        {"empty candidate", "tablet", {{"type", "candidate"}}},
    };
    // One manager serves all rows, so a peer left behind by one row would also fail those after
    // it.
    for (const Row &row : rows) {
        manager.onSignalingMessage(row.id, row.message);
        EXPECT_EQ(manager.peerCount(), 0u) << row.name;
        EXPECT_TRUE(manager.prematureCandidates(row.id).isEmpty()) << row.name;
    }
    // Dropping is silent: none of the rows may raise logicError.
    EXPECT_EQ(errors.size(), 0);

    // An offer that is not SDP: the peer stays, the library's refusal comes out.
    manager.onSignalingMessage("tablet", {{"type", "offer"}, {"description", "not sdp"}});
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(manager.peerCount(), 1u);
}

TEST(WebRtcManager, prematureCandidatesAreKeptInArrivalOrderWithinBounds)
{
    WebRtc::Manager manager;
    const auto candidate = [](int n) {
        return QStringLiteral("candidate:%1 1 UDP 2015363327 127.0.0.1 %2 typ host")
            .arg(n)
            .arg(40000 + n);
    };
    // There is no peer for "tablet", so the candidates are stashed. Five more than the limit are
    // sent.
    for (int n = 0; n < int(WebRtc::Manager::kMaxPrematureCandidates) + 5; ++n)
        manager.onSignalingMessage("tablet", {{"type", "candidate"}, {"candidate", candidate(n)}});
    const QStringList stashed = manager.prematureCandidates("tablet");
    ASSERT_EQ(std::size_t(stashed.size()), WebRtc::Manager::kMaxPrematureCandidates);
    // The earliest are kept and the surplus is turned away: entry 0 is still candidate(0), with
    // port 40000, not candidate(5).
    for (int n = 0; n < stashed.size(); ++n)
        EXPECT_EQ(stashed.at(n), candidate(n));

    for (int client = 0; client < int(WebRtc::Manager::kMaxPrematureClients) + 3; ++client)
        manager.onSignalingMessage(QStringLiteral("client-%1").arg(client),
                                   {{"type", "candidate"}, {"candidate", candidate(client)}});
    int kept = 0;
    for (int client = 0; client < int(WebRtc::Manager::kMaxPrematureClients) + 3; ++client)
        kept += manager.prematureCandidates(QStringLiteral("client-%1").arg(client)).size();
    // The added 1 is "tablet", which still holds a place from above. That leaves room for one
    // client fewer than the limit, each with a single candidate.
    EXPECT_EQ(std::size_t(kept) + 1, WebRtc::Manager::kMaxPrematureClients);
}

TEST(WebRtcManager, candidatesBeforeTheOfferAreAppliedWithIt)
{
    ManagerPair pair;
    // Everything the offerer sends is held back until its description has gone first,
    // the candidates in reverse so that they arrive before the offer.
    QObject::disconnect(pair.offerer.get(), &WebRtc::Manager::signalingData, &pair.context,
                        nullptr);
    QList<QJsonObject> held;
    QObject::connect(pair.offerer.get(), &WebRtc::Manager::signalingData, &pair.context,
                     [&](const QString &, const QJsonObject &json) { held.append(json); });
    QSignalSpy opened(pair.answerer.get(), &WebRtc::Manager::channelOpened);
    pair.offerer->sendOffer("desktop", "screenshare");
    // Waits for the offer and at least one candidate, in whichever order they come.
    const bool sent = QTest::qWaitFor(
        [&] {
            return std::count_if(
                       held.begin(), held.end(),
                       [](const QJsonObject &json) { return json.value("type") == "candidate"; })
                > 0
                && std::any_of(held.begin(), held.end(), [](const QJsonObject &json) {
                       return json.value("type") == "offer";
                   });
        },
        10000);
    ASSERT_TRUE(sent);
    // Gives further candidates time to arrive, so that they are held too.
    QTest::qWait(200);
    QJsonObject offer;
    int candidates = 0;
    for (const QJsonObject &json : std::as_const(held)) {
        if (json.value("type") == "offer") {
            offer = json;
        } else {
            // The answerer has no peer for "tablet" yet, so these go to its stash.
            pair.answerer->onSignalingMessage("tablet", json);
            ++candidates;
        }
    }
    ASSERT_GT(candidates, 0);
    // Holds only while the offerer gathers no more candidates than the stash takes.
    EXPECT_EQ(pair.answerer->prematureCandidates("tablet").size(), candidates);
    pair.answerer->onSignalingMessage("tablet", offer);
    // The offer creates the peer and uses up the stash within the same call.
    EXPECT_TRUE(pair.answerer->prematureCandidates("tablet").isEmpty());
    // Later candidates go straight to the answerer. The answer needs no such link, as the pair's
    // connection in that direction was left in place.
    QObject::connect(pair.offerer.get(), &WebRtc::Manager::signalingData, &pair.context,
                     [&](const QString &, const QJsonObject &json) {
                         pair.answerer->onSignalingMessage("tablet", json);
                     });
    EXPECT_NE(waitForChannel(opened), nullptr);
}

} // namespace
