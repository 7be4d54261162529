#include "graphicsdriverwarmup.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <dlfcn.h>

// Display comes from Qt's native interface of X11. Xlib's own header is left out, and its
// functions are looked up: its macros (None, Bool, Status) would reach the files that a unity
// build puts after this one.

GraphicsDriverWarmUp::~GraphicsDriverWarmUp()
{
    finish();
}

void GraphicsDriverWarmUp::start()
{
    if (m_thread.joinable())
        return;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display || QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    // Qt's EGL integration on X loads its driver through other calls.
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    if (!integration.isEmpty() && integration != "xcb_glx")
        return;
    // Qt made the X connection thread-safe (XInitThreads) before opening it. GLX keeps one
    // set-up per display; one that the window's scene graph starts meanwhile waits on the
    // dynamic loader for the driver instead of loading it again.
    m_thread = std::thread([display] {
        // The handles stay open: unloaded again before Qt's own GLX calls take them, the
        // driver would have to be loaded anew.
        void *glx = ::dlopen("libGLX.so.0", RTLD_LAZY | RTLD_LOCAL);
        void *xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!glx || !xlib)
            return;
        using ChooseConfig = void *(*)(Display *, int, const int *, int *);
        using DefaultScreen = int (*)(Display *);
        using Free = int (*)(void *);
        const auto chooseConfig = reinterpret_cast<ChooseConfig>(::dlsym(glx, "glXChooseFBConfig"));
        const auto defaultScreen = reinterpret_cast<DefaultScreen>(::dlsym(xlib, "XDefaultScreen"));
        const auto free = reinterpret_cast<Free>(::dlsym(xlib, "XFree"));
        if (!chooseConfig || !defaultScreen || !free)
            return;
        // The first GLX call that asks about a screen's configurations loads the driver.
        int count = 0;
        if (void *configs = chooseConfig(display, defaultScreen(display), nullptr, &count))
            free(configs);
    });
}

void GraphicsDriverWarmUp::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}
