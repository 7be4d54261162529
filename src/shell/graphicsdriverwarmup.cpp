#include "graphicsdriverwarmup.h"
#include "firstframepipelines.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <dlfcn.h>

// Display comes from Qt's native interface of X11. Xlib's own header is left out, and its
// functions are looked up: its macros (None, Bool, Status) would reach the files that a unity
// build puts after this one.

namespace {

// Qt's modules that the main window imports, whose plugins the QML type loader loads.
constexpr const char *kWindowModules[] = {
    "QtQml/WorkerScript", "QtQuick/Window",        "QtQuick/Layouts",        "QtQuick/Templates",
    "QtQuick/Controls",   "QtQuick/Controls/impl", "QtQuick/Controls/Basic",
};

// The dynamic loader takes one load at a time, and the driver's takes long: the QML type
// loader's thread, loading these plugins meanwhile, held up the window's load behind it.
// Loaded here first, through the same plugin loader, the type loader finds each loaded.
void loadWindowPlugins()
{
    const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const char *module : kWindowModules) {
        const QString folder = imports + QLatin1Char('/') + QLatin1String(module);
        QFile qmldir(folder + QStringLiteral("/qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly))
            continue;
        while (!qmldir.atEnd()) {
            QByteArray line = qmldir.readLine().trimmed();
            if (line.startsWith("optional "))
                line = line.mid(9);
            if (!line.startsWith("plugin "))
                continue;
            // "plugin <name> [<path>]": the plugin is the qmldir's neighbour in Qt's modules.
            const QString name = QString::fromUtf8(line.mid(7).trimmed().split(' ').constFirst());
            // A plugin that is not there is the type loader's to report.
            QPluginLoader(folder + QStringLiteral("/lib") + name + QStringLiteral(".so")).load();
        }
    }
}

void loadDriver(Display *display)
{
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
}

} // namespace

GraphicsDriverWarmUp::~GraphicsDriverWarmUp()
{
    finish();
}

void GraphicsDriverWarmUp::start(std::shared_future<void> after)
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
    m_thread = std::thread([this, display, after = std::move(after)] {
        if (after.valid())
            after.wait();
        loadWindowPlugins();
        loadDriver(display);
        {
            const std::lock_guard lock(m_mutex);
            m_driverLoaded = true;
        }
        m_driverLoadedChanged.notify_all();
        // The main thread goes on meanwhile; the window's first frame comes after its QML is
        // read, by when these are compiled and in the driver's cache.
        compileFirstFramePipelines(display);
    });
}

void GraphicsDriverWarmUp::waitForDriver()
{
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_driverLoadedChanged.wait(lock, [this] { return m_driverLoaded; });
}

void GraphicsDriverWarmUp::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}
