#pragma once

// A benchmark's temporary folders, its local cloud's data and its peers' copies of a library
// are large, and a benchmark killed midway (a time-out's SIGTERM, Ctrl-C, SIGKILL) runs none of
// the destructors that remove them.
//
// So every temporary folder of a run lives in one folder of its own: TMPDIR names it, for the
// benchmark and for the programs it starts. A watchdog process, forked here, waits for the
// benchmark to end however it ends (the end of a pipe, which the kernel closes even after
// SIGKILL) and then removes the folder. The signals keep their default action: no handler has
// to do its clean-up inside a signal, and a benchmark stopped in the middle of a long row ends
// at once. Should the watchdog die too, the next run removes the folder: while its run lives,
// the folder holds a lock that ends with the last of the two processes.

namespace benchsupport {

// First thing in main, while the process has the one thread, so that the watchdog may run
// ordinary code after the fork.
void useRunFolder();

} // namespace benchsupport
