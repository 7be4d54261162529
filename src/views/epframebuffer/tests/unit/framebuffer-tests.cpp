/*
 * Checks what EPFramebuffer does between a caller and its backend: the region, mode map and flags
 * that get through, the signals sent, and the handling of the shared instance and the lock file.
 * The swap tests call a TestFramebuffer and read its swaps list, holding framebuffer.mutex around
 * swapBuffers. The capability tests cover both the query on a framebuffer and the word list that
 * sets up the desktop one.
 */
#include "common/test-framebuffer.h"
#include "epframebuffer/epframebufferdesktop.h"
#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using eptest::TestFramebuffer;
using UpdateFlag = EPFramebuffer::UpdateFlag;

namespace {

// A scheduled removal is used up by one swap. The first 5 by 5 rectangle reaches the backend as
// the whole 100 by 80 image with FullRefresh, the second as it was given and without flags. The
// signal still reports the 5 by 5 rectangle that the caller asked for, and the backend is
// initialised once for both swaps.
TEST(EPFramebuffer, ScheduledGhostRemovalMakesTheNextSwapFull)
{
    TestFramebuffer framebuffer(QSize(100, 80));
    QSignalSpy updated(&framebuffer, &EPFramebuffer::framebufferUpdated);
    framebuffer.scheduleGhostRemoval();
    {
        std::lock_guard lock(framebuffer.mutex);
        framebuffer.swapBuffers(QRect(10, 10, 5, 5), Pen, {});
        framebuffer.swapBuffers(QRect(10, 10, 5, 5), Pen, {});
    }
    ASSERT_EQ(framebuffer.swaps.size(), 2u);
    EXPECT_EQ(framebuffer.swaps[0].region, QRegion(0, 0, 100, 80));
    EXPECT_EQ(framebuffer.swaps[0].flags, EPFramebuffer::UpdateFlags(UpdateFlag::FullRefresh));
    EXPECT_EQ(framebuffer.swaps[1].region, QRegion(10, 10, 5, 5));
    EXPECT_EQ(framebuffer.swaps[1].flags, EPFramebuffer::UpdateFlags());
    ASSERT_EQ(updated.count(), 2);
    EXPECT_EQ(updated[0][0].toRect(), QRect(10, 10, 5, 5));
    EXPECT_EQ(framebuffer.inits, 1);
}

TEST(EPFramebuffer, SwapIsClippedToTheImage)
{
    TestFramebuffer framebuffer(QSize(100, 80));
    QSignalSpy updated(&framebuffer, &EPFramebuffer::framebufferUpdated);
    std::lock_guard lock(framebuffer.mutex);
    // Of the 30 by 30 square at (90, 70) only 10 by 10 pixels lie in the image, and of the strip
    // from x = -10 the right 10 of its 20 columns. The signal carries one rectangle around both
    // pieces, here the whole image.
    framebuffer.swapBuffers(QRegion(90, 70, 30, 30) + QRegion(-10, 0, 20, 5),
                            framebuffer.screenModeMap(), {});
    EXPECT_EQ(framebuffer.swaps.at(0).region, QRegion(90, 70, 10, 10) + QRegion(0, 0, 10, 5));
    EXPECT_EQ(updated.at(0).at(0).toRect(), QRect(0, 0, 100, 80));
}

// Swapping a rectangle edits the stored map and does not replace it. Mono takes the shared pixels
// 40 to 49 in both directions away from UI, and what neither rectangle touched is still Content,
// the mode the map was built with.
TEST(EPFramebuffer, SwapOfARectangleKeepsTheOtherModes)
{
    TestFramebuffer framebuffer(QSize(100, 100));
    std::lock_guard lock(framebuffer.mutex);
    framebuffer.swapBuffers(QRect(0, 0, 50, 50), UI, {});
    framebuffer.swapBuffers(QRect(40, 40, 20, 20), Mono, {});
    const EPScreenModeMap &stored = framebuffer.screenModeMap();
    EXPECT_EQ(stored.region(UI), QRegion(0, 0, 50, 50) - QRegion(40, 40, 20, 20));
    EXPECT_EQ(stored.region(Mono), QRegion(40, 40, 20, 20));
    EXPECT_EQ(stored.region(Content),
              QRegion(0, 0, 100, 100) - QRegion(0, 0, 50, 50) - QRegion(40, 40, 20, 20));
    EXPECT_EQ(framebuffer.swaps.back().map.region(Mono), QRegion(40, 40, 20, 20));
}

TEST(EPFramebuffer, PenUpdateStoresTheBoundingRectangleOfThePenArea)
{
    TestFramebuffer framebuffer(QSize(100, 100));
    EPScreenModeMap map(QSize(100, 100));
    // The upright arm covers rows 10 to 49 and the lying arm columns 10 to 49, so the box around
    // the L is 40 by 40 at (10, 10). The backend gets the exact L, while the stored map marks the
    // box as Pen.
    const QRegion lShape = QRegion(10, 10, 10, 40) + QRegion(10, 40, 40, 10);
    map.setModeForRegion(lShape, Pen);
    std::lock_guard lock(framebuffer.mutex);
    framebuffer.swapBuffers(lShape, map, UpdateFlag::PenUpdate);
    EXPECT_EQ(framebuffer.swaps.at(0).map.region(Pen), lShape);
    EXPECT_EQ(framebuffer.screenModeMap().region(Pen), QRegion(10, 10, 40, 40));
}

TEST(EPFramebuffer, GhostControl)
{
    TestFramebuffer framebuffer(QSize(30, 20));
    framebuffer.scheduleGhostRemoval();
    // Swaps at once, without waiting for a caller's next swap, and syncs one time.
    framebuffer.clearGhosting();
    ASSERT_EQ(framebuffer.swaps.size(), 1u);
    EXPECT_EQ(framebuffer.swaps[0].region, QRegion(0, 0, 30, 20));
    EXPECT_TRUE(framebuffer.swaps[0].flags.testFlag(UpdateFlag::FullRefresh));
    EXPECT_EQ(framebuffer.syncs, 1);
    // BlinkNow took the scheduled removal with it: the next swap is partial again.
    {
        std::lock_guard lock(framebuffer.mutex);
        framebuffer.swapBuffers(QRect(1, 1, 2, 2), Pen, {});
    }
    EXPECT_EQ(framebuffer.swaps.back().region, QRegion(1, 1, 2, 2));

    qztest::CategoryLogCapture log("qz.framebuffer");
    framebuffer.ghostControl(EPFramebuffer::GhostControlMode::BleachNow);
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList({"incompatible ghost control mode BleachNow"}));
    // The refused mode only logs: the two swaps are still the full one from clearGhosting and the
    // partial one after it.
    EXPECT_EQ(framebuffer.swaps.size(), 2u);
}

TEST(EPFramebuffer, HasCapability)
{
    using Capability = EPFramebuffer::Capability;
    struct Row
    {
        const char *name;
        EPFramebuffer::Capabilities have;
        Capability asked;
        bool expected;
    };
    // None is the special case: it is present only when the framebuffer has no capability at all,
    // so asking for it works as a test for an empty set.
    const std::vector<Row> rows = {
        {"none of none", {}, Capability::None, true},
        {"none of some", Capability::Color, Capability::None, false},
        {"colour of colour", Capability::Color, Capability::Color, true},
        {"grey of colour", Capability::Color, Capability::FastGrayscale, false},
        {"grey of both", Capability::Color | Capability::FastGrayscale, Capability::FastGrayscale,
         true},
    };
    TestFramebuffer framebuffer;
    for (const Row &row : rows) {
        framebuffer.setCapabilities(row.have);
        EXPECT_EQ(framebuffer.hasCapability(row.asked), row.expected) << row.name;
    }
}

TEST(EPFramebuffer, PresentationModeSignalsOnlyAChange)
{
    TestFramebuffer framebuffer;
    QSignalSpy changed(&framebuffer, &EPFramebuffer::presentationModeChanged);
    // Default is already the starting mode, so setting it must stay silent.
    framebuffer.setPresentationMode(EPFramebuffer::PresentationMode::Default);
    EXPECT_EQ(changed.count(), 0);
    framebuffer.setPresentationMode(EPFramebuffer::PresentationMode::Magazine);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(framebuffer.presentationMode(), EPFramebuffer::PresentationMode::Magazine);
}

TEST(EPFramebuffer, InstanceIsCreatedOnTheMainThreadOnly)
{
    // Clears a forced instance, so that instance() has to go through the creation path that this
    // test is about.
    EPFramebuffer::forceInstance(nullptr);
    qztest::CategoryLogCapture log("qz.framebuffer");
    // A non-null start value that is never dereferenced: the null seen later can only have been
    // returned by instance().
    EPFramebuffer *fromWorker = reinterpret_cast<EPFramebuffer *>(1);
    std::unique_ptr<QThread> worker(
        QThread::create([&] { fromWorker = EPFramebuffer::instance(); }));
    worker->start();
    // Waiting for the thread to end makes it valid to read fromWorker here without a lock.
    worker->wait();
    EXPECT_EQ(fromWorker, nullptr);
    EXPECT_EQ(
        log.messages(QtCriticalMsg),
        QStringList({"EPFramebuffer is being created outside the application's main thread!"}));
    EPFramebuffer *created = EPFramebuffer::instance();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->backend(), EPFramebuffer::Backend::Desktop);
    EXPECT_EQ(EPFramebuffer::instance(), created);
    // A forced instance takes over while it lives; the program's own one comes back after.
    {
        TestFramebuffer forced;
        EXPECT_EQ(EPFramebuffer::instance(), &forced);
    }
    EXPECT_EQ(EPFramebuffer::instance(), created);
}

// The lock tells framebuffer objects apart, not just processes: the second object in the same
// program is refused while the first one holds it.
TEST(EPFramebuffer, LockFileKeepsASecondFramebufferOff)
{
    TestFramebuffer first;
    TestFramebuffer second;
    qztest::CategoryLogCapture log("qz.framebuffer");
    EXPECT_TRUE(first.checkLockFile());
    EXPECT_FALSE(second.checkLockFile());
    EXPECT_EQ(
        log.messages(QtCriticalMsg),
        QStringList({"Failed to lock epframebuffer. Is there another EPFramebuffer instance?"}));
}

TEST(EPFramebufferDesktop, CapabilityWords)
{
    using Capability = EPFramebuffer::Capability;
    struct Row
    {
        const char *words;
        EPFramebuffer::Capabilities expected;
    };
    // Words are split at commas and compared exactly. The blank in " fgs" makes it an unknown
    // word, upper case does not match, and empty pieces are skipped, so ",,color," still yields
    // Color.
    const std::vector<Row> rows = {
        {"color,fgs", Capability::Color | Capability::FastGrayscale},
        {"fgs", Capability::FastGrayscale},
        {"color, fgs", Capability::Color},
        {"Color,FGS", {}},
        {"", {}},
        {",,color,", Capability::Color},
    };
    for (const Row &row : rows)
        EXPECT_EQ(EPFramebufferDesktop::parseCapabilities(QString::fromLatin1(row.words)),
                  row.expected)
            << '"' << row.words << '"';
    EPFramebufferDesktop::Settings settings;
    // The same words, given through the settings, must show up in the capabilities of the finished
    // framebuffer.
    settings.capabilities = QStringLiteral("fgs");
    EPFramebufferDesktop framebuffer(settings);
    EXPECT_FALSE(framebuffer.hasCapability(Capability::Color));
    EXPECT_TRUE(framebuffer.hasCapability(Capability::FastGrayscale));
}

} // namespace
