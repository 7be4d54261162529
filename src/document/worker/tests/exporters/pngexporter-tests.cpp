/*
 * Checks the names the PNG exporter gives its page files and the images it writes into the folder
 * in settings.path. The naming tests only fill in fields and call pageFileName, so nothing reaches
 * the disk. The writing tests use an ExportLibrary: prepare() readies the exporter, then run()
 * calls back with each page's position so that the test can set contentImage, which becomes that
 * page's file.
 */
#include "export-test-support.h"

#include "pngexporter/pngexporter.h"

#include "localization/languagesettings.h"

#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

struct FileNameRow
{
    const char *label;
    QString documentName;
    // Decides the number in the name: pages[index] + 1 when set, index + 1 when not. For pages {4,
    // 8} and index 1 that is page 9 or page 2.
    bool hasPageSelection;
    QList<int> pages;
    // Position in pages, not a page number.
    int index;
    QString expected;
};

TEST(PngExporterFileName, NamesEachPageAfterTheDocumentAndItsNumber)
{
    // "100%2 done" guards the way the name is put together: if the document name were filled in
    // first and the number by a later arg(), its %2 could be taken for a placeholder.
    const std::vector<FileNameRow> rows = {
        {"first page", "Notes", false, {0, 1, 2}, 0, "Notes - page 1.png"},
        {"third page", "Notes", false, {0, 1, 2}, 2, "Notes - page 3.png"},
        {"colon and slash", "Q3: plan/draft", false, {0}, 0, "Q3_ plan_draft - page 1.png"},
        {"full stop", "v1.2 notes", false, {0}, 0, "v1_2 notes - page 1.png"},
        {"every forbidden character",
         "a\\b*c?d\"e<f>g|h",
         false,
         {0},
         0,
         "a_b_c_d_e_f_g_h - page 1.png"},
        {"selection numbers pages by their own number",
         "Notes",
         true,
         {4, 8},
         1,
         "Notes - page 9.png"},
        {"without the selection flag by position", "Notes", false, {4, 8}, 1, "Notes - page 2.png"},
        {"a placeholder in the name stays", "100%2 done", false, {0}, 0, "100%2 done - page 1.png"},
    };
    for (const FileNameRow &row : rows) {
        SCOPED_TRACE(row.label);
        PngExporter exporter;
        exporter.settings.path = QStringLiteral("/out");
        exporter.settings.hasPageSelection = row.hasPageSelection;
        exporter.pages = row.pages;
        // Forbidden characters and full stops become underscores here, before pageFileName adds
        // the page number and the extension.
        exporter.baseName = FileSystem::sanitizeFileName(row.documentName);
        EXPECT_EQ(exporter.pageFileName(QStringLiteral("png"), row.index),
                  QStringLiteral("/out/") + row.expected)
            << qPrintable(row.documentName);
    }
}

// The program's catalogues name the pages in the language of the user interface; a language
// without a translation keeps the English pattern.
TEST(PngExporterFileName, NamesThePagesInTheInterfaceLanguage)
{
    struct Row
    {
        const char *language;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"de", "Notes - Seite 2.png"},
        {"es", "Notes - Página 2.png"},
        {"fr", "Notes - page 2.png"},
        {"en", "Notes - page 2.png"},
    };
    // One object switches the language from row to row, so the French row, after the Spanish one,
    // also shows that the earlier translation does not linger.
    pefm::libs::localization::LanguageSettings language;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(language.setLanguageCode(QString::fromLatin1(row.language)));
        PngExporter exporter;
        exporter.settings.path = QStringLiteral("/out");
        exporter.pages = {0, 1};
        exporter.baseName = QStringLiteral("Notes");
        EXPECT_EQ(exporter.pageFileName(QStringLiteral("png"), 1),
                  QStringLiteral("/out/") + row.expected);
    }
}

// A small image of one colour, without alpha, so that it can be compared exactly after a round
// trip through PNG, which is lossless.
QImage filledImage(const QColor &colour)
{
    QImage image(20, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(PngExporter, WritesTheRenderedContentOfEveryPage)
{
    exporttest::ExportLibrary library;
    library.addPage();
    library.addPage();
    PngExporter exporter;
    exporter.settings.path = library.dir.makeDir(QStringLiteral("out"));
    library.prepare(exporter);
    // A different colour for each page, so that swapped pages or one image written twice would
    // show.
    const QList<QColor> colours = {Qt::red, Qt::blue};
    ASSERT_TRUE(library.run(exporter, [&](DocumentExporter &e, int position) {
        e.contentImage = filledImage(colours.at(position));
    }));
    // The loop reads two paths by index, so their number is asserted first.
    ASSERT_EQ(exporter.exportedPaths.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QImage written(exporter.exportedPaths.at(i));
        EXPECT_EQ(QImageReader(exporter.exportedPaths.at(i)).format(), "png");
        ASSERT_EQ(written.size(), QSize(20, 30));
        EXPECT_EQ(written.pixelColor(5, 5), colours.at(i));
    }
}

TEST(PngExporter, FailsToBeginWithoutItsOutputFolder)
{
    exporttest::ExportLibrary library;
    library.addPage();
    PngExporter exporter;
    exporter.settings.path = library.dir.filePath(QStringLiteral("missing"));
    library.prepare(exporter);
    EXPECT_FALSE(library.run(
        exporter, [](DocumentExporter &e, int) { e.contentImage = filledImage(Qt::red); }));
    EXPECT_TRUE(exporter.exportedPaths.isEmpty());
    // The exporter must not create the missing folder itself.
    EXPECT_FALSE(QDir(exporter.settings.path).exists());
}

TEST(PngExporter, ReportsOnlyThePagesItWrote)
{
    exporttest::ExportLibrary library;
    for (int i = 0; i < 3; ++i)
        library.addPage();
    PngExporter exporter;
    exporter.settings.path = library.dir.makeDir(QStringLiteral("out"));
    library.prepare(exporter);
    // A folder where the second page's file would go: that write fails, the others do not.
    QDir().mkpath(exporter.pageFileName(QStringLiteral("png"), 1));
    // The third page has no rendered image at all.
    ASSERT_TRUE(library.run(exporter, [](DocumentExporter &e, int position) {
        // A null image stands for a page that was not rendered.
        e.contentImage = position == 2 ? QImage() : filledImage(Qt::green);
    }));
    // Only the first page is reported: the second is blocked by the folder and the third has no
    // image. run() still returns true, so the caller learns of the lost pages from this list
    // alone.
    EXPECT_EQ(exporter.exportedPaths, QList<QString> {exporter.pageFileName("png", 0)});
}

} // namespace
