#include "sync_core/document-progress.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qzsync;

const char *kDoc = "00000000-0000-4000-8000-000000000001";

entry::file::Path docPath(const char *suffix)
{
    return entry::file::Path(QByteArray(kDoc) + suffix);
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
    progress.updateDocumentCount(4, 1);
    EXPECT_EQ(progress.batchCount(), 4);
    progress.setBatch(1);
    progress.onJobScheduled(docPath("/a"), "h", 100);
    progress.onProgress(docPath("/a"), "h", 50, 100, ProgressType::Upload);
    EXPECT_DOUBLE_EQ(progress.stats().progress, 0.375);

    DocumentProgress perDocument;
    perDocument.updateDocumentCount(10, 0);
    EXPECT_EQ(perDocument.batchCount(), 10);
    perDocument.updateDocumentCount(130, 64);
    EXPECT_EQ(perDocument.batchCount(), 10);
    EXPECT_EQ(perDocument.stats().documentCount, 130);

    DocumentProgress three;
    three.updateDocumentCount(130, 64);
    EXPECT_EQ(three.batchCount(), 3);

    DocumentProgress finished;
    finished.updateDocumentCount(1, 64);
    finished.onDocumentTransfersFinished(entry::Id(kDoc));
    finished.onDocumentTransfersFinished(entry::Id(kDoc));
    EXPECT_EQ(finished.stats().documentsFinished, 2);
    EXPECT_EQ(finished.stats().documentCount, 2);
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
