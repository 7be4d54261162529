#pragma once

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

// Loads the system's OpenGL driver on a thread of its own while the main thread builds the
// application and reads the window's QML. The window's scene graph otherwise loads it on the
// main thread when the window is made, and Mesa's driver with the LLVM it links took a tenth
// of a start's processor time to map and relocate, all of it before the first frame.
// The driver loaded, the window's own GLX calls on the same X connection find it ready, and
// the thread goes on to have the driver compile the pipelines of the window's first frame.
class GraphicsDriverWarmUp
{
public:
    GraphicsDriverWarmUp() = default;
    ~GraphicsDriverWarmUp();
    GraphicsDriverWarmUp(const GraphicsDriverWarmUp &) = delete;
    GraphicsDriverWarmUp &operator=(const GraphicsDriverWarmUp &) = delete;

    // Starts the load when the window will draw through GLX on an X server; anything else
    // (Wayland, the offscreen platform, Qt Quick's software back-end) has no driver to load.
    // The thread loads the plugins of Qt's QML modules that the window imports first, then
    // the driver; it begins once `after` is ready, where it is valid, and the calling thread
    // loads nothing. Call it once the QGuiApplication is made.
    void start(std::shared_future<void> after = {});

    // Waits for the driver's load to end; the driver stays loaded. The pipelines may still be
    // compiling.
    void waitForDriver();

    // Waits for the thread to end: the driver loaded and the pipelines compiled.
    void finish();

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_driverLoadedChanged;
    bool m_driverLoaded = false;
};
