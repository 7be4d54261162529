/*
 * Shows the framebuffer in an ordinary window in place of a panel. showForWindow ties a backing
 * store to the window and sizes the image; each swap then draws the whole image into the window,
 * so the damaged region steers only the overlays. Environment variables choose the capabilities
 * and the debugging aids: fading blue damage, tinted screen modes, and Mono and Animation areas
 * left undithered. Without a window a swap draws nothing.
 */
#include "epframebuffer/epframebufferdesktop.h"

#include <QPainter>
#include <QScreen>
#include <QStringList>

#include <cmath>

namespace {

bool desktopVariableSet(const char *name)
{
    // Any non-empty value counts, so a variable set to 0 is on too.
    return !qEnvironmentVariableIsEmpty(name);
}

constexpr int kDesktopWidth = 1404;
constexpr int kDesktopHeight = 1872;

} // namespace

const EPFramebufferDesktop::Settings &EPFramebufferDesktop::Settings::fromEnvironment()
{
    // Read on the first call and kept; later changes to the environment have no effect.
    static const Settings settings = [] {
        Settings read;
        if (desktopVariableSet("EPFRAMEBUFFER_CAPABILITIES"))
            read.capabilities = qEnvironmentVariable("EPFRAMEBUFFER_CAPABILITIES");
        read.damageOverlay = desktopVariableSet("EPFRAMEBUFFER_DAMAGE_OVERLAY");
        read.screenModeMapOverlay = desktopVariableSet("EPFRAMEBUFFER_SCREENMODEMAP_OVERLAY");
        read.disableMonoDither = desktopVariableSet("EPFRAMEBUFFER_DISABLE_MONO_DITHER");
        read.ignoreDevicePixelRatio = desktopVariableSet("EPFRAMEBUFFER_IGNORE_DEVICE_PIXEL_RATIO");
        return read;
    }();
    return settings;
}

EPFramebuffer::Capabilities EPFramebufferDesktop::parseCapabilities(const QString &words)
{
    Capabilities found;
    // Words must match exactly and are not trimmed: "color,fgs" gives both capabilities, "color,
    // fgs" only Color. Unknown words are ignored.
    const QStringList parts = words.split(QLatin1Char(','));
    if (parts.contains(QStringLiteral("color")))
        found |= Capability::Color;
    if (parts.contains(QStringLiteral("fgs")))
        found |= Capability::FastGrayscale;
    return found;
}

EPFramebufferDesktop::EPFramebufferDesktop() : EPFramebufferDesktop(Settings::fromEnvironment()) { }

EPFramebufferDesktop::EPFramebufferDesktop(const Settings &settings) : m_settings(settings)
{
    setBuffers({QImage(), QImage(), nullptr});
    connect(&m_fadeTimer, &QTimer::timeout, this, &EPFramebufferDesktop::fadeDamageOverlay);
    if (m_settings.damageOverlay) {
        // Ten fades a second; without the overlay the timer is not started.
        m_fadeTimer.setInterval(100);
        m_fadeTimer.start();
    }
}

EPFramebufferDesktop::~EPFramebufferDesktop() = default;

EPFramebuffer::Capabilities EPFramebufferDesktop::capabilities() const
{
    return parseCapabilities(m_settings.capabilities);
}

void EPFramebufferDesktop::showForWindow(QWindow *window)
{
    m_window = window;
    m_backingStore = std::make_unique<QBackingStore>(window);
    // The signals connected below report only later changes, so the first sizing is done here.
    updateFramebuffer();
    connect(window, &QWindow::screenChanged, this, &EPFramebufferDesktop::updateFramebuffer);
    connect(window, &QWindow::widthChanged, this, &EPFramebufferDesktop::updateFramebuffer);
    connect(window, &QWindow::heightChanged, this, &EPFramebufferDesktop::updateFramebuffer);
    // A window destroyed while shown is never hidden: its backing store must not outlive the
    // display connection, which goes before this process-wide object.
    connect(window, &QObject::destroyed, this, [this, window] {
        if (m_window == window || !m_window)
            m_backingStore.reset();
    });
}

void EPFramebufferDesktop::hideForWindow(QWindow *window)
{
    m_window = nullptr;
    m_backingStore.reset();
    if (window)
        disconnect(window, nullptr, this, nullptr);
}

void EPFramebufferDesktop::updateFramebuffer()
{
    // Without a window the default size applies; with one it is the window's size in device
    // pixels.
    QSize target(kDesktopWidth, kDesktopHeight);
    const qreal ratio = m_window ? m_window->devicePixelRatio() : 1.0;
    if (m_window) {
        target = QSize(int(std::lround(m_window->width() * ratio)),
                       int(std::lround(m_window->height() * ratio)));
    }
    const QImage *current = framebuffer();
    if (current->width() >= target.width() && current->height() >= target.height())
        return;
    // The image grows but never shrinks, each side on its own: 1404 by 1872 with a window of 1000
    // by 2000 at ratio 1 becomes 1404 by 2000. The new image starts white with a fresh map; the
    // old picture is not copied.
    const QSize size(std::max(current->width(), target.width()),
                     std::max(current->height(), target.height()));
    QImage image(size, QImage::Format_RGB32);
    if (!m_settings.ignoreDevicePixelRatio)
        image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    setBuffers({std::move(image), QImage(), nullptr});
    setScreenModeMap(EPScreenModeMap(size));
}

void EPFramebufferDesktop::fadeDamageOverlay()
{
    if (m_damageOverlay.isNull())
        return;
    QPainter painter(&m_damageOverlay);
    // DestinationIn at 0.9 opacity scales down what the overlay holds: after two ticks about 81%
    // is left. The window shows the fading only at the next swap.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.setOpacity(0.9);
    painter.fillRect(m_damageOverlay.rect(), Qt::white);
}

void EPFramebufferDesktop::swapBuffers_impl(const QRegion &region, const EPScreenModeMap &map,
                                            UpdateFlags flags)
{
    Q_UNUSED(flags)
    if (!m_window || !m_backingStore)
        return;
    const QRect windowRect(QPoint(0, 0), m_window->size());
    QRegion damaged = region;
    // A resized backing store has to be filled anew, so the whole window counts as damaged.
    if (m_backingStore->size() != m_window->size()) {
        m_backingStore->resize(m_window->size());
        damaged = QRegion(windowRect);
    }

    if (m_settings.damageOverlay) {
        if (m_damageOverlay.size() != m_window->size()) {
            m_damageOverlay = QImage(m_window->size(), QImage::Format_ARGB32_Premultiplied);
            m_damageOverlay.fill(Qt::transparent);
        }
        QPainter overlay(&m_damageOverlay);
        for (const QRect &rect : damaged)
            overlay.fillRect(rect, Qt::blue);
    }

    m_backingStore->beginPaint(QRegion(windowRect));
    {
        QPainter painter(m_backingStore->paintDevice());
        const QImage &image = *framebuffer();
        painter.drawImage(QPoint(0, 0), image);

        if (!m_settings.disableMonoDither) {
            const qreal ratio = image.devicePixelRatio();
            for (const QRect &rect : map.region(Mono) | map.region(Animation)) {
                // The map's rectangles are scaled by the image's ratio to find its pixels: at
                // ratio 2, (10, 20, 100, 50) is copied from (20, 40, 200, 100). Giving the copy
                // the same ratio makes it draw at 100 by 50 again. The conversion to Format_Mono
                // dithers grays into black and white dots.
                const QRect source(int(rect.x() * ratio), int(rect.y() * ratio),
                                   int(rect.width() * ratio), int(rect.height() * ratio));
                QImage mono = image.copy(source).convertToFormat(QImage::Format_Mono);
                mono.setDevicePixelRatio(ratio);
                painter.drawImage(rect.topLeft(), mono);
            }
        }

        if (m_settings.damageOverlay) {
            painter.setOpacity(0.5);
            painter.setPen(QPen());
            painter.drawImage(windowRect, m_damageOverlay);
            painter.setOpacity(1.0);
        }

        if (m_settings.screenModeMapOverlay) {
            static constexpr std::pair<EPScreenMode, Qt::GlobalColor> tints[] = {
                {Pen, Qt::blue},      {Mono, Qt::black},    {UI, Qt::magenta},
                {Content, Qt::green}, {Animation, Qt::red},
            };
            // Sleep and Overlay areas get no tint.
            for (const auto &[mode, colour] : tints) {
                painter.setOpacity(0.4);
                painter.setPen(
                    QPen(QBrush(colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                for (const QRect &rect : map.region(mode) & damaged) {
                    // An outline drawn with a one-pixel pen reaches one pixel past the given width
                    // and height; the -1 keeps it inside the area.
                    painter.drawRect(rect.adjusted(0, 0, -1, -1));
                    painter.fillRect(rect, colour);
                }
                painter.setOpacity(1.0);
            }
        }
    }
    // The block above ends the painter's life first: a QPainter must be finished with the paint
    // device before endPaint.
    m_backingStore->endPaint();
    m_backingStore->flush(QRegion(windowRect));
}
