#include "graphicsdriverwarmup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <link.h>

namespace {

// Whether Mesa's DRI driver is mapped into this process: one file serves under every DRI
// driver's name (swrast_dri.so under Xvfb).
bool driDriverLoaded()
{
    bool loaded = false;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            if (std::string_view(info->dlpi_name).ends_with("_dri.so"))
                *static_cast<bool *>(found) = true;
            return 0;
        },
        &loaded);
    return loaded;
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

} // namespace
