/*
 * Checks two layers of the HTML export: how highlighter marks are cut into text ranges, and what
 * file the exporter leaves behind. The range tests build paragraphs by hand, or take them from a
 * typed scene, and compare compact text descriptions of the result. The exporter tests fill a
 * library with pages, prepare the exporter against it, run it and read the written file back.
 * Pages have to be added and any target folder set before the exporter is prepared. Runs with
 * nothing to export, a cancel or a file fault have to end without a file.
 */
#include "export-test-support.h"

#include "htmlexporter/highlightranges.h"
#include "htmlexporter/htmlexporter.h"

#include "scene/model/scenetree.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using HtmlParser::HighlightRange;
using Paragraph = scene::TextContainer::StyledParagraph;
using Run = scene::TextContainer::Run;

Run textRun(const QString &text)
{
    return Run(scene::TextContainer::StyledText {text, {}});
}

Run imageRun()
{
    return Run(scene::TextContainer::StyledImage {QImage(2, 2, QImage::Format_RGB32), {}});
}

Paragraph paragraphOf(int start, std::vector<Run> runs)
{
    Paragraph paragraph;
    paragraph.start = start;
    for (const Run &run : runs) {
        const auto *text = std::get_if<scene::TextContainer::StyledText>(&run);
        // Positions count characters, and an image takes one. "abc", an image and "def" give 3 + 1
        // + 3 = 7, so the image sits at position 3 and "def" starts at 4.
        paragraph.length += text ? static_cast<int>(text->text.size()) : 1;
    }
    // Moved only after the loop, which still reads the runs to add up the length.
    paragraph.runs = std::move(runs);
    return paragraph;
}

QString describe(const QList<HighlightRange> &ranges)
{
    QStringList parts;
    for (const HighlightRange &range : ranges)
        parts << QStringLiteral("{%1,%2}").arg(range.start).arg(range.end);
    return parts.join(' ');
}

// "abc|de|[img]" for the runs of each paragraph, paragraphs joined by " / ".
QString describe(const std::vector<Paragraph> &paragraphs)
{
    QStringList described;
    for (const Paragraph &paragraph : paragraphs) {
        QStringList runs;
        for (const Run &run : paragraph.runs) {
            const auto *text = std::get_if<scene::TextContainer::StyledText>(&run);
            runs << (text ? text->text : QStringLiteral("[img]"));
        }
        described << runs.join('|');
    }
    return described.join(" / ");
}

struct RangeRow
{
    const char *label;
    std::vector<Paragraph> paragraphs;
    // Marks in the order they are added: start and end.
    std::vector<std::pair<int, int>> marks;
    QString ranges;
    QString runs;
};

// Two rules show in the expected values. Ranges come sorted by start, with the longer one first
// where two start together, and any two of them are either nested or apart, never crossing. So
// {0,10} added after {5,15} is cut at 5 and gives {0,5} {5,15} {5,10}. Ranges also stop at run and
// paragraph ends: with "hello" at 0 and "world" at 6, the mark {3,9} becomes {3,5} {6,9}, and
// position 5, the break, belongs to neither.
TEST(HtmlHighlightRanges, SplitsRunsAndNestsOverlappingMarks)
{
    const std::vector<RangeRow> rows = {
        {"inside one run",
         {paragraphOf(0, {textRun("abcdefgh")})},
         {{2, 5}},
         "{2,5}",
         "ab|cde|fgh"},
        {"over two runs and an image",
         {paragraphOf(0, {textRun("abc"), imageRun(), textRun("def")})},
         {{1, 6}},
         "{1,3} {3,4} {4,6}",
         "a|bc|[img]|de|f"},
        {"a later mark over the start of an earlier one",
         {paragraphOf(0, {textRun("abcdefghijklmnopqrst")})},
         {{5, 15}, {0, 10}},
         "{0,5} {5,15} {5,10}",
         "abcde|fghij|klmno|pqrst"},
        {"a later mark inside an earlier one",
         {paragraphOf(0, {textRun("abcdefghijklmnopqrst")})},
         {{0, 20}, {5, 10}},
         "{0,20} {5,10}",
         "abcde|fghij|klmnopqrst"},
        {"a later mark over the end of an earlier one",
         {paragraphOf(0, {textRun("abcdefghijklmnopqrst")})},
         {{0, 10}, {5, 15}},
         "{0,10} {5,10} {10,15}",
         "abcde|fghij|klmno|pqrst"},
        {"marks apart keep their order",
         {paragraphOf(0, {textRun("abcdefghijklmnopqrst")})},
         {{10, 15}, {0, 5}},
         "{0,5} {10,15}",
         "abcde|fghij|klmno|pqrst"},
        {"across a paragraph break",
         {paragraphOf(0, {textRun("hello")}), paragraphOf(6, {textRun("world")})},
         {{3, 9}},
         "{3,5} {6,9}",
         "hel|lo / wor|ld"},
        {"past the end of the text",
         {paragraphOf(0, {textRun("abcdefghij")})},
         {{8, 30}},
         "{8,10}",
         "abcdefgh|ij"},
        {"an empty mark", {paragraphOf(0, {textRun("abcdefghij")})}, {{4, 4}}, "", "abcdefghij"},
        {"three marks, one inside two",
         {paragraphOf(0, {textRun("abcdefghijklmnopqrst")})},
         {{0, 20}, {5, 15}, {8, 10}},
         "{0,20} {5,15} {8,10}",
         "abcde|fgh|ij|klmno|pqrst"},
    };
    for (const RangeRow &row : rows) {
        SCOPED_TRACE(row.label);
        // A copy for each row, because adding a range splits the runs in place: marking {2,5}
        // turns the single run "abcdefgh" into "ab", "cde" and "fgh". The marks of one row share
        // the copy, so a later mark meets the runs as the earlier ones left them.
        std::vector<Paragraph> paragraphs = row.paragraphs;
        QList<HighlightRange> ranges;
        QStringList marks;
        for (const auto &[start, end] : row.marks) {
            // The rows give an end, while the call takes a length: {8,30} is passed as start 8 and
            // length 22, and is expected back clipped to {8,10} in a text of ten characters.
            htmlexport::addHighlightRange(ranges, paragraphs, start, end - start, 3, 0);
            marks << QStringLiteral("[%1,%2)").arg(start).arg(end);
        }
        EXPECT_EQ(describe(ranges), row.ranges) << qPrintable(marks.join(' '));
        EXPECT_EQ(describe(paragraphs), row.runs) << qPrintable(marks.join(' '));
    }
}

// Only the position and the colour vary between tests. The text and the rectangles stay empty, and
// the ARGB value is fixed so that a test can recognise it in the resulting range.
std::shared_ptr<SceneGlyphRangeItem> glyphs(int start, int length, Line::Color colour)
{
    return std::make_shared<SceneGlyphRangeItem>(start, length, QString(), QList<QRectF>(), colour,
                                                 0xFF112233);
}

// Places marks at four depths: on a layer, in a group of that layer, in a group inside the group,
// and on a hidden layer. Only the first two are expected, {0,2} and {4,6}; the inner group's
// {8,10} and the hidden layer's {12,14} stay out. Each mark covers its own letters, so the
// description shows which source a stray range came from.
TEST(HtmlHighlightRanges, TakesMarksOfVisibleLayersAndTheirGroupsOnly)
{
    exporttest::ExportLibrary library;
    Scene &scene = library.addPage().page.scene();
    exporttest::typeText(scene, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    scene.ensureLayer();
    const crdt::Id layer = scene.layerIdAt(0);
    SceneTree &tree = scene.tree();
    tree.findNode(layer)->appendItem(glyphs(0, 2, Line::Black));
    const crdt::Id group = tree.addNode(layer, QStringLiteral("group"), -1);
    tree.findNode(group)->appendItem(glyphs(4, 2, Line::ArgbCode));
    const crdt::Id inner = tree.addNode(group, QStringLiteral("inner"), -1);
    tree.findNode(inner)->appendItem(glyphs(8, 2, Line::Black));
    scene.addLayer();
    const crdt::Id hidden = scene.layerIdAt(1);
    tree.findNode(hidden)->appendItem(glyphs(12, 2, Line::Black));
    tree.findNode(hidden)->setVisible(false);

    scene::TextContainer container = scene.rootText()->convertToContainer();
    const QList<HighlightRange> ranges = htmlexport::highlightRangesOf(scene, container.paragraphs);
    // Has to stop the test on a mismatch, since the lines after it index the first two ranges.
    ASSERT_EQ(describe(ranges), "{0,2} {4,6}");
    // Black is the highlighter's yellow; other colours stay.
    EXPECT_EQ(ranges.at(0).color, Line::HighlighterYellow);
    EXPECT_EQ(ranges.at(1).color, Line::ArgbCode);
    EXPECT_EQ(ranges.at(1).argb, 0xFF112233u);
}

// Keeps a library and the exporter that writes it together for one test. Members are destroyed in
// reverse order, so the exporter goes before the library it was prepared with.
struct HtmlRun
{
    exporttest::ExportLibrary library;
    HtmlExporter exporter;

    // Returns a null string when the run fails or does not report exactly one file, so a document
    // without text gives one too. Callers notice it when the head or the mark they look for is
    // missing.
    QString exportAll()
    {
        library.prepare(exporter);
        if (!library.run(exporter) || exporter.exportedPaths.size() != 1)
            return QString();
        return QString::fromUtf8(qztest::readFile(exporter.exportedPaths.at(0)));
    }
};

const QString Head = QStringLiteral("<!DOCTYPE html>\n<html>\n<body>");
const QString Tail = QStringLiteral("</body>\n</html>");

// Four pages, of which only the first and third have visible text. A rule follows every page that
// has text, the last one included, which makes two rules and puts one directly before the tail.
// The empty second page and the hidden fourth add none.
TEST(HtmlExporter, SeparatesThePagesThatHaveText)
{
    HtmlRun run;
    exporttest::typeText(run.library.addPage().page.scene(), QStringLiteral("first page"));
    run.library.addPage();
    exporttest::typeText(run.library.addPage().page.scene(), QStringLiteral("third page"));
    exporttest::typeText(run.library.addPage().page.scene(), QStringLiteral("hidden text"));
    // Scenes are counted from zero, so this hides the text of the fourth page.
    run.library.sceneAt(3).setRootDocumentVisible(false);
    const QString text = run.exportAll();
    ASSERT_TRUE(text.startsWith(Head)) << qPrintable(text);
    ASSERT_TRUE(text.endsWith(Tail)) << qPrintable(text);
    EXPECT_EQ(text.count("<hr>\n"), 2) << qPrintable(text);
    const qsizetype first = text.indexOf("first page");
    const qsizetype rule = text.indexOf("<hr>\n");
    const qsizetype third = text.indexOf("third page");
    EXPECT_TRUE(first > 0 && first < rule && rule < third) << qPrintable(text);
    EXPECT_FALSE(text.contains("hidden text"));
    EXPECT_TRUE(text.endsWith("<hr>\n" + Tail)) << qPrintable(text);
}

TEST(HtmlExporter, MarksHighlightedText)
{
    HtmlRun run;
    Scene &scene = run.library.addPage().page.scene();
    exporttest::typeText(scene, QStringLiteral("plain marked plain"));
    scene.ensureLayer();
    // "plain " fills positions 0 to 5, so start 6 and length 6 cover exactly "marked".
    scene.tree().findNode(scene.layerIdAt(0))->appendItem(glyphs(6, 6, Line::Black));
    const QString text = run.exportAll();
    const qsizetype mark = text.indexOf("<mark");
    ASSERT_GE(mark, 0) << qPrintable(text);
    // The search from the tag onwards and the search from the beginning have to find the same
    // place, which means the word does not also appear ahead of the tag.
    EXPECT_EQ(text.indexOf("marked", mark), text.indexOf("marked")) << qPrintable(text);
    EXPECT_LT(text.indexOf("plain"), mark);
}

// No folder is set in the settings here, so the exporter picks its own and names the file after
// the document's id. The folder must differ from the shared temporary one and grant nothing to the
// group or to others; the owner's bits are masked out of the comparison.
TEST(HtmlExporter, KeepsItsFileInAPrivateFolder)
{
    HtmlExporter exporter;
    exporttest::ExportLibrary library;
    library.prepare(exporter);
    const QString path = exporter.fileName();
    EXPECT_TRUE(path.endsWith("/" + library.files.id().toString() + ".html")) << qPrintable(path);
    const QFileInfo folder(QFileInfo(path).path());
    EXPECT_NE(folder.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(folder.permissions()
                  & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup
                     | QFile::WriteGroup | QFile::ExeGroup),
              QFile::Permissions());
}

// The export task names a folder of the person's for the file; the file is named after the
// document there, where the person looks for it.
TEST(HtmlExporter, WritesIntoTheFolderTheRequestNames)
{
    HtmlRun run;
    exporttest::typeText(run.library.addPage().page.scene(), QStringLiteral("some text"));
    const QString folder = run.library.dir.filePath(QStringLiteral("Out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    run.exporter.settings.path = folder;
    run.library.prepare(run.exporter, QStringLiteral("My/Notes"));
    ASSERT_TRUE(run.library.run(run.exporter));
    ASSERT_EQ(run.exporter.exportedPaths.size(), 1);
    // The document's name, "My/Notes", holds a slash. Taken as a path it would put the file in
    // Out/My, and this comparison with Out itself would fail.
    EXPECT_EQ(QFileInfo(run.exporter.exportedPaths.at(0)).absolutePath(),
              QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(run.exporter.exportedPaths.at(0)).fileName().endsWith(".html"));
    EXPECT_TRUE(QString::fromUtf8(qztest::readFile(run.exporter.exportedPaths.at(0)))
                    .contains("some text"));
    EXPECT_FALSE(run.exporter.nothingToExport);
}

// Pages without text, with only white space or with their text hidden give no file at all,
// and the exporter says there was nothing to export rather than that it failed.
TEST(HtmlExporter, ADocumentWithoutTextLeavesNoFile)
{
    struct Row
    {
        const char *label;
        // Fills the library before the exporter is prepared, so each row starts from a fresh
        // library and decides how many pages there are.
        std::function<void(exporttest::ExportLibrary &)> pages;
    };
    const std::vector<Row> rows = {
        {"no page", [](exporttest::ExportLibrary &) {}},
        {"no text item", [](exporttest::ExportLibrary &library) { library.addPage(); }},
        {"white space only",
         [](exporttest::ExportLibrary &library) {
             library.addPage();
             exporttest::typeText(library.addPage().page.scene(), QStringLiteral(" \n\t "));
         }},
        {"hidden text",
         [](exporttest::ExportLibrary &library) {
             exporttest::typeText(library.addPage().page.scene(), QStringLiteral("hidden"));
             library.sceneAt(0).setRootDocumentVisible(false);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        HtmlRun run;
        row.pages(run.library);
        const QString folder = run.library.dir.filePath(QStringLiteral("Out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        run.exporter.settings.path = folder;
        run.library.prepare(run.exporter);
        // Having nothing to write counts as a successful run; the flag alone tells it apart from
        // an export that produced a file.
        EXPECT_TRUE(run.library.run(run.exporter));
        EXPECT_TRUE(run.exporter.exportedPaths.isEmpty());
        EXPECT_TRUE(run.exporter.nothingToExport);
        // Looks into the folder itself, which also catches an ordinary file that was written but
        // not listed in exportedPaths.
        EXPECT_TRUE(QDir(folder).isEmpty());
    }
}

// Calls the steps of an export one by one, so that a cancel can come after a page has already been
// handed over.
TEST(HtmlExporter, LeavesNothingWhenCancelledOrFailing)
{
    struct Row
    {
        const char *label;
        fstest::FileFaults faults;
        bool cancel;
    };
    const std::vector<Row> rows = {
        {"cancelled", {}, true},
        {"file cannot be opened", {.openFails = true}, false},
        {"a write fails", {.shortWrite = true}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        exporttest::ExportLibrary library;
        exporttest::typeText(library.addPage().page.scene(), QStringLiteral("text"));
        HtmlExporter exporter;
        library.prepare(exporter);
        // Has to be in place before the export begins, since that is when the file is opened. The
        // faults are given together with the ".html" suffix.
        library.fileSystem.setFileFaults(row.faults, QStringLiteral(".html"));
        const bool begun = exporter.beginExport();
        // Only the open fault shows at the beginning. A short write lets the export begin, and its
        // row then goes through exportPage and endExport.
        EXPECT_EQ(begun, !row.faults.openFails);
        if (begun)
            exporter.exportPage(&library.pages.at(0)->page, 0);
        if (row.cancel)
            exporter.cancelExport();
        else
            exporter.endExport();
        // Also reached when beginning failed, so ending an export that never opened its file must
        // leave nothing as well.
        EXPECT_TRUE(exporter.exportedPaths.isEmpty());
        EXPECT_FALSE(QFile::exists(exporter.fileName()));
    }
}

} // namespace
