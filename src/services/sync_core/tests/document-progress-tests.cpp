#include "sync_core/document-progress.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qzsync;

const char *kDoc = "00000000-0000-4000-8000-000000000001";

entry::file::Path docPath(const char *suffix)
{
    return entry::file::Path(QByteArray(kDoc) + suffix);
}

// Documents 1 to n, or first to last.
std::vector<entry::Id> documents(int first, int last)
{
    std::vector<entry::Id> ids;
    for (int n = first; n <= last; ++n)
        ids.emplace_back(QUuid::fromString(
            QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))));
    return ids;
}

// The documents of those numbers, in the order given.
std::vector<entry::Id> someOf(std::initializer_list<int> numbers)
{
    std::vector<entry::Id> ids;
    for (const int n : numbers)
        ids.push_back(documents(n, n).front());
    return ids;
}

// The ids as the progress is told them: views of their bytes, which the ids outlive.
std::vector<QByteArrayView> viewsOf(const std::vector<entry::Id> &ids)
{
    std::vector<QByteArrayView> views;
    for (const entry::Id &id : ids)
        views.push_back(id.toByteArrayView());
    return views;
}

TEST(DocumentProgress, ReportsInSteps)
{
    const struct
    {
        qint64 bytes;
        bool reported;
        double fraction;
    } rows[] = {{3, true, 0.03}, {5, false, 0},    {60, true, 0.6},
                {62, false, 0},  {100, true, 1.0}, {100, false, 0}};
    DocumentProgress progress;
    QSignalSpy spy(&progress, &DocumentProgress::documentProgress);
    progress.onJobScheduled(docPath("/p.qz"), "abc", 100);
    for (const auto &row : rows) {
        spy.clear();
        progress.onProgress(docPath("/p.qz"), "abc", row.bytes, 100, ProgressType::Download);
        ASSERT_EQ(spy.size(), row.reported ? 1 : 0) << row.bytes;
        if (row.reported) {
            EXPECT_DOUBLE_EQ(spy[0][1].toDouble(), row.fraction) << row.bytes;
            EXPECT_EQ(spy[0][0].value<entry::Id>(), entry::Id(kDoc));
        }
    }
}

TEST(DocumentProgress, IgnoredInputs)
{
    DocumentProgress progress;
    QSignalSpy documents(&progress, &DocumentProgress::documentProgress);
    QSignalSpy stats(&progress, &DocumentProgress::syncProgressChanged);
    progress.onJobScheduled(docPath("/z"), "h", 0);
    progress.onProgress(docPath("/z"), "h", 0, 0, ProgressType::Upload);
    progress.onJobScheduled(entry::file::Path("."), "h", 10);
    progress.onJobScheduled(docPath("/y"), "root", 10);
    progress.onProgress(entry::file::Path("."), "h", 5, 10, ProgressType::Upload);
    {
        qztest::CategoryLogCapture log("qz.synchronizer");
        progress.onJobScheduled(entry::file::Path("trash/x"), "h", 10);
        progress.onProgress(entry::file::Path("trash/x"), "h", 5, 10, ProgressType::Upload);
        EXPECT_EQ(log.messages(QtWarningMsg).size(), 2);
    }
    EXPECT_EQ(documents.size(), 0);
    EXPECT_EQ(stats.size(), 0);
    EXPECT_EQ(progress.stats().progress, 0.0);
}

TEST(DocumentProgress, BatchesAndCounts)
{
    DocumentProgress progress;
    progress.updateDocumentCount(viewsOf(documents(1, 4)), 1);
    EXPECT_EQ(progress.batchCount(), 4);
    progress.setBatch(1);
    progress.onJobScheduled(docPath("/a"), "h", 100);
    progress.onProgress(docPath("/a"), "h", 50, 100, ProgressType::Upload);
    EXPECT_DOUBLE_EQ(progress.stats().progress, 0.375);

    DocumentProgress perDocument;
    perDocument.updateDocumentCount(viewsOf(documents(1, 10)), 0);
    EXPECT_EQ(perDocument.batchCount(), 10);
    perDocument.updateDocumentCount(viewsOf(documents(1, 130)), 64);
    EXPECT_EQ(perDocument.batchCount(), 10);
    EXPECT_EQ(perDocument.stats().documentCount, 130);

    DocumentProgress three;
    three.updateDocumentCount(viewsOf(documents(1, 130)), 64);
    EXPECT_EQ(three.batchCount(), 3);
}

// The counts of "n of m": a document is one of the sync however often it is left to move
// (a failed try, the next batch, a later round) or said to be done, and the done count rises
// as each one is, up to the documents the sync met and no further.
TEST(DocumentProgress, EachDocumentCountsOnceWhateverItTakes)
{
    struct Step
    {
        // Left to move at the start of a batch, or else one more document done.
        std::vector<entry::Id> toMove;
        int finished = 0;
    };
    const struct
    {
        const char *name;
        std::vector<Step> steps;
        qint32 done;
        qint32 count;
    } rows[] = {
        {"one by one", {{documents(1, 3)}, {{}, 1}, {{}, 2}}, 2, 3},
        {"finished twice", {{documents(1, 1)}, {{}, 1}, {{}, 1}}, 1, 1},
        // Three of five went up before the cloud refused; the next batch has the two left.
        {"retried after a failure",
         {{documents(1, 5)}, {{}, 1}, {{}, 2}, {{}, 3}, {documents(4, 5)}, {{}, 4}, {{}, 5}},
         5,
         5},
        // All five are left again, as a batch that failed left them, and two finish again.
        {"a batch tried again whole",
         {{documents(1, 5)}, {{}, 1}, {{}, 2}, {documents(1, 5)}, {{}, 1}, {{}, 2}, {{}, 3}},
         3,
         5},
        {"a round with new documents",
         {{documents(1, 1)}, {{}, 1}, {documents(1, 3)}, {{}, 2}},
         2,
         3},
        {"done though never left to move", {{documents(1, 1)}, {{}, 2}}, 1, 2},
        // Each batch names the documents in order, but nothing says they must be: one named
        // again after a later one is still the same document.
        {"named out of order",
         {{someOf({3, 1})}, {documents(1, 4)}, {someOf({4, 2, 5})}, {someOf({5, 1, 3})}},
         0,
         5},
        {"done first, then left to move in batch after batch",
         {{{}, 2}, {documents(1, 3)}, {documents(2, 3)}, {{}, 3}, {documents(2, 5)}},
         2,
         5},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        DocumentProgress progress;
        QSignalSpy spy(&progress, &DocumentProgress::syncProgressChanged);
        const std::vector<entry::Id> all = documents(1, 5);
        for (const Step &step : row.steps) {
            if (step.finished > 0) {
                const qsizetype before = spy.size();
                const qint32 doneBefore = progress.stats().documentsFinished;
                progress.onDocumentFinished(all[step.finished - 1]);
                // A document newly done is shown at once.
                if (progress.stats().documentsFinished > doneBefore) {
                    ASSERT_EQ(spy.size(), before + 1);
                }
            } else {
                progress.updateDocumentCount(viewsOf(step.toMove), 64);
            }
            EXPECT_LE(progress.stats().documentsFinished, progress.stats().documentCount);
        }
        EXPECT_EQ(progress.stats().documentsFinished, row.done);
        EXPECT_EQ(progress.stats().documentCount, row.count);
        ASSERT_FALSE(spy.isEmpty());
        EXPECT_EQ(spy.last()[0].value<ProgressStats>(), progress.stats());
    }
}

TEST(DocumentProgress, RetriesAndOverruns)
{
    DocumentProgress progress;
    QSignalSpy spy(&progress, &DocumentProgress::documentProgress);
    // A transfer scheduled again adds its size again.
    progress.onJobScheduled(docPath("/a"), "h", 100);
    progress.onJobScheduled(docPath("/a"), "h", 100);
    progress.onProgress(docPath("/a"), "h", 100, 100, ProgressType::Upload);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_DOUBLE_EQ(spy[0][1].toDouble(), 0.5);
    // More than announced shows 1.0; fewer after a restart never goes below 0.
    progress.onProgress(docPath("/a"), "h", 400, 100, ProgressType::Upload);
    EXPECT_DOUBLE_EQ(spy.last()[1].toDouble(), 1.0);
    progress.onProgress(docPath("/a"), "h", 0, 100, ProgressType::Upload);
    EXPECT_GE(spy.last()[1].toDouble(), 0.0);
}

// A download of a large library schedules a transfer for each of its files, and reads the
// schema of every document at its start: none of them is held past its own end or its
// document's, and a document transferred again later in the same sync shows the progress of
// that transfer as before.
TEST(DocumentProgress, AFinishedDocumentHoldsNoTransfers)
{
    const std::vector<entry::Id> ids = documents(1, 2);
    const auto pathOf = [&](int document, const char *file) {
        return entry::file::Path(ids[document].toByteArray() + '/' + file);
    };
    DocumentProgress progress;
    QSignalSpy spy(&progress, &DocumentProgress::documentProgress);
    for (const char *file : {"a.qz", "b.qz", "c.qz"}) {
        progress.onJobScheduled(pathOf(0, file), "h", 100);
        progress.onProgress(pathOf(0, file), "h", 100, 100, ProgressType::Download);
    }
    progress.onJobScheduled(pathOf(1, "a.qz"), "h", 100);
    progress.onProgress(pathOf(1, "a.qz"), "h", 40, 100, ProgressType::Download);
    EXPECT_EQ(progress.transfersHeld(), 4);
    // Ended before its document: the first, the last and the middle one of it.
    for (const char *file : {"a.qz", "c.qz"}) {
        progress.onTransferEnded(pathOf(0, file), "h");
        EXPECT_EQ(progress.transfersHeld(), 3) << file;
        progress.onJobScheduled(pathOf(0, file), "h", 0);
    }
    progress.onTransferEnded(pathOf(0, "b.qz"), "h");
    progress.onTransferEnded(pathOf(0, "b.qz"), "h");
    EXPECT_EQ(progress.transfersHeld(), 3);

    progress.onDocumentFinished(ids[0]);
    EXPECT_EQ(progress.transfersHeld(), 1);
    // The other document's transfer goes on where it was.
    progress.onProgress(pathOf(1, "a.qz"), "h", 100, 100, ProgressType::Download);
    EXPECT_DOUBLE_EQ(spy.last()[1].toDouble(), 1.0);

    // The finished one again, in a later round: half of what it has moved in this sync.
    progress.onJobScheduled(pathOf(0, "a.qz"), "h", 300);
    progress.onProgress(pathOf(0, "a.qz"), "h", 0, 300, ProgressType::Download);
    EXPECT_DOUBLE_EQ(spy.last()[1].toDouble(), 0.5);
    EXPECT_EQ(spy.last()[0].value<entry::Id>(), ids[0]);
    progress.onDocumentFinished(ids[1]);
    progress.onDocumentFinished(ids[0]);
    EXPECT_EQ(progress.transfersHeld(), 0);
}

TEST(DocumentProgress, StatsSignalOnlyOnChange)
{
    DocumentProgress progress;
    QSignalSpy spy(&progress, &DocumentProgress::syncProgressChanged);
    progress.setPhase(0);
    progress.setRateLimited(false);
    progress.setBatch(0);
    EXPECT_EQ(spy.size(), 0);
    progress.setPhase(3);
    progress.setRateLimited(true);
    progress.setBatch(2);
    EXPECT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.last()[0].value<ProgressStats>().phase, 3);
}

} // namespace
