#pragma once

namespace qztest {

// Keeps every library loaded now (Qt's platform and image plugins, the OpenGL driver under
// Xvfb) mapped until the process ends. LeakSanitizer reports at exit, after Qt and Mesa have
// unloaded their plugins; allocations of unloaded code have no module to name, so they can
// be neither told apart nor suppressed.
void keepLoadedLibraries();

} // namespace qztest
