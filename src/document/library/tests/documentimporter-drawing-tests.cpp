// An import waits for the document's worker to draw the first page of the file. A page whose
// drawing takes minutes must neither hold quitting nor outlast the import's time budget, and
// the import it ends leaves nothing of itself in the library.

#include "documentimporter-test-support.h"

#include "pdf-inflating-images.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace pefm::libs::library;
using librarytest::DocumentImporterTest;

namespace {

class SlowFirstPageTest : public DocumentImporterTest
{
protected:
    QStringList libraryFiles() const
    {
        return QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // A hundred images each just within the bound of what one image may inflate to: each takes
    // a second or more to draw, the page minutes.
    static QByteArray slowPage()
    {
        return pdftest::inflatingImagesDocument(
            std::vector<pdftest::InflatingImage>(100, {23000, 23000}));
    }
};

TEST_F(SlowFirstPageTest, DestroyingTheImporterStopsTheDrawingOfTheFirstPage)
{
    const QStringList before = libraryFiles();
    enqueue(source("slow.pdf", slowPage()));
    // Read and stored; its first page comes next.
    ASSERT_TRUE(librarytest::waitUntil(
        [&] { return !QDir(root()).entryList({QStringLiteral("*.content")}).isEmpty(); }, 60000));
    QElapsedTimer waited;
    waited.start();
    importer.reset();
    // One image more at most; the bound only tells that from the whole page.
    EXPECT_LT(waited.elapsed(), 60000);
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_EQ(libraryFiles(), before);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(SlowFirstPageTest, AnImportWhoseFirstPageOutlastsTheBudgetIsRefusedAndLeavesNothing)
{
    const QStringList before = libraryFiles();
    importer->setTimeBudget(std::chrono::seconds(2));
    const QUrl slow = source("slow.pdf", slowPage());
    enqueue(slow);
    ASSERT_TRUE(drained(60000));
    EXPECT_EQ(events.count("failed slow.pdf"), 1);
    EXPECT_EQ(reported,
              QStringList {DocumentImporter::problemText(DocumentImporter::Problem::TooSlow,
                                                         slow.fileName())});
    EXPECT_TRUE(importedDocuments.empty());
    EXPECT_EQ(libraryFiles(), before);
}

} // namespace
