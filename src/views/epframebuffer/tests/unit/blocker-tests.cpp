// The blocker and the screen-mode item where Qt Quick's render loop is its own (this
// executable never installs the e-paper one).

#include "epframebuffer/eprenderblocker.h"
#include "epframebuffer/eprenderloop.h"
#include "epframebuffer/epscreenmodeitem.h"
#include "testsupport/qml-window.h"

#include <QSGOpacityNode>
#include <QSGTransformNode>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The second start meets a running block and must not signal again, so the count is 1 after both
// calls and 2 once the 50 ms deadline has ended the block. The 2000 ms are only an upper limit:
// qWaitFor returns as soon as its condition holds.
TEST(EPRenderBlocker, WithoutTheRenderLoopItStillTogglesAndExpires)
{
    ASSERT_EQ(EPRenderLoop::active(), nullptr);
    EPRenderBlocker blocker;
    EXPECT_EQ(blocker.deadline(), 3141);
    blocker.setReason(QStringLiteral("page turn"));
    blocker.setDeadline(50);
    QSignalSpy toggled(&blocker, &EPRenderBlocker::isBlockingUpdatesChanged);
    blocker.start();
    blocker.start();
    EXPECT_TRUE(blocker.isBlockingUpdates());
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !blocker.isBlockingUpdates(); }, 2000));
    EXPECT_EQ(toggled.count(), 2);
}

TEST(EPRenderBlocker, DeadlinesOfTenSecondsWarn)
{
    struct Row
    {
        int deadline;
        bool warns;
    };
    // 9999 is the last quiet value and 10000 the first that warns; the deadline is accepted in
    // both cases.
    for (const Row &row : {Row {9999, false}, Row {10000, true}}) {
        EPRenderBlocker blocker;
        qztest::QmlWarnings warnings;
        blocker.setDeadline(row.deadline);
        EXPECT_EQ(blocker.deadline(), row.deadline);
        const QStringList seen = warnings.take();
        EXPECT_EQ(seen.size(), row.warns ? 1 : 0) << row.deadline;
        if (row.warns) {
            EXPECT_TRUE(seen[0].endsWith("Setting a deadline >= 10s. That is a really long time. "
                                         "Do you know what you're doing?"));
        }
    }
}

TEST(EPRenderBlocker, DeadlineChangeRestartsARunningBlock)
{
    EPRenderBlocker blocker;
    blocker.start();
    QTest::qWait(20);
    // Had the running block kept its default deadline of 3141 ms, the remaining time could not
    // exceed 4500. A value above that shows that the block was restarted with the new 5000 ms.
    blocker.setDeadline(5000);
    // Coarse timers may count up to 5 % short.
    EXPECT_GT(blocker.remainingTime(), 4500);
    EXPECT_TRUE(blocker.isBlockingUpdates());
}

// While a block runs, a new reason is refused with a warning and no signal. After stop the same
// call succeeds, which shows that the refusal depends on the running state and not on the text.
TEST(EPRenderBlocker, ReasonOfARunningBlockerStays)
{
    EPRenderBlocker blocker;
    blocker.setReason(QStringLiteral("first"));
    blocker.start();
    QSignalSpy changed(&blocker, &EPRenderBlocker::reasonChanged);
    qztest::QmlWarnings warnings;
    blocker.setReason(QStringLiteral("second"));
    EXPECT_EQ(blocker.reason(), QStringLiteral("first"));
    EXPECT_EQ(changed.count(), 0);
    const QStringList seen = warnings.take();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(
        seen[0].endsWith("Rejecting a reason change on a running EPRenderBlocker: first->second"))
        << seen[0].toStdString();
    blocker.stop();
    blocker.setReason(QStringLiteral("second"));
    EXPECT_EQ(changed.count(), 1);
}

// updatePaintNode is protected in QQuickItem; the using declaration makes it callable from the
// test.
class ModeItem : public EPScreenModeItem
{
public:
    using EPScreenModeItem::updatePaintNode;
};

// Setting Mono twice signals once, since setMode returns early on an unchanged value. Both
// arguments of updatePaintNode may be null here because it returns before it looks at the old
// node.
TEST(EPScreenModeItem, WithoutTheRenderLoopItAddsNoNode)
{
    ModeItem item;
    EXPECT_EQ(item.mode(), EPScreenModeItem::Mode::UI);
    EXPECT_TRUE(item.flags().testFlag(QQuickItem::ItemHasContents));
    QSignalSpy changed(&item, &EPScreenModeItem::modeChanged);
    item.setMode(EPScreenModeItem::Mode::Mono);
    item.setMode(EPScreenModeItem::Mode::Mono);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(item.updatePaintNode(nullptr, nullptr), nullptr);
}

// from compares type numbers, so the stock Qt node classes are tried to show that none of them is
// mistaken for a screen mode node. A fresh node starts with mode 3, the index of UI in the table
// of epScreenModeName, and with a null rectangle.
TEST(EPScreenModeNode, FromFindsOnlyScreenModeNodes)
{
    QSGNode basic;
    QSGGeometryNode geometry;
    QSGTransformNode transform;
    QSGClipNode clip;
    QSGOpacityNode opacity;
    QSGRootNode root;
    EPScreenModeNode mode;
    for (QSGNode *node :
         std::initializer_list<QSGNode *> {&basic, &geometry, &transform, &clip, &opacity, &root})
        EXPECT_EQ(EPScreenModeNode::from(node), nullptr) << int(node->type());
    EXPECT_EQ(EPScreenModeNode::from(&mode), &mode);
    EXPECT_EQ(mode.mode, 3);
    EXPECT_TRUE(mode.rect.isNull());
}

} // namespace
