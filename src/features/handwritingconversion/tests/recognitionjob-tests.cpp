// Selection jobs end to end against the local cloud, which reads the strokes: the words come
// back as clipboard paragraphs; failed requests are sent again up to three times; a stopped
// service gives the network error, and a new conversion succeeds once it is back; a selection
// without writing has nothing to send.

#include "cloud-job-fixture.h"

#include "handwritingconversion/recognitiontask.h"

#include "scene/model/sceneitem-image.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using hwctest::clipboardParagraphs;
using Status = RecognitionJob::Status;
using ConvertError = RecognitionJob::ConvertError;

class SelectionJob : public hwctest::CloudJobFixture
{ };

TEST_F(SelectionJob, WrittenWordsReachTheClipboardAsParagraphs)
{
    auto items = written("hello world", {100, 200});
    items.append(written("quiet river", {100, 400}));
    const auto job = selectionJob(items);
    QSignalSpy finished(job.get(), &RecognitionJob::finished);
    ASSERT_TRUE(waitForEnd(*job));
    EXPECT_EQ(job->status(), Status::Done) << int(job->error());
    EXPECT_EQ(job->progress(), 1.0);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(job->finishedPages(), 1);
    const SceneClipboardText clipboard = job->formattedTextToClipboardText();
    EXPECT_EQ(clipboardParagraphs(clipboard), QStringList({"hello world", "quiet river"}));
    EXPECT_TRUE(clipboard.text.isEmpty());
    EXPECT_TRUE(clipboard.image.isNull());
}

TEST_F(SelectionJob, ASelectionWithoutWritingEndsInItsConstructor)
{
    Line dot = lineThrough({{10, 10}});
    Line eraser = lineThrough({{10, 10}, {50, 50}});
    eraser.setTool(Line::Eraser);
    const QList<std::shared_ptr<SceneItem>> rows[] = {
        {},
        {std::make_shared<SceneLineItem>(dot), std::make_shared<SceneLineItem>(eraser)},
    };
    for (const auto &items : rows) {
        const auto job = selectionJob(items);
        EXPECT_EQ(job->status(), Status::Error);
        EXPECT_EQ(job->error(), ConvertError::NoTasks);
        EXPECT_TRUE(job->formattedTextToClipboardText().container.paragraphs.empty());
    }
}

TEST_F(SelectionJob, FailedRequestsAreSentAgainUpToThreeTimes)
{
    const struct
    {
        int failures;
        Status status;
        ConvertError error;
    } rows[] = {
        {2, Status::Done, ConvertError::NoError},
        // Every send fails: the third ends the job.
        {100, Status::Error, ConvertError::NetworkError},
    };
    for (const auto &row : rows) {
        // Connections closed without an answer reach the task as failures: the request layer
        // retries only what brought a status (Qt sends a request again by itself when a
        // connection it reused closes, so the count of faults is no count of sends).
        setFault({{"kind", "drop"}, {"path", "/convert/"}, {"count", row.failures}});
        const auto job = selectionJob(written("seven", {100, 200}));
        ASSERT_TRUE(waitForEnd(*job)) << row.failures;
        EXPECT_EQ(job->status(), row.status) << row.failures;
        EXPECT_EQ(job->error(), row.error) << row.failures;
        setFault({{"kind", "clear"}});
    }
}

TEST_F(SelectionJob, AStoppedServiceGivesTheNetworkErrorAndANewConversionSucceedsAfterItsRestart)
{
    // The service goes while the request waits for its answer.
    setFault({{"kind", "delay"}, {"path", "/convert/"}, {"milliseconds", 3000}});
    const auto job = selectionJob(written("seven", {100, 200}));
    QTest::qWait(500);
    ASSERT_TRUE(cloud.stop()) << cloud.errorString().toStdString();
    ASSERT_TRUE(waitForEnd(*job));
    EXPECT_EQ(job->status(), Status::Error);
    EXPECT_EQ(job->error(), ConvertError::NetworkError);

    ASSERT_TRUE(cloud.restart()) << cloud.errorString().toStdString();
    const auto again = selectionJob(written("seven", {100, 200}));
    ASSERT_TRUE(waitForEnd(*again));
    EXPECT_EQ(again->status(), Status::Done) << int(again->error());
    EXPECT_EQ(again->plainText().toLower(), "seven");
}

TEST_F(SelectionJob, NothingReadGivesNoText)
{
    // A scribble no letter is read from: every request succeeds, the text is empty.
    QList<std::shared_ptr<SceneItem>> items {
        std::make_shared<SceneLineItem>(lineThrough({{100, 100}, {101, 300}}))};
    const auto job = selectionJob(items);
    ASSERT_TRUE(waitForEnd(*job));
    EXPECT_EQ(job->status(), Status::Error);
    EXPECT_EQ(job->error(), ConvertError::NoText) << job->plainText().toStdString();
}

} // namespace
