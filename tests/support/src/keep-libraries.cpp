/*
 * Keeps loaded shared libraries mapped until the process ends, and gives threads that are
 * finishing a short time to go, judged by the kernel's list of this process's tasks.
 */
#include "testsupport/keep-libraries.h"

#include <chrono>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>

namespace qztest {

namespace {

int pinLibrary(struct dl_phdr_info *info, size_t, void *)
{
    if (info->dlpi_name && info->dlpi_name[0] != '\0') {
        // A second reference that no dlclose drops: the library stays mapped to the end.
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // Anything but 0 would stop the walk at this library.
    return 0;
}

int threadCount()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        // Skips the "." and ".." entries.
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(tasks);
    return count;
}

} // namespace

void waitForEndingThreads()
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(1);
    int steadySamples = 0;
    int last = threadCount();
    // Three equal counts in a row, 5 ms apart, end the wait; a changed count starts again, and one
    // second is the limit.
    while (steadySamples < 3 && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
        const int now = threadCount();
        steadySamples = now == last ? steadySamples + 1 : 0;
        last = now;
    }
}

void keepLoadedLibraries()
{
    dl_iterate_phdr(pinLibrary, nullptr);
}

} // namespace qztest
