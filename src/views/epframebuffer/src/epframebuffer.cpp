/*
 * Holds the process's current framebuffer and the device-independent part of a panel update. A
 * subclass hands its images to setBuffers. swapBuffers initialises on first use, clips the region,
 * adds a full refresh that is due and leaves the device work to swapBuffers_impl. The screen-mode
 * map of the last swap is remembered as the base for later ones. Ghost removal either runs at once
 * or waits for the next swap.
 */
#include "epframebuffer/epframebuffer.h"

#include "ep-log.h"
#include "epframebuffer/epframebufferdesktop.h"
#include "shared/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>

namespace {

EPFramebuffer *s_currentFramebuffer = nullptr;

std::mutex &framebufferCreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The panel lock is per user: in the runtime folder, which only its user can write.
QString framebufferLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/epframebuffer.lock");
}

} // namespace

EPFramebuffer::EPFramebuffer()
{
    static const int registered = [] {
        qRegisterMetaType<EPScreenModeMap>("EPScreenModeMap");
        return 0;
    }();
    Q_UNUSED(registered)
    s_currentFramebuffer = this;
}

EPFramebuffer::~EPFramebuffer()
{
    if (s_currentFramebuffer == this)
        s_currentFramebuffer = nullptr;
    m_lockFile.reset();
}

EPFramebuffer *EPFramebuffer::instance()
{
    // The mutex is not recursive and stays locked while the desktop framebuffer is constructed, so
    // that constructor must not call instance(). An existing framebuffer is returned on any
    // thread; only creating one needs the main thread.
    std::lock_guard lock(framebufferCreationMutex());
    if (s_currentFramebuffer)
        return s_currentFramebuffer;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        LOG_CRITICAL(lcEpFramebuffer,
                     "EPFramebuffer is being created outside the application's main thread!");
        return nullptr;
    }
    static std::unique_ptr<EPFramebuffer> owned(new EPFramebufferDesktop);
    // A forced instance that went away leaves the pointer empty; the owned one takes over.
    if (!s_currentFramebuffer)
        s_currentFramebuffer = owned.get();
    return s_currentFramebuffer;
}

void EPFramebuffer::forceInstance(EPFramebuffer *framebuffer)
{
    s_currentFramebuffer = framebuffer;
}

void EPFramebuffer::handleCrash()
{
    if (s_currentFramebuffer)
        s_currentFramebuffer->handleCrashInternal();
}

bool EPFramebuffer::hasCapability(Capability capability) const
{
    const Capabilities have = capabilities();
    // None matches only a framebuffer with no capability at all; otherwise every bit asked for
    // must be present.
    if (capability == Capability::None)
        return have == Capabilities();
    return (have & capability) == capability;
}

void EPFramebuffer::setBuffers(std::tuple<QImage, QImage, QImage *> buffers)
{
    m_framebuffer = std::move(std::get<0>(buffers));
    m_penMask = std::move(std::get<1>(buffers));
    QImage *backbuffer = std::get<2>(buffers);
    // A null third element means there is no separate back buffer: painting then goes straight
    // into m_framebuffer.
    m_backbuffer = backbuffer ? backbuffer : &m_framebuffer;
}

void EPFramebuffer::swapBuffers(const QRegion &region, const EPScreenModeMap &map,
                                UpdateFlags flags)
{
    if (!m_initialised) {
        // Set before runInit, so that a swap made from inside it does not initialise again.
        m_initialised = true;
        runInit();
    }
    const QRect imageRect = m_framebuffer.rect();
    const QRegion changed = region & imageRect;
    // Reading and clearing in one step spends a scheduled refresh once; a request that arrives
    // afterwards waits for the next swap.
    if (m_ghostRemovalScheduled.exchange(false))
        flags |= UpdateFlag::FullRefresh;
    swapBuffers_impl(flags.testFlag(UpdateFlag::FullRefresh) ? QRegion(imageRect) : changed, map,
                     flags);
    // swapBuffers_impl got the map as it came; after a pen update the remembered one gives Pen the
    // whole bounding box. Pen areas (0, 0, 10, 10) and (30, 30, 10, 10) leave a 40 by 40 Pen
    // square here.
    m_screenModeMap = map;
    if (flags.testFlag(UpdateFlag::PenUpdate))
        m_screenModeMap.setModeForRect(map.region(Pen).boundingRect(), Pen);
    Q_EMIT framebufferUpdated(changed.boundingRect());
}

void EPFramebuffer::swapBuffers(const QRect &rect, EPScreenMode mode, UpdateFlags flags)
{
    // Starting from the last swap's map keeps the modes outside the rectangle.
    EPScreenModeMap map = m_screenModeMap;
    map.setModeForRegion(QRegion(rect), mode);
    swapBuffers(QRegion(rect), map, flags);
}

void EPFramebuffer::ghostControl(GhostControlMode mode)
{
    switch (mode) {
    case GhostControlMode::BlinkNow:
    case GhostControlMode::FactoryReset: {
        std::lock_guard lock(mutex);
        swapBuffers_impl(QRegion(m_framebuffer.rect()), m_screenModeMap, UpdateFlag::FullRefresh);
        sync();
        m_ghostRemovalScheduled = false;
        return;
    }
    case GhostControlMode::BlinkLater:
        m_ghostRemovalScheduled = true;
        return;
    default:
        LOG_WARNING(lcEpFramebuffer, "incompatible ghost control mode {:s}", mode);
        return;
    }
}

void EPFramebuffer::setPresentationMode(PresentationMode mode)
{
    const PresentationMode current = m_presentationMode.load();
    LOG_DEBUG(lcEpFramebuffer, "setPresentationMode: {:s} -> {:s}", current, mode);
    if (mode == current)
        return;
    // Stored before the signal, so slots that read the mode get the new one.
    m_presentationMode = mode;
    Q_EMIT presentationModeChanged();
    // Every Qt Quick window renders again in the new mode.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->inherits("QQuickWindow"))
            QMetaObject::invokeMethod(window, "update", Qt::AutoConnection);
    }
}

bool EPFramebuffer::checkLockFile()
{
    // Waits up to a second for the lock. The member keeps it held until the destructor resets it.
    m_lockFile = std::make_unique<QLockFile>(framebufferLockPath());
    if (m_lockFile->tryLock(1000))
        return true;
    LOG_CRITICAL(lcEpFramebuffer,
                 "Failed to lock epframebuffer. Is there another EPFramebuffer instance?");
    return false;
}
