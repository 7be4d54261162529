#include "graphicsdriverwarmup.h"

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include <link.h>

namespace {

// Whether an object whose file name passes `match` is mapped into this process.
template<typename Match>
bool loaded(Match match)
{
    struct Search
    {
        Match *match;
        bool found;
    } search {&match, false};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            if ((*search->match)(std::string_view(info->dlpi_name)))
                search->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// Whether Mesa's DRI driver is mapped into this process: one file serves under every DRI
// driver's name (swrast_dri.so under Xvfb).
bool driDriverLoaded()
{
    return loaded([](std::string_view name) { return name.ends_with("_dri.so"); });
}

// Whether a plugin of Qt's QML modules is mapped into this process.
bool qmlPluginLoaded()
{
    const std::string imports
        = QLibraryInfo::path(QLibraryInfo::QmlImportsPath).toStdString() + '/';
    return loaded([&imports](std::string_view name) { return name.starts_with(imports); });
}

// In a process of its own, where no window has asked for the driver yet: the warm-up alone
// loads it, so that the window's scene graph does not load it on the main thread.
TEST(GraphicsDriverWarmUpDeathTest, loadsTheDriverBeforeAnyWindowAsksForIt)
{
    EXPECT_EXIT(
        {
            if (driDriverLoaded()) {
                std::fputs("the driver was loaded before the warm-up\n", stderr);
                std::_Exit(2);
            }
            GraphicsDriverWarmUp warmUp;
            warmUp.start();
            warmUp.finish();
            std::_Exit(driDriverLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Nothing of the warm-up's runs beside what it is started after (the session bus attempt,
// whose fork hung under the sanitizers with loads beside it): that is waited for on the
// warm-up's own thread, neither the window's QML plugins nor the driver is loaded before it
// is over, and both are once it is.
TEST(GraphicsDriverWarmUpDeathTest, loadsNothingUntilWhatItIsStartedAfterIsOver)
{
    EXPECT_EXIT(
        {
            if (driDriverLoaded() || qmlPluginLoaded()) {
                std::fputs("the driver or a QML plugin was loaded before the warm-up\n", stderr);
                std::_Exit(2);
            }
            const std::thread::id caller = std::this_thread::get_id();
            std::atomic<bool> waited = false;
            std::atomic<bool> waitedOnCaller = false;
            std::atomic<bool> loadedBefore = false;
            GraphicsDriverWarmUp warmUp;
            // Deferred, it runs on the thread that waits for it, when that thread waits.
            warmUp.start(std::async(std::launch::deferred, [&] {
                             waitedOnCaller = std::this_thread::get_id() == caller;
                             loadedBefore = driDriverLoaded() || qmlPluginLoaded();
                             waited = true;
                         }).share());
            warmUp.finish();
            if (!waited || waitedOnCaller) {
                std::fputs("not waited for on the warm-up's thread\n", stderr);
                std::_Exit(3);
            }
            if (loadedBefore) {
                std::fputs("loaded before what it was started after was over\n", stderr);
                std::_Exit(4);
            }
            std::_Exit(driDriverLoaded() && qmlPluginLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
