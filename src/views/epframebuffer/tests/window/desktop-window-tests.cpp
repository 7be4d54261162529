// What the desktop framebuffer window shows: its image follows the window, swaps reach the
// screen, one-bit areas are dithered and the damage overlay fades.

#include "epframebuffer/epframebufferdesktop.h"
#include "testsupport/child-process.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <set>

namespace {

// A frameless raster window at the screen's origin whose visible pixels can be read back. Without
// a frame, the window keeps the requested size and its content starts at its corner.
struct ShownWindow
{
    explicit ShownWindow(QSize size)
    {
        window.setSurfaceType(QSurface::RasterSurface);
        window.setFlag(Qt::FramelessWindowHint);
        window.setGeometry(QRect(QPoint(0, 0), size));
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // Reads from the screen and not from the framebuffer, so it tells what really got painted. The
    // fixed format makes results comparable with qRgb() values.
    QImage shown() const
    {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QWindow window;
};

// Draws into the back buffer only; the window does not show it until a swap. The painter ends with
// the function, so it is no longer active on the image when the swap runs.
void paintBack(EPFramebuffer &framebuffer, const QRect &rect, const QColor &colour)
{
    QPainter painter(framebuffer.backbuffer());
    painter.fillRect(rect, colour);
}

TEST(EPFramebufferDesktopWindow, ImageFollowsTheWindowAndNeverShrinks)
{
    QWindow window;
    window.resize(800, 600);
    EPFramebufferDesktop framebuffer(EPFramebufferDesktop::Settings {});
    // No image exists until a window is attached.
    EXPECT_TRUE(framebuffer.backbuffer()->isNull());
    framebuffer.showForWindow(&window);
    const qreal ratio = window.devicePixelRatio();
    // The image is sized in device pixels, so the expected sizes are scaled to hold on screens of
    // any pixel ratio.
    const auto scaled = [&](int w, int h) { return QSize(qRound(w * ratio), qRound(h * ratio)); };
    EXPECT_EQ(framebuffer.backbuffer()->size(), scaled(800, 600));
    EXPECT_EQ(framebuffer.backbuffer()->pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_TRUE(framebuffer.screenModeMap().isOnly(Content));
    window.resize(700, 500);
    EXPECT_EQ(framebuffer.backbuffer()->size(), scaled(800, 600));
    paintBack(framebuffer, QRect(0, 0, 10, 10), Qt::black);
    // Width and height grow independently: 900 is more than 800 and is taken over, while 500 is
    // less than the 600 already there, which stays.
    window.resize(900, 500);
    EXPECT_EQ(framebuffer.backbuffer()->size(), scaled(900, 600));
    // Growing starts with a fresh white image. The black square painted before is lost, and the
    // mode map covers the new size with Content alone.
    EXPECT_EQ(framebuffer.backbuffer()->pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(framebuffer.screenModeMap().region(Content),
              QRegion(QRect(QPoint(0, 0), scaled(900, 600))));
    framebuffer.hideForWindow(&window);
    // After hideForWindow() the framebuffer no longer follows the window, so even a larger size
    // changes nothing.
    window.resize(1000, 700);
    EXPECT_EQ(framebuffer.backbuffer()->size(), scaled(900, 600));
}

// Run by the next test with QT_SCALE_FACTOR=2.
TEST(EPFramebufferDesktopChild, DISABLED_ImageHasTheWindowsPixelRatio)
{
    // Qt reads the scale factor when the application starts, so it cannot be switched inside a
    // running test. This stops the test when it is run without the variable.
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    for (bool ignoreRatio : {false, true}) {
        QWindow window;
        window.resize(800, 600);
        EPFramebufferDesktop::Settings settings;
        // The setting changes only the ratio stored on the image, not its number of pixels: 800 x
        // 600 at ratio 2 gives 1600 x 1200 either way.
        settings.ignoreDevicePixelRatio = ignoreRatio;
        EPFramebufferDesktop framebuffer(settings);
        framebuffer.showForWindow(&window);
        EXPECT_EQ(framebuffer.backbuffer()->size(), QSize(1600, 1200)) << ignoreRatio;
        EXPECT_EQ(framebuffer.backbuffer()->devicePixelRatio(), ignoreRatio ? 1.0 : 2.0);
        window.resize(700, 500);
        EXPECT_EQ(framebuffer.backbuffer()->size(), QSize(1600, 1200)) << ignoreRatio;
        window.resize(900, 500);
        // 900 x 2 = 1800 is wider than before, while 500 x 2 = 1000 stays below the 1200 already
        // reached.
        EXPECT_EQ(framebuffer.backbuffer()->size(), QSize(1800, 1200)) << ignoreRatio;
        EXPECT_TRUE(framebuffer.screenModeMap().isOnly(Content));
    }
}

TEST(EPFramebufferDesktopWindow, ImageAtPixelRatioTwo)
{
    QTemporaryDir scratch;
    auto child = qztest::startChildTest(
        QStringLiteral("EPFramebufferDesktopChild.DISABLED_ImageHasTheWindowsPixelRatio"),
        scratch.path(), {{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}});
    ASSERT_TRUE(child->waitForFinished(60000));
    const QByteArray output = child->readAllStandardOutput();
    EXPECT_EQ(child->exitCode(), 0) << output.toStdString();
    // An exit code of zero is not enough: GoogleTest also returns it when the filter matches no
    // test, for instance after the child test is renamed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(EPFramebufferDesktopWindow, MonoAreasAreDitheredUnlessSwitchedOff)
{
    for (bool ditherOff : {false, true}) {
        ShownWindow shown(QSize(120, 80));
        EPFramebufferDesktop::Settings settings;
        settings.disableMonoDither = ditherOff;
        EPFramebufferDesktop framebuffer(settings);
        framebuffer.showForWindow(&shown.window);
        ASSERT_TRUE(shown.show());
        paintBack(framebuffer, QRect(0, 0, 120, 80), QColor(128, 128, 128));
        EPScreenModeMap map(QSize(120, 80));
        // The left half becomes Mono and the right half stays Content, so one picture shows the
        // same grey treated both ways.
        map.setModeForRect(QRect(0, 0, 60, 80), Mono);
        {
            std::lock_guard lock(framebuffer.mutex);
            framebuffer.swapBuffers(QRegion(0, 0, 120, 80), map, {});
        }
        // Lets the event loop run, so that the window gets to paint the swapped image before it is
        // grabbed.
        QTest::qWait(50);
        const QImage picture = shown.shown();
        std::set<QRgb> monoColours;
        // Stays 10 pixels away from the window's edges and from the border between the halves at x
        // 60.
        for (int y = 10; y < 70; ++y) {
            for (int x = 10; x < 50; ++x)
                monoColours.insert(picture.pixel(x, y));
        }
        if (ditherOff) {
            EXPECT_EQ(monoColours, std::set<QRgb>({qRgb(128, 128, 128)}));
        } else {
            // The sets are compared as a whole: both colours must occur and no grey may be left
            // between them.
            EXPECT_EQ(monoColours, std::set<QRgb>({qRgb(0, 0, 0), qRgb(255, 255, 255)}))
                << "a grey area in Mono is shown as a black-and-white pattern";
        }
        EXPECT_EQ(picture.pixel(90, 40), qRgb(128, 128, 128)) << "outside the Mono area";
    }
}

TEST(EPFramebufferDesktopWindow, SwapAfterHideShowsNothing)
{
    ShownWindow shown(QSize(60, 40));
    EPFramebufferDesktop framebuffer(EPFramebufferDesktop::Settings {});
    framebuffer.showForWindow(&shown.window);
    ASSERT_TRUE(shown.show());
    {
        std::lock_guard lock(framebuffer.mutex);
        framebuffer.swapBuffers(QRect(0, 0, 60, 40), Content, {});
    }
    QTest::qWait(50);
    EXPECT_EQ(shown.shown().pixel(30, 20), qRgb(255, 255, 255));
    framebuffer.hideForWindow(&shown.window);
    // Painted black only after the window was hidden from the framebuffer. If the swap still
    // reached the window, the pixel would turn from white to black.
    paintBack(framebuffer, QRect(0, 0, 60, 40), Qt::black);
    {
        std::lock_guard lock(framebuffer.mutex);
        framebuffer.swapBuffers(QRect(0, 0, 60, 40), Content, {});
    }
    QTest::qWait(50);
    EXPECT_EQ(shown.shown().pixel(30, 20), qRgb(255, 255, 255));
}

TEST(EPFramebufferDesktopWindow, DamageOverlayShowsSwapsInBlueAndFades)
{
    ShownWindow shown(QSize(100, 60));
    EPFramebufferDesktop::Settings settings;
    settings.damageOverlay = true;
    EPFramebufferDesktop framebuffer(settings);
    framebuffer.showForWindow(&shown.window);
    ASSERT_TRUE(shown.show());
    const auto swap = [&](const QRect &rect) {
        std::lock_guard lock(framebuffer.mutex);
        framebuffer.swapBuffers(rect, Content, {});
    };
    swap(QRect(0, 0, 100, 60));
    QTest::qWait(30);
    const QRgb fresh = shown.shown().pixel(50, 30);
    EXPECT_EQ(qBlue(fresh), 255);
    // Blue at half opacity over white leaves red at 255 / 2, about 127, and blue at 255. Red
    // therefore tells how strong the overlay is, while blue reads 255 at any strength.
    EXPECT_NEAR(qRed(fresh), 127, 3) << "blue at half opacity over white";
    QTest::qWait(350);
    // A tiny swap in the corner leaves the sampled pixel out of the new damage. Swapping the whole
    // area again would put fresh blue there and hide the fading.
    swap(QRect(0, 0, 1, 1));
    QTest::qWait(30);
    const QRgb faded = shown.shown().pixel(50, 30);
    EXPECT_EQ(qBlue(faded), 255);
    // Red climbs back towards 255 as the overlay goes. The two limits demand that it has weakened
    // noticeably but has not vanished yet.
    EXPECT_GT(qRed(faded), 140) << "the overlay faded";
    EXPECT_LT(qRed(faded), 230);
}

} // namespace
