/*
 * Checks EPubContext from opening a book through layout to what comes out of it: pages as images,
 * a PDF, a text dump and an index file. Most tests open a zipped book, turn pagination on and call
 * rebuildIndex, which fills the fragments, page count and resolved contents that the assertions
 * then read. Settings such as the layout, the abort flag and the PDF output are made before
 * rebuildIndex, because they act during it. Expected warnings are caught by a log capture that is
 * created just before the call that should log them.
 */
#include "epub-test-support.h"

#include "epub/epubcontainer.h"
#include "epub/epubcontext.h"
#include "failing-file-system.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace epubtest;

namespace {

// Numbering the paragraphs makes their text differ, so that pages of the same chapter can be told
// apart; a count of 2 gives "text 0" and "text 1".
QByteArray paragraphs(int count, const QByteArray &word = "text")
{
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += "<p>" + word + " " + QByteArray::number(i) + "</p>";
    return body;
}

// Counts the page objects in the raw bytes of the PDF, which relies on their dictionaries standing
// there uncompressed. The [^s] keeps out the /Pages nodes of the page tree. A file that cannot be
// opened gives -1, which equals no page count.
int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(file.readAll()).count(page));
}

class EpubContextTest : public EpubTest
{
protected:
    // Pages this small make a dozen short paragraphs run over several pages, which the tests of
    // page numbers need.
    EPubContext::Options smallPages() const
    {
        EPubContext::Options options;
        options.pageSize = QSizeF(600, 400);
        return options;
    }
    // Three chapters of some pages each, the second with an anchor in its middle.
    Book threeChapters() const
    {
        Book book = Book::simple({paragraphs(12),
                                  paragraphs(6) + "<p id=\"mid\">middle</p>" + paragraphs(6),
                                  paragraphs(20)});
        // Replaces the contents that come with the simple book. The third entry names an anchor
        // that chapter 2 does not have, and the fourth reaches chapter 3 by leaving OEBPS and
        // entering it again.
        book.files[QStringLiteral("OEBPS/toc.ncx")]
            = "<ncx><navMap><navPoint playOrder=\"1\"><navLabel><text>One</text></navLabel>"
              "<content src=\"ch1.xhtml\"/></navPoint><navPoint playOrder=\"2\"><navLabel><text>"
              "Mid</text></navLabel><content src=\"ch2.xhtml#mid\"/></navPoint><navPoint "
              "playOrder=\"3\"><navLabel><text>Lost</text></navLabel><content "
              "src=\"ch2.xhtml#nowhere\"/></navPoint><navPoint playOrder=\"4\"><navLabel><text>"
              "Three</text></navLabel><content src=\"../OEBPS/ch3.xhtml\"/></navPoint></navMap>"
              "</ncx>";
        return book;
    }
};

TEST_F(EpubContextTest, OptionsAndDefaults)
{
    struct Row
    {
        QSizeF size;
        double scale;
        QSizeF pageSize;
        double builtinScale;
    };
    // One negative side is enough to get the default page size, as {-5, 100} shows, while {0, 0}
    // is kept. A scale of zero, below zero or NaN becomes 1.0.
    const std::vector<Row> rows {
        {{-1, -1}, 0, {1404, 1872}, 1.0},
        {{-5, 100}, -2, {1404, 1872}, 1.0},
        {{0, 0}, std::nan(""), {0, 0}, 1.0},
        {{600, 800}, 1.25, {600, 800}, 1.25},
    };
    for (const Row &row : rows) {
        EPubContext context({row.size, {}, row.scale});
        EXPECT_EQ(context.pageSize(), row.pageSize) << row.size.width();
        EXPECT_EQ(context.builtinFontScale(), row.builtinScale) << row.scale;
    }
    EPubContext context;
    EXPECT_EQ(context.layout(), EPubContext::Layout());
    EXPECT_FALSE(context.paginate);
    EXPECT_EQ(context.pageCount(), 0);
    EXPECT_FALSE(context.openContainer(path("neither")));
    // A failed open still leaves a container object, so a non-null pointer does not tell whether a
    // book is open.
    EXPECT_NE(context.container(), nullptr);
}

TEST_F(EpubContextTest, LaysOutFragmentsAndResolvesTheTableOfContents)
{
    EPubContext context(smallPages());
    context.paginate = true;
    ASSERT_TRUE(context.openContainer(zip(threeChapters())));
    QList<double> progress;
    QObject::connect(&context, &EPubContext::rebuildProgress,
                     [&](double value) { progress.append(value); });
    context.rebuildIndex();
    // Progress is reported before a fragment is laid out, as the part already done: with three
    // fragments 0/3, 1/3 and 2/3. A value of 1.0 is not sent, so a listener cannot wait for it.
    EXPECT_EQ(progress, QList<double>({0.0, 1.0 / 3, 2.0 / 3}));
    const QList<EPubContext::FragmentEntry> fragments = context.fragments();
    ASSERT_EQ(fragments.size(), 3);
    // Running sums: a fragment begins where those before it end. With page counts of 3, 4 and 5
    // the first pages would be 0, 3 and 7, and the book would have 12 pages.
    int page = 0;
    int block = 0;
    for (const EPubContext::FragmentEntry &entry : fragments) {
        EXPECT_GT(entry.pageCount, 1) << entry.path.toStdString();
        EXPECT_EQ(entry.firstPage, page);
        EXPECT_EQ(entry.firstBlock, block);
        page += entry.pageCount;
        block += entry.blockCount;
    }
    EXPECT_EQ(context.pageCount(), page);
    const QList<EPubContext::TocEntry> toc = context.tableOfContents();
    ASSERT_EQ(toc.size(), 4);
    EXPECT_EQ(toc.at(0).page, 0);
    // The anchor stands after six paragraphs, so its page must lie past the chapter's first page
    // and still before chapter 3. An entry resolved by its file alone would fail here.
    EXPECT_GT(toc.at(1).page, fragments.at(1).firstPage);
    EXPECT_LT(toc.at(1).page, fragments.at(2).firstPage);
    // The entry with the unknown anchor gets the page of the entry before it, not the first page
    // of its chapter.
    EXPECT_EQ(toc.at(2).page, toc.at(1).page);
    EXPECT_EQ(toc.at(3).target, "OEBPS/ch3.xhtml");
    EXPECT_EQ(toc.at(3).page, fragments.at(2).firstPage);

    const QImage first = context.renderPage(0, {300, 200}, {}, {300, 200});
    ASSERT_EQ(first.size(), QSize(300, 200));
    EXPECT_EQ(first.format(), QImage::Format_RGB16);
    qztest::CategoryLogCapture log("qz.epub.context");
    // Pages count from 0, so the page count itself is the first number out of range. The result is
    // a null image and a warning.
    EXPECT_TRUE(context.renderPage(page, {300, 200}, {}, {300, 200}).isNull());
    EXPECT_TRUE(logged(log, "Invalid page="));
}

// The dump lists the spine (not the whole manifest), every standard page, and texts of the
// book as they are, a '%' in them included.
TEST_F(EpubContextTest, DumpsTheContainer)
{
    Book book = Book::simple({"<p>one</p>", "<p>two</p>"});
    QByteArray &opf = book.files[QStringLiteral("OEBPS/content.opf")];
    opf.replace("<dc:language>", "<dc:creator>Zoë 100%s</dc:creator><dc:language>");
    opf.replace("</manifest>",
                "<item id=\"img\" href=\"c.png\" media-type=\"image/png\" "
                "properties=\"cover-image\"/></manifest>");
    // The guide's href appears in the dump as written, ch1.xhtml, whereas the targets in the table
    // of contents are resolved to OEBPS/ch1.xhtml. The contents page is given by its item id, ncx.
    opf.replace("</spine>",
                "</spine><guide><reference type=\"cover\" title=\"Cover\" "
                "href=\"ch1.xhtml\"/></guide>");
    EPubContext context;
    ASSERT_TRUE(context.openContainer(zip(book)));
    // Has to start before the dump and be read before the comparison, or the output would go to
    // the test's own log.
    testing::internal::CaptureStdout();
    context.dumpContainer();
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_EQ(QString::fromStdString(dump),
              QStringLiteral("EPUB Container:\n"
                             " - Items:\n"
                             "   - 'c1'\n"
                             "   - 'c2'\n"
                             " - Cover Item ID: 'img'\n"
                             " - Creators:\n"
                             "   - 'Ann Author'\n"
                             "   - 'Zoë 100%s'\n"
                             " - Table of Contents:\n"
                             "   - [1]: title='Chapter 1', target='OEBPS/ch1.xhtml', level=0\n"
                             "   - [2]: title='Chapter 2', target='OEBPS/ch2.xhtml', level=0\n"
                             " - Standard Pages:\n"
                             "   - CoverPage: 'ch1.xhtml'\n"
                             "   - TitlePage: ''\n"
                             "   - TableOfContents: 'ncx'\n"
                             "   - Index: ''\n"
                             "   - Glossary: ''\n"
                             "   - Acknowledgements: ''\n"
                             "   - Bibliography: ''\n"
                             "   - Colophon: ''\n"
                             "   - CopyrightPage: ''\n"
                             "   - Dedication: ''\n"
                             "   - Epigraph: ''\n"
                             "   - Foreword: ''\n"
                             "   - ListOfIllustrations: ''\n"
                             "   - ListOfTables: ''\n"
                             "   - Notes: ''\n"
                             "   - Preface: ''\n"
                             "   - Text: ''\n"
                             "   - Other: ''\n"));
}

TEST_F(EpubContextTest, AbortBeforeTheFirstFragmentLaysOutNothing)
{
    EPubContext context(smallPages());
    context.paginate = true;
    std::atomic_bool abort {true};
    // The context is given only the address, so the flag must live until rebuildIndex has
    // returned.
    context.abortFlag = &abort;
    ASSERT_TRUE(context.openContainer(zip(threeChapters())));
    int progress = 0;
    QObject::connect(&context, &EPubContext::rebuildProgress, [&] { ++progress; });
    context.rebuildIndex();
    // One report still arrives, because progress for the first fragment is sent before the abort
    // takes effect. Listeners must expect a start with no pages following it.
    EXPECT_EQ(progress, 1);
    EXPECT_TRUE(context.fragments().isEmpty());
}

TEST_F(EpubContextTest, PrintsExactlyTheBooksPages)
{
    EPubContext context(smallPages());
    context.paginate = true;
    ASSERT_TRUE(context.openContainer(zip(threeChapters())));
    const QString pdf = path("book.pdf");
    // Rebuilding the index is what draws into the file, so the output is set first. The empty name
    // ends the PDF and has to come before the pages are counted; a second empty name, with no PDF
    // open, succeeds as well.
    ASSERT_TRUE(context.setPdfOutput(pdf));
    context.rebuildIndex();
    ASSERT_TRUE(context.setPdfOutput(QString()));
    EXPECT_TRUE(context.setPdfOutput(QString()));
    // More pages than the three chapters, so the match below also covers chapters that run over
    // several pages.
    EXPECT_GT(context.pageCount(), 3);
    EXPECT_EQ(pdfPages(pdf), context.pageCount());

    qztest::CategoryLogCapture log("qz.epub.context");
    // The folder does not exist and is not created for the caller.
    EXPECT_FALSE(context.setPdfOutput(path("missing/folder/book.pdf")));
    EXPECT_TRUE(logged(log, "Failed to open file for writing:"));
}

TEST_F(EpubContextTest, AFailedWriteOfThePdfIsReported)
{
    // Declared before the context so that it is in place for all of the context's file work and is
    // destroyed after it. The fault is limited to names in .pdf, which leaves reading the book
    // alone.
    fstest::FailingFileSystem failing;
    failing.setFileFaults({.flushFails = true}, QStringLiteral(".pdf"));
    EPubContext context(smallPages());
    context.paginate = true;
    ASSERT_TRUE(context.openContainer(zip(threeChapters())));
    ASSERT_TRUE(context.setPdfOutput(path("book.pdf")));
    // The fault does not show here: opening the PDF and laying out the book go through. It is the
    // closing call that returns false, so a caller who ignores that result would take a broken PDF
    // for a good one.
    context.rebuildIndex();
    qztest::CategoryLogCapture log("qz.epub.context");
    EXPECT_FALSE(context.setPdfOutput(QString()));
    EXPECT_TRUE(logged(log, "Failed to write the PDF"));
}

TEST_F(EpubContextTest, PrintingAPageDrawsItOnce)
{
    EPubContext context(smallPages());
    context.paginate = true;
    ASSERT_TRUE(context.openContainer(
        zip(Book::simple({paragraphs(30, "first"), paragraphs(30, "second")}))));
    context.rebuildIndex();
    const EPubContext::FragmentEntry second = context.fragments().at(1);
    // Page 1 of the book is the first fragment's second page; the second fragment's own page
    // 1 must not be drawn over it.
    const auto draw = [&](int page) {
        // The same size as the layout's page, so that pixels can be compared one to one with the
        // rendered page.
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        context.paintBookPage(&painter, page);
        // Ended before the image is returned, so that nothing is still drawing on it.
        painter.end();
        return image;
    };
    const QImage printed = draw(1);
    const QImage shown
        = context.renderPage(1, {600, 400}, {}, {600, 400}).convertToFormat(QImage::Format_RGB32);
    int different = 0;
    for (int y = 0; y < 400; ++y) {
        // Dividing by 128 reduces a grey value to dark (0) or light (1). The rendered page comes
        // from a 16-bit image with rounded colours, so exact values would differ: 250 and 255 both
        // give 1, while 0 and 255 still count as different.
        for (int x = 0; x < 600; ++x)
            different += qGray(printed.pixel(x, y)) / 128 != qGray(shown.pixel(x, y)) / 128;
    }
    // Allows 1200 of the 240000 pixels, half a percent, to differ along the edges of letters. A
    // second page drawn over the first would change far more.
    EXPECT_LT(different, 600 * 400 / 200);
    // Shows that the two pages do look different; if they were alike, the comparison above could
    // not notice one being taken for the other.
    EXPECT_NE(draw(second.firstPage + 1), printed);
}

// A chapter that ends in a margin, a line's leading or a line break below its last words ends on
// the page of those words: what lies below them shows nothing, and a page of its own printed blank.
TEST_F(EpubContextTest, AChapterEndsOnThePageOfItsLastWords)
{
    // The markup around the closing words: before opens the block and after closes it, along with
    // whatever takes up room below the words.
    struct Ending
    {
        const char *name;
        QByteArray before;
        QByteArray after;
    };
    const std::vector<Ending> endings {
        {"a list with a margin below it", "<ul style=\"margin-bottom: 2em\"><li>", "</li></ul>"},
        {"a block with padding below it", "<div style=\"padding-bottom: 1em\"><p>", "</p></div>"},
        {"lines taller than their letters", "<p style=\"line-height: 250%\">", "</p>"},
        {"a line break", "<p>", "<br />\n  </p>"},
        {"two line breaks", "<p>", "<br /><br /></p>"},
        {"a paragraph of a line break", "<p>", "</p><p><br /></p>"},
    };
    for (const Ending &ending : endings) {
        // The last words fall at every height of a page, the bottom of its text included.
        for (int count = 1; count <= 10; ++count) {
            SCOPED_TRACE(testing::Message() << ending.name << ", " << count << " paragraphs");
            EPubContext context(smallPages());
            context.paginate = true;
            ASSERT_TRUE(context.openContainer(zip(
                Book::simple({paragraphs(count) + ending.before + "closing words" + ending.after,
                              "<p>next chapter</p>"}))));
            context.rebuildIndex();
            ASSERT_EQ(context.fragments().size(), 2);
            // The index of the chapter's last page within the fragment. It is also the book's page
            // number, since the first fragment begins at page 0.
            const int last = context.fragments().at(0).pageCount - 1;
            EXPECT_FALSE(context.findOnPage(last, QStringLiteral("closing words")).isEmpty())
                << "on page " << last + 1 << " of " << last + 1;
            // Runs over the next chapter as well, so a blank page between the two would be found
            // too. A quarter of the page's width and height is enough to see whether there is ink.
            for (int page = 0; page < context.pageCount(); ++page) {
                EXPECT_TRUE(hasInk(context.renderPage(page, {150, 100}, {}, {150, 100})))
                    << "page " << page + 1 << " of " << context.pageCount() << " is blank";
            }
        }
    }
}

TEST_F(EpubContextTest, IndexFileRoundTripAndChecks)
{
    const QString book = zip(threeChapters());
    EPubContext context(smallPages());
    context.paginate = true;
    ASSERT_TRUE(context.openContainer(book));
    // Set before the rebuild, because the page numbers in the index belong to this layout. The
    // values differ from the defaults, so a layout that was not restored would show below.
    context.setLayout({1.5, 50.0, 120.0, 1, QString()});
    context.rebuildIndex();
    const QString index = path("book.epubindex");
    ASSERT_TRUE(context.writeIndex(index));
    // Writing the same state twice must give the same bytes, so nothing that changes between two
    // writes may enter the file.
    ASSERT_TRUE(context.writeIndex(path("again.epubindex")));
    QFile a(index), b(path("again.epubindex"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_EQ(bytes, b.readAll());
    // A null font name is written as the count 0xffffffff and nothing else.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("00000001ffffffff")));

    // No book is opened here: layout, fragments, contents and page count must all come from the
    // index file. The page size has to be the one the index was made with.
    EPubContext reloaded(smallPages());
    ASSERT_TRUE(reloaded.loadIndex(index));
    EXPECT_EQ(reloaded.layout(), context.layout());
    EXPECT_EQ(reloaded.fragments(), context.fragments());
    EXPECT_EQ(reloaded.tableOfContents(), context.tableOfContents());
    EXPECT_EQ(reloaded.pageCount(), context.pageCount());

    struct Damage
    {
        const char *name;
        QByteArray bytes;
        const char *warning;
    };
    // An index of an earlier reader, whose pages may hold less than the layout gives now.
    QByteArray version2 = bytes;
    // Skips the 30 bytes before the version. The version takes bytes 30 to 33 with the highest
    // first, so byte 33 is its lowest and setting it to 2 reads back as version 2.
    version2[4 + 26 + 3] = 2;
    // Counting from the end, the last four bytes are another value, so the fifth from the end is
    // the lowest byte of the first page. Raising it breaks the rule that a fragment begins where
    // the one before it ends.
    QByteArray inconsistent = bytes;
    // The last fragment's first page, moved by one.
    inconsistent[inconsistent.size() - 5] = char(inconsistent.at(inconsistent.size() - 5) + 1);
    const std::vector<Damage> damages {
        {"empty", {}, "Invalid epub index file"},
        {"other kind", "%PDF-1.4", "Invalid epub index file"},
        {"version", version2, "Invalid version=2"},
        {"cut in the fragments", bytes.left(bytes.size() - 30), "(in fragments)"},
        {"inconsistent", inconsistent, "Inconsistent fragments"},
    };
    for (const Damage &row : damages) {
        QFile file(path("damaged.epubindex"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.bytes);
        // Closed before loading, so that the bytes have left the file's buffer when loadIndex
        // reads them.
        file.close();
        // A capture for each row, so that a warning from an earlier row cannot satisfy this one.
        qztest::CategoryLogCapture log("qz.epub.context");
        EPubContext damaged(smallPages());
        EXPECT_FALSE(damaged.loadIndex(path("damaged.epubindex"))) << row.name;
        EXPECT_TRUE(logged(log, QString::fromLatin1(row.warning))) << row.name;
        // A refused index must leave nothing half loaded, even when some fragments had been read
        // before the damage was met.
        EXPECT_TRUE(damaged.fragments().isEmpty()) << row.name;
    }
    // An index fits only the settings it was made for. Here the height is off by one and the font
    // scale differs too, so the check does not tell which of the two would be refused alone.
    EPubContext otherSize({QSizeF(600, 401), {}, 1.25});
    EXPECT_FALSE(otherSize.loadIndex(index));
    EPubContext missing;
    qztest::CategoryLogCapture log("qz.epub.context");
    EXPECT_FALSE(missing.loadIndex(path("none.epubindex")));
    // An absent index is an ordinary case, such as a book opened for the first time, and fails
    // without a warning, unlike the damaged files above.
    EXPECT_TRUE(log.messages().empty());
}

// Debian's packaging guide (installed by tools/install-deps) holds the guide in seven
// languages, each in a folder of its own, and names its chapters in its contents without the
// folder they stand in.
TEST_F(EpubContextTest, ThePackagingGuideFindsEveryChapterOfItsContents)
{
    EPubContext context;
    ASSERT_TRUE(context.openContainer(
        QStringLiteral("/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub")));
    context.rebuildIndex();
    const QList<EPubContext::TocEntry> toc = context.tableOfContents();
    // Tied to the installed edition of the guide; another edition with more or fewer entries would
    // need a new number.
    EXPECT_EQ(toc.size(), 115);
    for (const EPubContext::TocEntry &entry : toc)
        EXPECT_TRUE(entry.target.startsWith(QLatin1String("ubuntu-packaging-guide/")))
            << entry.target.toStdString();
}

// A row gives its own manifest and spine item; the files in the book are the same for all rows, so
// the package alone decides what is shown.
struct FallbackCase
{
    const char *name;
    // The manifest's items after the chapter the spine lists, and the spine's one item.
    QByteArray manifest;
    QByteArray spineItem;
    // The file laid out for it, and a word of it.
    QString shown;
    QString word;
};

TEST_F(EpubContextTest, ASpineItemTheProgramCannotShowLeadsToTheFirstOfItsFallbacksThatItCan)
{
    // The page that can be shown, at the end of the chain in all rows but the loop.
    const QByteArray page = "<item id=\"page\" href=\"page.xhtml\" "
                            "media-type=\"application/xhtml+xml\"/>";
    const std::vector<FallbackCase> rows {
        {"JSON",
         "<item id=\"data\" href=\"data.json\" media-type=\"application/json\" "
         "fallback=\"page\"/>"
             + page,
         "data", "OEBPS/page.xhtml", "fallbackword"},
        {"a chain of foreign XML",
         "<item id=\"a\" href=\"a.xml\" media-type=\"application/x-a+xml\" fallback=\"b\"/>"
         "<item id=\"b\" href=\"b.xml\" media-type=\"application/x-b+xml\" "
         "fallback=\"page\"/>"
             + page,
         "a", "OEBPS/page.xhtml", "fallbackword"},
        {"a page that runs scripts",
         "<item id=\"s\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\" "
         "properties=\"scripted\" fallback=\"page\"/>"
             + page,
         "s", "OEBPS/page.xhtml", "fallbackword"},
        // A loop of items that cannot be shown ends where it began.
        {"a loop",
         "<item id=\"a\" href=\"a.xml\" media-type=\"application/x-a+xml\" "
         "fallback=\"b\"/><item id=\"b\" href=\"b.xml\" "
         "media-type=\"application/x-b+xml\" fallback=\"a\"/>",
         "a", "OEBPS/a.xml", "foreignword"},
    };
    for (const FallbackCase &row : rows) {
        SCOPED_TRACE(row.name);
        // Its one chapter serves as the scripted page. It is ordinary XHTML that could be laid
        // out, so finding fallbackword in that row proves that the "scripted" property led to the
        // fallback.
        Book book = Book::simple({"<p>scriptword</p>"});
        book.files.insert(QStringLiteral("OEBPS/page.xhtml"), xhtml("<p>fallbackword</p>"));
        book.files.insert(QStringLiteral("OEBPS/data.json"), "{\"test\": \"fails\"}");
        for (const char *name : {"OEBPS/a.xml", "OEBPS/b.xml"})
            book.files.insert(QString::fromLatin1(name), "<foreign>foreignword</foreign>");
        // Takes the place of the package from the simple book, leaving a single item in the spine
        // and so a single fragment.
        book.files.insert(QStringLiteral("OEBPS/content.opf"),
                          package("<dc:title>Fallbacks</dc:title>", row.manifest,
                                  "<spine><itemref idref=\"" + row.spineItem + "\"/></spine>"));
        EPubContext context;
        context.paginate = true;
        ASSERT_TRUE(context.openContainer(zip(book, QString::fromLatin1(row.name) + ".epub")));
        context.rebuildIndex();
        ASSERT_EQ(context.fragments().size(), 1);
        EXPECT_EQ(context.fragments().at(0).path, row.shown);
        // The path alone could be right while other contents were laid out, so a word of the
        // expected file is looked up as well.
        EXPECT_FALSE(context.findOnPage(0, row.word).isEmpty());
    }
}

} // namespace
