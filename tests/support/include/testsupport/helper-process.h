#pragma once

// A process that a test starts to lean on (a bus, a keyring, the local cloud, the tablet's
// stand-in, the synchroniser, the program itself) must end when the test's process ends,
// however that ends. A test that a sanitizer halts or a time-out kills runs none of its
// clean-up, and a helper left running keeps what it holds: a port, a folder, and, when it
// shares the test's standard output or error, the pipe that CTest (or the tee of
// tools/lsan-retry) reads until every writer has closed it, which then waits for ever.

#include <QProcess>

namespace qztest {

// Call before process.start(), on a process the test owns.
//
// The helper runs in a session and process group of its own, which a watcher process kills
// with SIGKILL, the helper's own children with it, as soon as the test's process ends while
// the helper still runs. The helper registers itself with the watcher before it executes its
// program, so that a test dying at any moment after the start leaves nothing behind. When
// the helper ends first, whatever it left running in its group is killed as it ends.
//
// Output that the channel mode would forward to the test's standard output or error goes to
// a file instead, copied to the test's standard error each time the helper ends; what the
// test reads through pipes stays as it is.
//
// Started from the main thread, the helper also gets SIGTERM from the kernel as soon as the
// test's process ends (PR_SET_PDEATHSIG), which reaches it even where the watcher could not
// run or was killed with the test. The kernel sends it when the thread that forks ends, not
// the whole process: from another thread, the watcher alone ends the helper.
void tieToTest(QProcess &process);

} // namespace qztest
