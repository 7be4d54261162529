// The tablet changes its screen and sends the change; the desktop parses it into its frame
// buffer and repaints the picture scaled to a 702 x 936 view, as the screen-share item does.
// Measured per frame: the delay from the change to the finished repaint (the iteration's
// wall time, so frames per second are its inverse) and the processor time the desktop's
// thread spent parsing and painting.

#include "frame-writer.h"

#include <screenshare_core/rfb-clientprotocol.h>
#include <webrtc/webrtc.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QIODevice>
#include <QLoggingCategory>
#include <QPainter>

#include <ctime>
#include <memory>

namespace {

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// One channel between a tablet and a desktop manager, both on this thread.
struct Link
{
    Link()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qz.*.info=false\nqz.*.warning=false"));
        tablet->setLocalAddresses({QStringLiteral("127.0.0.1")});
        desktop->setLocalAddresses({QStringLiteral("127.0.0.1")});
        QObject::connect(tablet.get(), &WebRtc::Manager::signalingData, &context,
                         [this](const QString &, const QJsonObject &json) {
                             desktop->onSignalingMessage(QStringLiteral("tablet"), json);
                         });
        QObject::connect(desktop.get(), &WebRtc::Manager::signalingData, &context,
                         [this](const QString &, const QJsonObject &json) {
                             tablet->onSignalingMessage(QStringLiteral("desktop"), json);
                         });
        QObject::connect(tablet.get(), &WebRtc::Manager::channelOpened, &context,
                         [this](WebRtc::Channel *channel) { tabletChannel = channel; });
        QObject::connect(desktop.get(), &WebRtc::Manager::channelOpened, &context,
                         [this](WebRtc::Channel *channel) {
                             desktopChannel = channel;
                             QObject::connect(channel, &WebRtc::Channel::data, &context,
                                              [this](WebRtc::Channel *, const QByteArray &bytes) {
                                                  receive(bytes);
                                              });
                         });
        // As the session's item does: a repaint after each update, not after other messages.
        QObject::connect(&connection, &Rfb::ServerConnectionData::framebufferUpdated, &context,
                         [this] { updated = true; });
        tablet->sendOffer(QStringLiteral("desktop"), QStringLiteral("screenshare"));
        QElapsedTimer clock;
        clock.start();
        while ((!tabletChannel || !desktopChannel) && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }

    // The session's receive path: parse whole messages, repaint after each update.
    void receive(const QByteArray &bytes)
    {
        const double start = threadCpuSeconds();
        buffer.append(bytes);
        for (;;) {
            QDataStream in(buffer);
            QByteArray reply;
            QDataStream out(&reply, QIODevice::WriteOnly);
            const auto result = Rfb::parseMessage(connection, buffer, in, out, framebuffer);
            if (result != Rfb::ParseResult::Handled)
                break;
            buffer.remove(0, in.device()->pos());
            if (updated) {
                updated = false;
                QPainter painter(&view);
                const QImage scaled = framebuffer.scaled(
                    view.width(), view.height(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                painter.drawImage(QRectF(0, 0, view.width(), view.height()), scaled);
                ++repaints;
            }
        }
        clientCpu += threadCpuSeconds() - start;
    }

    QObject context;
    std::unique_ptr<WebRtc::Manager> tablet = WebRtc::makeDefaultManagerFactory()->create();
    std::unique_ptr<WebRtc::Manager> desktop = WebRtc::makeDefaultManagerFactory()->create();
    WebRtc::Channel *tabletChannel = nullptr;
    WebRtc::Channel *desktopChannel = nullptr;
    Rfb::ServerConnectionData connection;
    QImage framebuffer;
    QByteArray buffer;
    QImage view {702, 936, QImage::Format_RGB32};
    bool updated = false;
    int repaints = 0;
    double clientCpu = 0;
};

void BM_ScreenShareUpdate(benchmark::State &state)
{
    const int width = 1404;
    const int height = 1872;
    const bool fullScreen = state.range(0) == 1;
    Link link;
    if (!link.tabletChannel || !link.desktopChannel) {
        state.SkipWithError("the channel did not open");
        return;
    }
    QImage screen = tablet::defaultPictureForTests(width, height);
    link.tabletChannel->write(tablet::handshakeMessage(2, width, height));
    // The whole screen first, as at the start of a session.
    link.tabletChannel->write(tablet::updateMessage(screen, {screen.rect()}));
    while (link.repaints == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    link.clientCpu = 0;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // A pen stroke's worth of change, or the whole page turned.
        const QRect changed
            = fullScreen ? screen.rect() : QRect(100 + (frame % 50) * 10, 300, 64, 32);
        QPainter(&screen).fillRect(changed, QColor::fromHsv(frame % 360, 200, 200));
        const int before = link.repaints;
        link.tabletChannel->write(tablet::updateMessage(screen, {changed}));
        while (link.repaints == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // The result, checked once: what the desktop holds is what the tablet shows.
    if (link.framebuffer != screen.convertToFormat(QImage::Format_RGB16))
        state.SkipWithError("the desktop's picture differs from the tablet's");
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["client_cpu_ms_per_frame"] = benchmark::Counter(
        link.clientCpu * 1000.0 / double(std::max<int64_t>(1, state.iterations())));
}

BENCHMARK(BM_ScreenShareUpdate)
    ->ArgName("full_screen")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
