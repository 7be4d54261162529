#include "first-window.h"

#include <QStandardPaths>

#include <testsupport/helper-process.h>

#include <poll.h>

#include <cstdint>
#include <cstring>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace startupbench {

namespace {

// Smaller windows a toolkit maps are its helpers (a leader window, a drag icon), not what
// a person looks at.
constexpr int kSmallestWindow = 100;

// The watched window may go away between an event and a request about it; such a request's
// error means only that.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

FirstWindowWatch::~FirstWindowWatch()
{
    if (m_connection)
        XCloseDisplay(m_connection);
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
}

bool FirstWindowWatch::start(QString &error)
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty()) {
        error = QStringLiteral("Xvfb is missing");
        return false;
    }
    // -displayfd 1: the server picks a free display and prints its number once it takes
    // connections. -br: a black root, so that a window not drawn yet shows one colour.
    // Left running by a benchmark killed midway, the server would hold its display for good.
    qztest::tieToTest(m_server);
    m_server.start(server,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-br")});
    while (!m_server.canReadLine()) {
        if (!m_server.waitForReadyRead(20000)) {
            error = QStringLiteral("Xvfb did not start");
            return false;
        }
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine()).trimmed();
    m_connection = XOpenDisplay(m_display.toLatin1().constData());
    if (!m_connection) {
        error = QStringLiteral("no connection to Xvfb");
        return false;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(m_connection, DefaultRootWindow(m_connection), SubstructureNotifyMask);
    XSync(m_connection, False);
    return true;
}

bool FirstWindowWatch::waitForDrawnWindow(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    Window window = 0;
    int width = 0;
    int height = 0;
    while (Clock::now() < deadline) {
        while (XPending(m_connection) > 0) {
            XEvent event;
            XNextEvent(m_connection, &event);
            if (event.type == MapNotify && window == 0 && !event.xmap.override_redirect) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(m_connection, event.xmap.window, &attributes) != 0
                    && attributes.width >= kSmallestWindow
                    && attributes.height >= kSmallestWindow) {
                    window = event.xmap.window;
                    width = attributes.width;
                    height = attributes.height;
                }
            } else if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                window = 0;
            }
        }
        if (window != 0 && drawn(window, width, height))
            return true;
        // Until the window is there only its events matter; then its pixels are looked at
        // every few milliseconds, a small part of a start of hundreds.
        pollfd connection {ConnectionNumber(m_connection), POLLIN, 0};
        poll(&connection, 1, window != 0 ? 2 : 20);
    }
    return false;
}

// Drawn: the window holds more than one colour. Before its program draws, a window shows
// the black root beneath it or its own background, one colour either way; a toolkit draws a
// whole frame at once, menus and buttons included.
bool FirstWindowWatch::drawn(unsigned long window, int width, int height)
{
    XImage *image = XGetImage(m_connection, window, 0, 0, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool colours = false;
    if (image->bits_per_pixel == 32) {
        std::uint32_t first = 0;
        std::memcpy(&first, image->data, sizeof first);
        for (int y = 0; y < height && !colours; ++y) {
            const char *row = image->data + std::ptrdiff_t(y) * image->bytes_per_line;
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, row + std::ptrdiff_t(x) * 4, sizeof pixel);
                // The byte beyond the 24 bits of colour holds nothing.
                if (((pixel ^ first) & 0xffffffu) != 0) {
                    colours = true;
                    break;
                }
            }
        }
    } else {
        const unsigned long first = XGetPixel(image, 0, 0);
        for (int y = 0; y < height && !colours; ++y) {
            for (int x = 0; x < width && !colours; ++x)
                colours = XGetPixel(image, x, y) != first;
        }
    }
    XDestroyImage(image);
    return colours;
}

} // namespace startupbench
