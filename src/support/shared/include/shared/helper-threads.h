#pragma once

// Work that one thread asked for, spread over the cores this process may use. The helpers
// run at the asking thread's nice value (Linux keeps one a thread), so that work asked for
// at a low priority stays low on every core it takes.

#include <cstddef>
#include <functional>

// Helpers worth starting beside the asking thread for `items` pieces of work: one less than
// the cores the process may run on (its affinity, not the machine's count), none for less
// than `itemsPerHelper` pieces a helper, at most `most`.
int helperThreadCount(std::size_t items, std::size_t itemsPerHelper, int most);

// Runs work(false) on each of `helpers` threads of its own and work(true) on the calling
// thread, and returns once every one has returned. The work takes its pieces itself (from a
// shared counter, for instance); the flag tells the calling thread's run apart.
void runWithHelpers(int helpers, const std::function<void(bool onCallingThread)> &work);
