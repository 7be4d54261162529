#pragma once

// The process-wide owner of the e-paper display's pixels and the only way they reach the
// panel. Painters draw into backbuffer() while they hold `mutex`, then swap the region they
// changed together with the screen mode each part of it is refreshed in. A concrete back-end
// decides how a swap reaches the hardware; this program has the desktop one, which shows the
// buffer in a window.
//
// `mutex` is not recursive: the renderer holds it for a whole frame, the pen thread while a
// stroke is drawn, and ghostControl(BlinkNow) takes it itself.

#include "epframebuffer/epscreenmodemap.h"

#include <QFlags>
#include <QImage>
#include <QLockFile>
#include <QObject>
#include <QRect>
#include <QRegion>

#include <atomic>
#include <memory>
#include <mutex>
#include <tuple>

class QWindow;

class EPFramebuffer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Backend backend READ backend CONSTANT)
    Q_PROPERTY(Capabilities capabilities READ capabilities CONSTANT)
    Q_PROPERTY(int width READ width CONSTANT)
    Q_PROPERTY(int height READ height CONSTANT)
    Q_PROPERTY(QImage::Format format READ format CONSTANT)

public:
    enum class Backend { Tcon = 0, Swtcon = 1, Desktop = 2, Test = 3 };
    Q_ENUM(Backend)

    enum class Capability { None = 0, Color = 1, FastGrayscale = 2 };
    Q_DECLARE_FLAGS(Capabilities, Capability)
    Q_FLAG(Capabilities)

    enum class PresentationMode { Default = 0, Mono = 1, Magazine = 2 };
    Q_ENUM(PresentationMode)

    enum class GhostControlMode { BlinkNow = 0, BlinkLater = 1, BleachNow = 2, FactoryReset = 3 };
    Q_ENUM(GhostControlMode)

    enum class UpdateFlag {
        // The back-end is given the whole image instead of the changed region.
        FullRefresh = 0x01,
        // The bounding rectangle of the swapped Pen area stays Pen in the stored map.
        PenUpdate = 0x02,
        // Hints of the pen thread, passed to the back-end untouched.
        PenHint = 0x04,
        MonochromeInk = 0x08,
        PenLowLatency = 0x10,
    };
    using UpdateFlags = QFlags<UpdateFlag>;

    // The pixel grid screen-mode regions are shrunk to before they are pushed.
    struct UpdateAlignment
    {
        int horizontal = 1;
        int vertical = 1;
    };

    ~EPFramebuffer() override;

    // Created on first use on the application's main thread (null from any other thread).
    static EPFramebuffer *instance();
    // Makes framebuffer the current instance without taking it over.
    static void forceInstance(EPFramebuffer *framebuffer);
    static void handleCrash();

    std::mutex mutex;

    virtual Backend backend() const = 0;
    virtual Capabilities capabilities() const = 0;
    virtual void shutdown() { }
    // -1 without a sensor.
    Q_INVOKABLE virtual float temperature() const { return -1.0f; }
    virtual UpdateAlignment updateAlignment() { return {}; }
    virtual void flush() { }
    virtual void sync() = 0;
    virtual void showForWindow(QWindow *window) { Q_UNUSED(window) }
    virtual void hideForWindow(QWindow *window) { Q_UNUSED(window) }
    virtual void handleCrashInternal() { }
    virtual void ghostControl(GhostControlMode mode);

    // None: no capability at all; otherwise every bit of capability.
    Q_INVOKABLE bool hasCapability(Capability capability) const;

    QImage *backbuffer() const { return m_backbuffer; }
    QImage *penMaskBuffer() { return &m_penMask; }
    const EPScreenModeMap &screenModeMap() const { return m_screenModeMap; }
    int width() const { return m_framebuffer.width(); }
    int height() const { return m_framebuffer.height(); }
    QImage::Format format() const { return m_framebuffer.format(); }

    PresentationMode presentationMode() const { return m_presentationMode.load(); }
    void setPresentationMode(PresentationMode mode);

    // framebuffer image, pen mask, and the back buffer (null: the framebuffer image itself).
    void setBuffers(std::tuple<QImage, QImage, QImage *> buffers);

    // The caller holds `mutex`.
    void swapBuffers(const QRegion &region, const EPScreenModeMap &map, UpdateFlags flags);
    void swapBuffers(const QRect &rect, EPScreenMode mode, UpdateFlags flags);

public Q_SLOTS:
    void clearGhosting() { ghostControl(GhostControlMode::BlinkNow); }
    void scheduleGhostRemoval() { ghostControl(GhostControlMode::BlinkLater); }

Q_SIGNALS:
    void framebufferUpdated(const QRect &rect);
    void presentationModeChanged();

protected:
    EPFramebuffer();

    QImage *framebuffer() { return &m_framebuffer; }
    void setScreenModeMap(const EPScreenModeMap &map) { m_screenModeMap = map; }
    // Takes the per-user lock that keeps a second framebuffer process off the panel.
    bool checkLockFile();

    virtual void swapBuffers_impl(const QRegion &region, const EPScreenModeMap &map,
                                  UpdateFlags flags)
        = 0;
    virtual void runInit() { }

private:
    EPScreenModeMap m_screenModeMap;
    QImage m_framebuffer;
    QImage *m_backbuffer = nullptr;
    QImage m_penMask;
    std::atomic<bool> m_ghostRemovalScheduled {false};
    std::unique_ptr<QLockFile> m_lockFile;
    std::atomic<PresentationMode> m_presentationMode {PresentationMode::Default};
    bool m_initialised = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EPFramebuffer::Capabilities)
Q_DECLARE_OPERATORS_FOR_FLAGS(EPFramebuffer::UpdateFlags)
