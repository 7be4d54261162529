#pragma once

// The recovery of copies that were interrupted while their files moved from the library's
// work area into the library: each keeps a copy whose files all moved and removes an
// unfinished one. The program registers the document copy's and then the page copy's; the
// start-up clean-up runs them in that order before it removes the work area, and keeps the
// work area while none is registered and copy markers lie in it.

#include <QString>

#include <functional>
#include <vector>

namespace pefm::libs::library {

using WorkAreaRecovery = std::function<void(const QString &libraryFolder)>;
void setWorkAreaRecoveries(std::vector<WorkAreaRecovery> recoveries);

} // namespace pefm::libs::library
