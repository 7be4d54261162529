/*
 * Checks copy, cut and paste of a page's text against a real scene. The clipboard object posts the
 * work, the scene answers with textCopied, and the fixture collects that content, which the tests
 * pass back to pasteText themselves. Content sent by the scene can be read only after settle,
 * while page() does its own waiting.
 */
#include "page-fixture.h"

#include "testsupport/qstring-print.h"

#include "controller/textclipboard.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/model/scene.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A notebook's first page whose text reads "Hello world" with "world" selected, and what
// the scene sends to the clipboard.
struct ClipboardFixture : controllertest::PageFixture
{
    ClipboardFixture() : clipboard(poster)
    {
        // A queued connection keeps its arguments through Qt's meta-type system, so the type is
        // registered before the connection is made.
        qRegisterMetaType<SceneClipboardText>();
        onScene(pageId(), [this](Scene &scene) {
            // The worker object serves as the context: the handler runs in the thread that object
            // lives in and not where the scene emits, so copied is not filled from the scene's
            // thread.
            QObject::connect(
                &scene, &Scene::textCopied, worker.get(),
                [this](const SceneClipboardText &content) { copied.push_back(content); },
                Qt::QueuedConnection);
            scene.createRootDocument(std::nullopt);
            SceneParticipant *participant = scene.participant();
            participant->focusAtPoint(std::nullopt, false);
            participant->replaceText(QStringLiteral("Hello world"), 0, 0, 11, {});
            // Comes last because the positions refer to the text just put in: "Hello " takes up 0
            // to 6 and "world" 6 to 11.
            participant->setSelection(6, 11);
        });
    }

    // Reads the text and the undo count in one job, so the two belong to the same moment. A page
    // without text gives an empty string. As onScene waits for its job, work posted earlier has
    // run by then too.
    std::pair<QString, int> page()
    {
        std::pair<QString, int> seen;
        onScene(
            pageId(),
            [&](Scene &scene) {
                const auto text = scene.rootText();
                seen = {text ? text->textAt(0, text->length()) : QString(),
                        scene.actionStack()->undoCount()};
            },
            false);
        return seen;
    }

    TextClipboard clipboard;
    std::vector<SceneClipboardText> copied;
};

TEST(TextClipboard, ACutTextPastedBackReportsWhereItWentAsOneUndoStep)
{
    ClipboardFixture fixture;
    // The fixture's own edits may have left undo steps, so the counts are compared with this start
    // and not with 0.
    const int start = fixture.page().second;
    fixture.clipboard.cutSelectedText();
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.copied.size(), 1u);
    const SceneClipboardText content = fixture.copied.front();
    EXPECT_EQ(content.text, QStringLiteral("world"));
    // The source page travels with the content, for the anchored items' layers.
    EXPECT_EQ(content.secondText, fixture.pageId());
    EXPECT_EQ(fixture.page(), std::make_pair(QStringLiteral("Hello "), start + 1));

    // Shared with the callback by value, so it lives as long as either side needs it, and atomic
    // because the callback may run on another thread. A -1 left in place would show that no report
    // came.
    auto where = std::make_shared<std::pair<std::atomic<int>, std::atomic<qsizetype>>>(-1, -1);
    fixture.clipboard.pasteText(content, false, false, [where](int position, qsizetype length) {
        where->first = position;
        where->second = length;
    });
    // No settle is needed before this: page() posts its job behind the paste and waits for it.
    EXPECT_EQ(fixture.page(), std::make_pair(QStringLiteral("Hello world"), start + 2));
    // The cut left the cursor after "Hello ", at position 6, and "world" is 5 long.
    EXPECT_EQ(where->first.load(), 6);
    EXPECT_EQ(where->second.load(), 5);
}

TEST(TextClipboard, APasteMergedWithThePreviousStepAddsNoUndoStep)
{
    ClipboardFixture fixture;
    fixture.clipboard.copySelectedText();
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.copied.size(), 1u);
    // Taken after the copy, so the comparison covers the paste alone.
    const auto before = fixture.page();
    EXPECT_EQ(before.first, QStringLiteral("Hello world"));
    // The empty function means that nobody is told where the text went.
    fixture.clipboard.pasteText(fixture.copied.front(), true, true, {});
    const auto after = fixture.page();
    // Pasted over the selection it came from.
    EXPECT_EQ(after.first, QStringLiteral("Hello world"));
    EXPECT_EQ(after.second, before.second);
}

TEST(TextClipboard, ACopyWithoutASelectionSendsNothing)
{
    ClipboardFixture fixture;
    fixture.onScene(fixture.pageId(), [](Scene &scene) { scene.participant()->clearSelection(); });
    const auto before = fixture.page();
    fixture.clipboard.copySelectedText();
    // Without a selection even a cut must leave the page alone. Comparing the pair checks the text
    // and the undo count together.
    fixture.clipboard.cutSelectedText();
    ASSERT_TRUE(fixture.settle());
    EXPECT_TRUE(fixture.copied.empty());
    EXPECT_EQ(fixture.page(), before);
}

} // namespace
