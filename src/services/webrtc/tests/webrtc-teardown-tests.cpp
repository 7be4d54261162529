#include "webrtc-pair.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <vector>

namespace {

using webrtctest::ManagerPair;

// Screen shares end while their channels still carry a frame, with the other side gone and
// this one still sending, while they are negotiating and while their channels open, several
// at once on a busy machine: each ends without waiting on the gone side, and the stack's
// threads find nothing of an ended connection freed under them (run under the sanitizers).
TEST(WebRtcTeardown, manyPeersEndedTogetherLeaveNothingForTheStackToRunInto)
{
    constexpr int kPairs = 6;
    constexpr int kRounds = 30;
    // Stages of a pair's life at which it ends, in milliseconds after its offer; kOnOpen as
    // soon as the offering side's channel opens, when the answering side is making its own
    // from the channel's first message; kCarrying once its channels are open and carry a frame
    // each way.
    constexpr int kOnOpen = -1;
    constexpr int kCarrying = -2;
    const std::vector<int> stages {0, 15, 60, kOnOpen, kOnOpen, kCarrying, kCarrying};
    QByteArray frame(256 * 1024, '\0');
    for (qsizetype i = 0; i < frame.size(); ++i)
        frame[i] = char(i * 13);

    constexpr int kOpenBoundMs = 20000;
    int opening = 0;
    int stalled = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<ManagerPair>> pairs;
        // Each pair's answering and offering side's channel once open.
        std::vector<QPointer<WebRtc::Channel>> opened(2 * kPairs);
        std::vector<bool> open(2 * kPairs, false);
        for (int i = 0; i < kPairs; ++i) {
            auto pair = std::make_unique<ManagerPair>();
            for (int side = 0; side < 2; ++side) {
                auto *manager = side == 0 ? pair->answerer.get() : pair->offerer.get();
                const auto slot = std::size_t(2 * i + side);
                QObject::connect(manager, &WebRtc::Manager::channelOpened, &pair->context,
                                 [&opened, &open, slot](WebRtc::Channel *channel) {
                                     opened[slot] = channel;
                                     open[slot] = true;
                                 });
            }
            pair->offerer->sendOffer(QStringLiteral("desktop"), QStringLiteral("screenshare"));
            pairs.push_back(std::move(pair));
        }

        QElapsedTimer clock;
        clock.start();
        std::vector<bool> ended(kPairs, false);
        const auto endPair = [&](int i, bool answererFirst) {
            auto &pair = *pairs[std::size_t(i)];
            if (answererFirst) {
                pair.answerer.reset();
                pair.offerer.reset();
            } else {
                pair.offerer.reset();
                pair.answerer.reset();
            }
            ended[std::size_t(i)] = true;
        };
        const auto bothOpen
            = [&](int i) { return open[std::size_t(2 * i)] && open[std::size_t(2 * i + 1)]; };
        // The timed stages end as their time comes, the others once their channels are open.
        // Opening is not what this test is about: one that has not come within its bound
        // ends its pair there, counted.
        const bool settled = QTest::qWaitFor(
            [&] {
                bool waiting = false;
                for (int i = 0; i < kPairs; ++i) {
                    const int stage = stages[std::size_t((i + round) % int(stages.size()))];
                    if (ended[std::size_t(i)])
                        continue;
                    if (stage >= 0 && clock.elapsed() >= stage) {
                        endPair(i, (i + round) % 2 == 0);
                    } else if (stage == kOnOpen && open[std::size_t(2 * i + 1)]) {
                        endPair(i, true);
                    } else if (stage < 0 && clock.elapsed() >= kOpenBoundMs) {
                        ++stalled;
                        endPair(i, true);
                    } else if (stage != kCarrying || !bothOpen(i)) {
                        waiting = true;
                    }
                }
                return !waiting;
            },
            2 * kOpenBoundMs);
        ASSERT_TRUE(settled);
        for (int i = 0; i < kPairs; ++i)
            opening += stages[std::size_t((i + round) % int(stages.size()))] < 0 ? 1 : 0;

        // Every open pair sends a frame each way and ends with it in flight, all at once. In a
        // third of them the answering side goes first and the offering side goes on sending to
        // nobody, until the room for what the other side has not taken is full.
        for (int i = 0; i < kPairs; ++i) {
            if (ended[std::size_t(i)])
                continue;
            // A channel its peer closed meanwhile is gone: nothing to send on.
            for (int side = 0; side < 2; ++side) {
                if (const auto &channel = opened[std::size_t(2 * i + side)])
                    channel->write(frame);
            }
        }
        for (int i = 0; i < kPairs; ++i) {
            if (ended[std::size_t(i)])
                continue;
            if ((i + round) % 3 == 0) {
                pairs[std::size_t(i)]->answerer.reset();
                for (int n = 0; n < 8; ++n) {
                    if (const auto &channel = opened[std::size_t(2 * i + 1)])
                        channel->write(frame);
                }
            }
            // Half end from the answering side first, half from the offering side.
            endPair(i, (i + round) % 2 == 0);
        }
        pairs.clear();
        QCoreApplication::processEvents();
    }
    EXPECT_LE(stalled, opening / 10) << stalled << " of " << opening << " pairs never opened";
    EXPECT_TRUE(WebRtc::cleanup(std::chrono::seconds(60)));
}

} // namespace
