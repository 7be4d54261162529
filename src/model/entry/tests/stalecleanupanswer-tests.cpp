#include "document/stalecleanupanswer.h"

#include "testsupport/category-log.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

using qztest::CategoryLogCapture;

// The library hears exactly one answer whichever way the worker's answer comes.
TEST(StaleCleanupAnswerAlone, AnswersOnce)
{
    struct Case
    {
        const char *name;
        // The worker's answer, queued before the fallback (as its jobs ran first), after
        // it, or not at all.
        std::optional<bool> before;
        std::optional<bool> after;
        std::vector<bool> answers;
        int warnings;
    };
    const Case cases[] = {
        {"the worker answers", true, std::nullopt, {true}, 0},
        {"the worker answers a failure", false, std::nullopt, {false}, 0},
        {"the worker ends without an answer", std::nullopt, std::nullopt, {false}, 1},
        {"a late answer is dropped", std::nullopt, true, {false}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        std::vector<bool> answers;
        StaleCleanupAnswer cleanup(&context, entry::Id("doc"),
                                   [&](bool success) { answers.push_back(success); });
        CategoryLogCapture log("qz.document.entry");
        const auto queueWorkerAnswer = [&](bool success) {
            QMetaObject::invokeMethod(
                &context, [&cleanup, success] { cleanup.onWorkerAnswer(success); },
                Qt::QueuedConnection);
        };
        cleanup.expect();
        if (c.before)
            queueWorkerAnswer(*c.before);
        cleanup.queueFallback();
        if (c.after)
            queueWorkerAnswer(*c.after);
        EXPECT_TRUE(answers.empty()) << "nothing before the context's thread runs";
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(log.messages(QtWarningMsg).size(), c.warnings);
    }
}

// A request that ends at once answers whatever was still owed, and the owed answer then
// counts as given.
TEST(StaleCleanupAnswerAlone, AnAnswerNowSettlesWhatWasOwed)
{
    QObject context;
    std::vector<bool> answers;
    StaleCleanupAnswer cleanup(&context, entry::Id("doc"),
                               [&](bool success) { answers.push_back(success); });
    cleanup.expect();
    cleanup.queueFallback();
    cleanup.answer(false);
    cleanup.onWorkerAnswer(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, std::vector<bool> {false});

    // Without one owed, an answer now is still given.
    cleanup.answer(true);
    EXPECT_EQ(answers, (std::vector<bool> {false, true}));
}

// A context that ended takes its queued fallback with it.
TEST(StaleCleanupAnswerAlone, NoFallbackAfterTheContextEnded)
{
    std::vector<bool> answers;
    auto context = std::make_unique<QObject>();
    StaleCleanupAnswer cleanup(context.get(), entry::Id("doc"),
                               [&](bool success) { answers.push_back(success); });
    cleanup.expect();
    cleanup.queueFallback();
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.empty());
}

} // namespace
