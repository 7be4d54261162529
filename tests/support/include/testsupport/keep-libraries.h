#pragma once

namespace qztest {

// Keeps every library loaded now (Qt's platform and image plugins, the OpenGL driver under
// Xvfb) mapped until the process ends. LeakSanitizer reports at exit, after Qt and Mesa have
// unloaded their plugins; allocations of unloaded code have no module to name, so they can
// be neither told apart nor suppressed.
void keepLoadedLibraries();

// Returns once no thread of the process has ended for a few milliseconds, or after a second.
// A QThread is detached: its wait() returns while the thread is still unwinding, and
// LeakSanitizer's tracer, which stops every thread at exit, can crash on one that vanishes
// under it, or report what the thread's own data still holds as leaked (a thread of the
// global pool, which the application object's end stops). Called once that object is gone.
void waitForEndingThreads();

} // namespace qztest
