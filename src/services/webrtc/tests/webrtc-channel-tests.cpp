/*
 * Checks how WebRtc::Channel splits and reports writes, and what it signals when destroyed,
 * against a fake data channel instead of a network. Each row sets the fake's state, writes once
 * through a Channel, then compares the result and the piece sizes that the fake accepted.
 */
#include "rtc/rtc.h"
#include "webrtc/channel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <limits>
#include <stdexcept>

namespace {

// A data channel of our own that records what it is given and fails on demand.
class RecordingChannel : public rtc::DataChannel
{
public:
    std::string label() const override { return "screenshare"; }
    bool isOpen() const override { return !closed; }
    bool isClosed() const override { return closed; }
    std::size_t maxMessageSize() const override { return maxSize; }
    bool send(const std::byte *, std::size_t size) override
    {
        // The number of pieces accepted so far is the index of this one: throwAt 1 lets the first
        // piece through and fails the second. At -1 it never matches.
        if (int(sent.size()) == throwAt)
            throw std::runtime_error("transport gone");
        if (int(sent.size()) == refuseAt)
            return false;
        // Reached only by accepted pieces, so a thrown or refused one leaves no entry.
        sent.push_back(size);
        return true;
    }
    void onOpen(std::function<void()>) override { }
    void onClosed(std::function<void()>) override { }
    void onMessage(std::function<void(rtc::binary)>, std::function<void(std::string)>) override { }
    void resetCallbacks() override { }

    bool closed = false;
    std::size_t maxSize = 0;
    int throwAt = -1;
    int refuseAt = -1;
    std::vector<std::size_t> sent;
};

TEST(WebRtcChannel, writesInPiecesOfTheLargestMessage)
{
    // More than a signed 32-bit integer holds, so a limit narrowed to int on the way would turn
    // negative.
    constexpr std::size_t big = std::size_t(std::numeric_limits<std::int32_t>::max()) + 10;
    struct Row
    {
        const char *name;
        std::size_t maxSize;
        qsizetype bytes;
        bool closed;
        int throwAt;
        int refuseAt;
        bool result;
        std::vector<std::size_t> sent;
    };
    // A limit of 0 means pieces of 16384 bytes: 40000 splits into 16384, 16384 and 7232. An empty
    // write succeeds even on a closed channel, and a failed piece ends the write with false and
    // nothing sent after it.
    const std::vector<Row> rows {
        {"empty on an open channel", 100, 0, false, -1, -1, true, {}},
        {"empty on a closed channel", 100, 0, true, -1, -1, true, {}},
        {"closed channel", 100, 10, true, -1, -1, false, {}},
        {"exactly one message", 100, 100, false, -1, -1, true, {100}},
        {"one byte more", 100, 101, false, -1, -1, true, {100, 1}},
        {"no size named", 0, 40000, false, -1, -1, true, {16384, 16384, 7232}},
        {"size beyond 32 bits", big, 5000, false, -1, -1, true, {5000}},
        {"throws after the first piece", 10, 30, false, 1, -1, false, {10}},
        {"refused second piece", 10, 30, false, -1, 1, false, {10}},
    };
    for (const Row &row : rows) {
        auto data = std::make_shared<RecordingChannel>();
        data->maxSize = row.maxSize;
        data->closed = row.closed;
        data->throwAt = row.throwAt;
        data->refuseAt = row.refuseAt;
        // The peer reference is empty, so write has to work without a peer.
        WebRtc::Channel channel({}, "screenshare", data);
        EXPECT_EQ(channel.write(QByteArray(row.bytes, 'x')), row.result) << row.name;
        EXPECT_EQ(data->sent, row.sent) << row.name;
    }
}

TEST(WebRtcChannel, destructionReportsTheChannelOnce)
{
    auto channel = std::make_shared<WebRtc::Channel>(std::weak_ptr<WebRtc::Peer>(), "screenshare",
                                                     std::make_shared<RecordingChannel>());
    // Kept for comparison only, as channel is null once reset.
    WebRtc::Channel *address = channel.get();
    int count = 0;
    QObject::connect(address, &WebRtc::Channel::disconnected, [&](WebRtc::Channel *self) {
        ++count;
        EXPECT_EQ(self, address);
    });
    channel.reset();
    EXPECT_EQ(count, 1);
}

} // namespace
