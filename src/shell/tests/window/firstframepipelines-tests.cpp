#include "firstframepipelines.h"
#include "vertexarraysettle.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <dlfcn.h>

namespace {

// The files the driver wrote to its shader cache below a folder, its index left out.
int cacheEntries(const QString &folder)
{
    int entries = 0;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!file.endsWith(QLatin1String("/index")) && !file.endsWith(QLatin1String(".tmp")))
            ++entries;
    }
    return entries;
}

[[noreturn]] void fail(int code, const char *why)
{
    std::fputs(why, stderr);
    std::fputc('\n', stderr);
    std::_Exit(code);
}

// In a process of its own, whose driver takes its shader cache from a folder of the test's
// (read when the driver first sets up the screen): the pipelines are drawn on another thread,
// which ends with no context current, the driver writes them to its cache, and a window drawn
// afterwards on the same display draws its rectangle and its text.
TEST(FirstFramePipelinesDeathTest, areCompiledIntoTheCacheAndLeaveTheWindowDrawing)
{
    EXPECT_EXIT(
        {
            QTemporaryDir cache;
            qputenv("MESA_SHADER_CACHE_DIR", cache.path().toLocal8Bit());
            qunsetenv("MESA_SHADER_CACHE_DISABLE");
            qunsetenv("MESA_GLSL_CACHE_DISABLE");
            auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            if (!x11 || !x11->display())
                fail(2, "no X display");
            bool drew = false;
            void *leftCurrent = nullptr;
            std::thread warmUp([&] {
                drew = compileFirstFramePipelines(x11->display());
                using CurrentContext = void *(*)();
                void *glx = ::dlopen("libGLX.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
                const auto current = glx ? reinterpret_cast<CurrentContext>(
                                               ::dlsym(glx, "glXGetCurrentContext"))
                                         : nullptr;
                leftCurrent = current ? current() : nullptr;
            });
            warmUp.join();
            if (!drew)
                fail(3, "the pipelines were not drawn");
            if (leftCurrent)
                fail(4, "a context was left current on the warm-up's thread");

            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData(
                "import QtQuick\n"
                "Window { width: 120; height: 80; color: \"white\"\n"
                "  Rectangle { x: 20; y: 20; width: 40; height: 40; color: \"#ff0000\" }\n"
                "  Text { x: 70; y: 20; text: \"Ab\"; font.pixelSize: 20 } }\n",
                QUrl(QStringLiteral("qrc:/pipelines.qml")));
            std::unique_ptr<QObject> root(component.create());
            auto *window = qobject_cast<QQuickWindow *>(root.get());
            if (!window)
                fail(5, qPrintable(component.errorString()));
            // Clipped and settled as the main window is, so that it draws the same pipelines.
            window->contentItem()->setClip(true);
            settleVertexArrayLayoutBeforeFirstFrame(window);
            window->show();
            QImage frame;
            const bool rectangle = QTest::qWaitFor(
                [&] {
                    frame = window->grabWindow();
                    return !frame.isNull() && frame.pixelColor(40, 40) == QColor(0xff, 0, 0);
                },
                60000);
            if (!rectangle || frame.pixelColor(5, 5) != QColor(Qt::white))
                fail(6, "the rectangle was not drawn");
            bool textDrawn = false;
            for (int y = 20; y < 50 && !textDrawn; ++y) {
                for (int x = 70; x < 115 && !textDrawn; ++x)
                    textDrawn = frame.pixelColor(x, y).lightness() < 100;
            }
            if (!textDrawn)
                fail(7, "the text was not drawn");
            // The driver writes its cache behind the draws, on a thread of its own.
            if (!QTest::qWaitFor([&] { return cacheEntries(cache.path()) > 0; }, 60000))
                fail(8, "the driver's cache holds nothing");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
