// The queue runs its tasks one after another, keeps them in the order they finished, and
// passes a failure on with the failed task left at its head to be started again.

#include "handwritingconversion/recognitionqueue.h"
#include "handwritingconversion/recognitiontask.h"

#include "http/reply.h"
#include "http/request.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Answers each send at once with the next status of the list (200 once it runs out).
struct Answers
{
    // One status for each send, in the order of the sends and shared by every task that uses this
    // object: with {500}, the first send gets 500 and the second and later ones 200.
    std::vector<int> statuses;
    int sends = 0;

    RecognitionTask::SendFunction sender()
    {
        // The callback runs before the send returns, so a whole run of the queue is over when
        // start() comes back and no event loop is needed. The lambda holds this, so the tests
        // declare Answers before the queue, which is then destroyed first.
        return [this](const QJsonObject &, RecognitionTask::ReplyCallback &&callback) {
            const int status = size_t(sends) < statuses.size() ? statuses[size_t(sends)] : 200;
            ++sends;
            const http::Request request(http::RequestMethod::Post, "/convert/v1/handwriting",
                                        http::AuthMode::Token);
            callback(http::Reply(
                http::ReplyData {request, status, {}, std::make_unique<http::ReplyReader>()}));
        };
    }
};

TEST(RecognitionQueue, RunsItsTasksInTurnAndKeepsThemInTheOrderTheyFinished)
{
    Answers answers;
    RecognitionQueue queue;
    for (int page = 0; page < 3; ++page)
        queue.enqueue(std::make_unique<RecognitionTask>(page, "en_US", answers.sender()));
    // Both spies must be attached before start(), as all signals are emitted inside that call.
    QSignalSpy subtasks(&queue, &RecognitionQueue::subtaskFinished);
    QSignalSpy finished(&queue, &RecognitionQueue::finished);
    queue.start();
    EXPECT_EQ(subtasks.size(), 3);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(queue.pendingCount(), 0);
    ASSERT_EQ(queue.completedCount(), 3);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(queue.completedTasks()[size_t(page)]->pageIndex(), page);
}

TEST(RecognitionQueue, AFailedTaskStaysAtTheHeadAndGoesOnWhenStartedAgain)
{
    Answers answers {{500}};
    RecognitionQueue queue;
    queue.enqueue(std::make_unique<RecognitionTask>(0, "en_US", answers.sender()));
    queue.enqueue(std::make_unique<RecognitionTask>(1, "en_US", answers.sender()));
    std::vector<std::pair<RecognitionTask *, RecognitionJob::ConvertError>> failed;
    QObject::connect(&queue, &RecognitionQueue::failed,
                     [&failed](RecognitionTask *task, RecognitionJob::ConvertError error) {
                         failed.emplace_back(task, error);
                     });
    QSignalSpy subtasks(&queue, &RecognitionQueue::subtaskFinished);
    QSignalSpy finished(&queue, &RecognitionQueue::finished);
    queue.start();
    ASSERT_EQ(failed.size(), 1);
    RecognitionTask *task = failed[0].first;
    ASSERT_TRUE(task);
    EXPECT_EQ(task->pageIndex(), 0);
    // The reply carries status 500 and no http error, which classifies as Unknown.
    EXPECT_EQ(failed[0].second, RecognitionJob::ConvertError::Unknown);
    EXPECT_EQ(subtasks.size(), 0);
    // The failed task still counts as pending, next to page 1, which has not been sent.
    EXPECT_EQ(queue.pendingCount(), 2);

    // Starting the task itself is enough. Its success lets the queue go on to page 1, so both
    // subtasks end inside this call.
    task->start();
    EXPECT_EQ(task->attemptCount(), 2);
    EXPECT_EQ(subtasks.size(), 2);
    EXPECT_EQ(finished.size(), 1);
    // Page 0 was sent twice (500, then 200) and page 1 once.
    EXPECT_EQ(answers.sends, 3);
}

TEST(RecognitionQueue, AnEmptyQueueStartsNothing)
{
    RecognitionQueue queue;
    QSignalSpy finished(&queue, &RecognitionQueue::finished);
    queue.start();
    // A caller cannot wait for finished on an empty queue, since it is not emitted.
    EXPECT_EQ(finished.size(), 0);
}

} // namespace
