// The main of every test executable. Which Qt application object it creates is chosen by
// the build (QZ_TEST_APP_none, _core or _gui).

#include "testsupport/environment.h"
#include "testsupport/keep-libraries.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// g++ names an address-sanitizer build with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define QZ_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_TEST_ADDRESS_SANITIZER 1
#endif
#endif

int main(int argc, char **argv)
{
    qztest::isolateUserFolders();
    qztest::pinFonts();
    // Tests draw offscreen unless a test run asks for a real display (pixel tests under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Death tests re-run the executable instead of forking a process that holds Qt's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleMock(&argc, argv);
    int result = 0;
    {
#if defined(QZ_TEST_APP_gui)
        QGuiApplication app(argc, argv);
#elif defined(QZ_TEST_APP_core)
        QCoreApplication app(argc, argv);
#endif
        qztest::stillCaretDesktop();
        result = RUN_ALL_TESTS();
#if defined(QZ_TEST_ADDRESS_SANITIZER)
        // Before the application object unloads its plugins.
        qztest::keepLoadedLibraries();
#endif
    }
#if defined(QZ_TEST_ADDRESS_SANITIZER)
    // After it: its end stops the global thread pool, whose threads (an import that the end
    // cancelled) are still unwinding when it returns.
    qztest::waitForEndingThreads();
#endif
    return result;
}
