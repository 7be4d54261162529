// Render blocking through the installed e-paper render loop: named blocks, refused update
// requests, the render after the last block, and the QML blocker item.

#include "epframebuffer/epframebuffer.h"
#include "epframebuffer/eprenderblocker.h"
#include "epframebuffer/eprenderloop.h"
#include "testsupport/category-log.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shows a small white window and waits for its first frame, so that the first paint does not mix
// with what a test counts. Tests must check shown before they go on.
struct BlockingWindow
{
    BlockingWindow()
    {
        window.setFlag(Qt::FramelessWindowHint);
        window.resize(80, 60);
        window.setColor(Qt::white);
        // Created before show(), because the first swap may come while waiting for the exposure.
        // Without the count check, the wait would then look for a second swap that nobody asked
        // for.
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        shown
            = QTest::qWaitForWindowExposed(&window) && (swapped.count() > 0 || swapped.wait(5000));
    }
    EPRenderLoop *loop() const { return EPRenderLoop::active(); }
    // Asks for a frame and waits until the loop refused it.
    bool refuseOne()
    {
        // Needs a block to be in force: otherwise the count never rises and this returns false
        // after five seconds. Waiting for each refusal before the next request keeps several
        // update() calls from being merged into one.
        const int before = loop()->blockedRenders();
        window.update();
        return QTest::qWaitFor([&] { return loop()->blockedRenders() == before + 1; }, 5000);
    }
    QQuickWindow window;
    bool shown = false;
};

TEST(EPRenderLoopBlocking, BlocksAreCountedPerReason)
{
    BlockingWindow shown;
    ASSERT_TRUE(shown.shown);
    EPRenderLoop *loop = shown.loop();
    qztest::CategoryLogCapture log("qz.renderloopblocker", true);
    loop->blockRendering(QStringLiteral("turn"));
    loop->blockRendering(QStringLiteral("turn"));
    loop->blockRendering(QStringLiteral("menu"));
    EXPECT_EQ(loop->blockers().value(QStringLiteral("turn")), 2);
    loop->unblockRendering(QStringLiteral("turn"));
    EXPECT_EQ(loop->blockers().value(QStringLiteral("turn")), 1);
    loop->unblockRendering(QStringLiteral("menu"));
    // A reason whose count reaches zero is removed from the hash, which is what lets isEmpty()
    // mean that nothing blocks.
    EXPECT_FALSE(loop->blockers().contains(QStringLiteral("menu")));
    EXPECT_FALSE(loop->blockers().isEmpty());
    loop->unblockRendering(QStringLiteral("turn"));
    EXPECT_TRUE(loop->blockers().isEmpty());
    const QStringList lines = log.messages(QtDebugMsg);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("blocking turn increased, now QHash((\"turn\", 1))"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("blocking turn decreased, now QHash(")));
    EXPECT_EQ(lines[5], QStringLiteral("blocking turn decreased, now QHash()"))
        << "no request was refused: nothing to render";
}

TEST(EPRenderLoopBlocking, RefusedRequestsRenderOnceAfterTheLastBlock)
{
    BlockingWindow shown;
    ASSERT_TRUE(shown.shown);
    EPRenderLoop *loop = shown.loop();
    QSignalSpy refused(loop, &EPRenderLoop::renderingBlockedDueToBlocker);
    QSignalSpy updated(EPFramebuffer::instance(), &EPFramebuffer::framebufferUpdated);
    loop->blockRendering(QStringLiteral("sync"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(shown.refuseOne()) << i;
    EXPECT_EQ(refused.count(), 3);
    EXPECT_EQ(updated.count(), 0);
    qztest::CategoryLogCapture log("qz.renderloopblocker", true);
    loop->unblockRendering(QStringLiteral("sync"));
    // When requests were refused, the last unblocking logs this one message with their number
    // instead of a "decreased" line.
    EXPECT_EQ(log.messages(QtDebugMsg),
              QStringList({"rendering unblocked, performing a render after 3 blocked renders"}));
    EXPECT_EQ(loop->blockedRenders(), 0);
    // wait() only sees signals emitted after it starts, so the render has to come from the event
    // loop and not from within unblockRendering().
    ASSERT_TRUE(updated.wait(5000)) << "the damage kept while blocked is drawn";
    // Three refused requests end in one update of the whole 80 x 60 window.
    EXPECT_EQ(updated.at(0).at(0).toRect(), QRect(0, 0, 80, 60));
}

TEST(EPRenderLoopBlocking, BlockerItemHoldsOneBlockWhileRunning)
{
    BlockingWindow shown;
    ASSERT_TRUE(shown.shown);
    EPRenderLoop *loop = shown.loop();
    {
        EPRenderBlocker blocker(shown.window.contentItem());
        blocker.setReason(QStringLiteral("fade"));
        blocker.start();
        // Starting twice adds no second block, so the single stop() below is enough to free the
        // loop.
        blocker.start();
        EXPECT_EQ(loop->blockers(), (QHash<QString, int> {{QStringLiteral("fade"), 1}}));
        blocker.stop();
        EXPECT_TRUE(loop->blockers().isEmpty());
        blocker.setDeadline(40);
        blocker.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return loop->blockers().isEmpty(); }, 2000))
            << "the deadline ends the block";
        // Left running on purpose: the end of the scope destroys the item, and its block must go
        // with it, or the loop would refuse frames for good.
        blocker.start();
        EXPECT_FALSE(loop->blockers().isEmpty());
    }
    EXPECT_TRUE(loop->blockers().isEmpty()) << "destroying a running blocker ends its block";
    // A blocker that was never started holds nothing, even though it exists.
    EPRenderBlocker idle;
    EXPECT_TRUE(loop->blockers().isEmpty());
}

TEST(EPRenderLoop, GrabReturnsTheBackBuffer)
{
    BlockingWindow shown;
    ASSERT_TRUE(shown.shown);
    const QImage grabbed = shown.window.grabWindow();
    // The grab has the size of the back buffer, whatever the size of the window; callers that want
    // only the window must cut it out.
    EXPECT_EQ(grabbed.size(), EPFramebuffer::instance()->backbuffer()->size());
}

} // namespace
