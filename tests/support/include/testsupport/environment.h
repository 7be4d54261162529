#pragma once

#include <QString>

namespace qztest {

// Points HOME and the XDG folders at a fresh temporary folder, so that no test can read
// or change the user's own settings, data or caches. The shared test main calls it once,
// before the Qt application object exists; the folder is removed at exit.
void isolateUserFolders();

// The temporary folder that stands in for HOME.
QString isolatedHome();

} // namespace qztest
