/*
 * Drives EPubRenderer directly, without a worker, against small zipped books that the tests write
 * into their own directory. A test sets a source path, and where needed a layout or a PDF path,
 * before calling initialize(), and only then asks for pages, links, search hits or the reasons a
 * book was refused or shown in part. Laying a book out leaves an index on disk beside it, which a
 * later renderer for the same path and layout picks up, so several tests open one book twice and
 * compare the two. Log messages captured from the renderer's category tell a reused index from a
 * rebuilt one. Positions are checked by searching for numbered words, so no test has to know where
 * a page breaks.
 */
#include "epub-test-support.h"

#include "epub/epubcontainer.h"
#include "epub/epubrenderer.h"

#include "testsupport/program-output.h"

#include <QFile>
#include <QPainter>

#include <functional>
#include <tuple>
#include <vector>

using namespace epubtest;

namespace {

// Adds raw file writing and numbered filler text to the shared fixture. writeBytes and zip are
// public because the rows of the refusal test call them from lambdas that receive the fixture as
// an argument.
class EpubRendererTest : public EpubTest
{
public:
    // Writes the bytes as they are, for files that are no valid book, and returns the full path.
    // An existing file of that name is replaced. A failed write is reported by EXPECT, so the path
    // is returned even then and the test goes on.
    QString writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // The return value is taken before the QFile is destroyed, and its destructor flushes and
        // closes the file, so the caller can open the path at once.
        return file.fileName();
    }
    using EpubTest::zip;

protected:
    // Numbers start at 0: chapter(60) ends with "paragraph 59". Tests search for the highest
    // number to find a chapter's end, so a changed count needs the search terms changed with it.
    QByteArray chapter(int paragraphs) const
    {
        QByteArray body;
        for (int i = 0; i < paragraphs; ++i)
            body += "<p>paragraph " + QByteArray::number(i) + "</p>";
        return body;
    }
};

// The index lies beside its book. A source with no suffix gets "epubindex" joined straight to its
// name, without a dot, and a dot in a directory is not taken for the start of a suffix:
// "/books.d/novel" gives "/books.d/novelepubindex", not a path cut at "/books".
TEST_F(EpubRendererTest, IndexPathsFollowTheExplicitSource)
{
    struct Row
    {
        QString source;
        QString index;
    };
    const std::vector<Row> rows {
        {"/books/novel.epub", "/books/novel.epubindex"},
        {"/books/novel", "/books/novelepubindex"},
        {"/books.d/novel", "/books.d/novelepubindex"},
    };
    for (const Row &row : rows) {
        EPubRenderer renderer;
        renderer.setSourcePath(row.source);
        EXPECT_EQ(renderer.indexPath(), row.index) << row.source.toStdString();
    }
}

// Calls made too early must fail softly: no image, no chapters and a log line instead of a crash.
TEST_F(EpubRendererTest, BeforeInitialize)
{
    EPubRenderer renderer;
    qztest::CategoryLogCapture log("qz.document.epub");
    EXPECT_FALSE(renderer.renderToImage(0, {10, 10}, {}, {10, 10}).hasImage());
    EXPECT_TRUE(logged(log, "Not initialized"));
    EXPECT_TRUE(renderer.chapters().isEmpty());
    // A page has its size before any book is loaded. The hit test further down uses the same 1404
    // by 1872 as the bounds of a page.
    EXPECT_EQ(renderer.pageSize(0), QSizeF(1404, 1872));
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    renderer.print(&painter, 0);
    EXPECT_TRUE(logged(log, "Trying to print without having set a document"));
    renderer.setSourcePath(path("absent.epub"));
    EXPECT_FALSE(renderer.initialize());
    EXPECT_TRUE(logged(log, "does not exist..."));
}

// What the importer tells a person about a file: why it could not be read, or that what is
// shown of it lacks items the book names outside itself, chapters it names and does not hold,
// or chapters it holds encrypted.
TEST_F(EpubRendererTest, SaysWhyABookCannotBeReadOrWhatItLeftOut)
{
    using Problem = DocumentRenderer::ReadProblem;
    // Replaces the package of a one-chapter book by one that still lists that chapter first, then
    // adds the given manifest items and spine entries. As the readable chapter stays, a row built
    // with this shows what is said about the addition alone.
    const auto withPackage = [](const QByteArray &manifest, const QByteArray &spine) {
        Book book = Book::simple({"<p>inside</p>"});
        book.files.insert(QStringLiteral("OEBPS/content.opf"),
                          package("<dc:title>t</dc:title>",
                                  "<item id=\"c1\" href=\"ch1.xhtml\" "
                                  "media-type=\"application/xhtml+xml\"/>"
                                      + manifest,
                                  "<spine><itemref idref=\"c1\"/>" + spine + "</spine>"));
        return book;
    };
    using LeftOut = DocumentRenderer::LeftOut;
    struct Row
    {
        const char *name;
        // Called only when the row's turn comes, so each book is written just before it is opened.
        // The fixture comes in as an argument because the lambdas do not capture it.
        std::function<QString(EpubRendererTest &)> make;
        // What initialize() returns, kept apart from the problem: a book can initialize and still
        // report one, as the row with every chapter outside does with Damaged.
        bool initialized;
        Problem problem;
        LeftOut leftOut;
        // The pages of a book read, -1 for any.
        int pages = -1;
    };
    // Builds two chapters, then overwrites the second with bytes that are no markup and names it
    // in the encryption list. The argument is the path as that list spells it, which need not be
    // the spelling used in the zip.
    const auto encryptedSecond = [](const QByteArray &list) {
        Book book = Book::simple({"<p>inside</p>", "<p>second</p>"});
        QByteArray noise(4000, '\0');
        // A fixed formula instead of random bytes gives the same file on each run. The values
        // start 13, 151, 38 and stay between 0 and 250.
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        book.files.insert(QStringLiteral("OEBPS/ch2.xhtml"), noise);
        book.files.insert(QStringLiteral("META-INF/encryption.xml"), encryptionXml(list));
        return book;
    };
    const std::vector<Row> rows {
        {"whole book",
         [](EpubRendererTest &t) {
             return t.zip(Book::simple({"<p>a</p>"}), QStringLiteral("whole.epub"));
         },
         true, Problem::None, LeftOut::None},
        {"empty file", [](EpubRendererTest &t) { return t.writeBytes("empty.epub", {}); }, false,
         Problem::Empty, LeftOut::None},
        {"text, no zip",
         [](EpubRendererTest &t) { return t.writeBytes("text.epub", "plain words\n"); }, false,
         Problem::WrongType, LeftOut::None},
        {"zip without a book",
         [](EpubRendererTest &t) {
             Book notABook;
             notABook.files.insert(QStringLiteral("readme.txt"), "hello");
             return t.zip(notABook, QStringLiteral("nobook.epub"));
         },
         false, Problem::WrongType, LeftOut::None},
        // Only stored and deflated members are a book's: the method of one chapter is set to
        // bzip2's in both of the zip's headers, which is what a reader looks at first.
        {"member packed with bzip2",
         [](EpubRendererTest &t) {
             // The zip is first written normally and then patched in memory, so apart from the
             // method fields it stays a well-formed archive.
             QFile file(t.zip(Book::simple({"<p>a</p>"}), QStringLiteral("bzip2.epub")));
             EXPECT_TRUE(file.open(QIODevice::ReadOnly));
             QByteArray bytes = file.readAll();
             file.close();
             const QByteArray name = "OEBPS/ch1.xhtml";
             // Local header: method at 8, name length at 26, name at 30; central: 10, 28, 46.
             for (const auto &[signature, method, length, at] :
                  {std::tuple {QByteArray("PK\x03\x04"), 8, 26, 30},
                   std::tuple {QByteArray("PK\x01\x02"), 10, 28, 46}}) {
                 // The search resumes four bytes on, past the signature just found. Headers of
                 // other members are met too, as may be chance matches inside packed data, and the
                 // name test below passes over them.
                 for (qsizetype h = bytes.indexOf(signature); h >= 0;
                      h = bytes.indexOf(signature, h + 4)) {
                     // The name length is stored low byte first: "OEBPS/ch1.xhtml" has 15
                     // characters, hence 0f 00. The explicit size 2 keeps the zero byte, which
                     // would otherwise end the literal. Near the end of the file mid() returns
                     // fewer bytes, so the comparison fails instead of reading past it.
                     if (bytes.mid(h + length, 2) == QByteArray("\x0f\x00", 2)
                         && bytes.mid(h + at, name.size()) == name)
                         bytes[h + method] = 12;
                 }
             }
             return t.writeBytes("bzip2.epub", bytes);
         },
         false, Problem::UnsupportedPacking, LeftOut::None},
        {"member inflating past a book's file",
         [](EpubRendererTest &t) {
             Book book = Book::simple({"<p>a</p>"});
             // One byte over the limit, so the row marks the exact edge and follows MaxFileBytes
             // if that is changed.
             book.files.insert(QStringLiteral("OEBPS/filler.bin"),
                               QByteArray(EPubContainer::MaxFileBytes + 1, '\0'));
             return t.zip(book, QStringLiteral("bomb.epub"));
         },
         false, Problem::TooLarge, LeftOut::None},
        // Told apart from a member too large: its members are small, only too many.
        {"more members than a book may have",
         [](EpubRendererTest &t) {
             Book book = Book::simple({"<p>a</p>"});
             // The fillers alone reach the limit, and the book's own members carry it over. Each
             // gets a different name, since inserting the same name again would replace the file
             // and not add to the count.
             for (int i = 0; i < EPubContainer::MaxMembers; ++i)
                 book.files.insert(QStringLiteral("OEBPS/f%1").arg(i), "x");
             return t.zip(book, QStringLiteral("crowd.epub"));
         },
         false, Problem::TooManyFiles, LeftOut::None},
        {"chapter outside",
         [withPackage](EpubRendererTest &t) {
             // Paths count from the package's folder: from OEBPS, the first ".." reaches the root
             // of the zip and the second leaves it. The book still opens, as its first chapter is
             // inside.
             return t.zip(withPackage("<item id=\"out\" href=\"../../out.xhtml\" "
                                      "media-type=\"application/xhtml+xml\"/>",
                                      "<itemref idref=\"out\"/>"),
                          QStringLiteral("chapter-outside.epub"));
         },
         true, Problem::None, LeftOut::OutsideParts},
        {"picture outside",
         [](EpubRendererTest &t) {
             // An outside reference in a chapter's markup counts like one in the manifest,
             // although the chapter itself is whole.
             return t.zip(Book::simple({"<p>a</p><img src=\"../../../picture.png\"/>"}),
                          QStringLiteral("picture-outside.epub"));
         },
         true, Problem::None, LeftOut::OutsideParts},
        {"every chapter outside",
         [](EpubRendererTest &t) {
             // With no chapter left to show, the same outside link that was only a note above is
             // now a problem as well, and both are reported.
             Book book = Book::simple({});
             book.files.insert(QStringLiteral("OEBPS/content.opf"),
                               package("<dc:title>t</dc:title>",
                                       "<item id=\"out\" href=\"../../out.xhtml\" "
                                       "media-type=\"application/xhtml+xml\"/>",
                                       "<spine><itemref idref=\"out\"/></spine>"));
             return t.zip(book, QStringLiteral("all-outside.epub"));
         },
         true, Problem::Damaged, LeftOut::OutsideParts},
        {"encrypted chapter",
         [encryptedSecond](EpubRendererTest &t) {
             // Two pages are expected although one chapter is readable: the encrypted one still
             // takes a page. The rows for missing chapters expect 1, so those take none.
             return t.zip(encryptedSecond("OEBPS/ch2.xhtml"), QStringLiteral("encrypted.epub"));
         },
         true, Problem::None, LeftOut::EncryptedChapters, 2},
        {"encrypted chapter named percent-encoded",
         [encryptedSecond](EpubRendererTest &t) {
             // %63 is the letter c, so the entry decodes to OEBPS/ch2.xhtml. Comparing the
             // undecoded text would miss the chapter and report nothing left out.
             return t.zip(encryptedSecond("OEBPS/%63h2.xhtml"),
                          QStringLiteral("encrypted-encoded.epub"));
         },
         true, Problem::None, LeftOut::EncryptedChapters, 2},
        // As some real books name each section of a chapter: no chapter is missing.
        {"spine names sections of a chapter",
         [withPackage](EpubRendererTest &t) {
             // Both spine entries lead to ch1.xhtml once the fragment is dropped. The single page
             // shows that the chapter is not laid out a second time.
             return t.zip(withPackage("<item id=\"c1s\" href=\"ch1.xhtml#s\" "
                                      "media-type=\"application/xhtml+xml\"/>",
                                      "<itemref idref=\"c1s\"/>"),
                          QStringLiteral("sections.epub"));
         },
         true, Problem::None, LeftOut::None, 1},
        {"spine names an item the manifest lacks",
         [withPackage](EpubRendererTest &t) {
             // The manifest gets no addition here, so the idref has nothing to resolve to. A later
             // row covers the other way to miss a chapter: an item that exists and names an absent
             // file.
             return t.zip(withPackage({}, "<itemref idref=\"gone\"/>"),
                          QStringLiteral("no-item.epub"));
         },
         true, Problem::None, LeftOut::MissingChapters, 1},
        // Laid out otherwise than its maker asked, every word kept: said, once, at import.
        {"fixed-layout book",
         [](EpubRendererTest &t) {
             Book book = Book::simple({"<p>inside</p>"});
             book.files.insert(
                 QStringLiteral("OEBPS/content.opf"),
                 package(
                     "<dc:title>t</dc:title><meta property=\"rendition:layout\">"
                     "pre-paginated</meta>",
                     "<item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/>",
                     "<spine><itemref idref=\"c1\"/></spine>"));
             return t.zip(book, QStringLiteral("fixed.epub"));
         },
         true, Problem::None, LeftOut::FixedLayout, 1},
        {"vertical writing",
         [](EpubRendererTest &t) {
             return t.zip(Book::simple({"<p>\u7E26\u66F8\u304D</p>"},
                                       "html { -epub-writing-mode: vertical-rl }"),
                          QStringLiteral("vertical.epub"));
         },
         true, Problem::None, LeftOut::VerticalWriting, 1},
        {"horizontal writing named",
         [](EpubRendererTest &t) {
             // Counterpart to the row above: naming a writing mode is not enough to be reported,
             // its value has to be vertical.
             return t.zip(Book::simple({"<p>a</p>"}, "body { writing-mode: horizontal-tb }"),
                          QStringLiteral("horizontal.epub"));
         },
         true, Problem::None, LeftOut::None, 1},
        {"manifest item without its file",
         [withPackage](EpubRendererTest &t) {
             return t.zip(withPackage("<item id=\"c2\" href=\"absent.xhtml\" "
                                      "media-type=\"application/xhtml+xml\"/>",
                                      "<itemref idref=\"c2\"/>"),
                          QStringLiteral("no-file.epub"));
         },
         true, Problem::None, LeftOut::MissingChapters, 1},
    };
    // Each row's book has a name of its own: a book's index is reused by its path.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EPubRenderer renderer;
        renderer.setSourcePath(row.make(*this));
        // initialize() has to run before the two getters below, since reading the book is what
        // finds the problem and the parts left out.
        EXPECT_EQ(renderer.initialize(), row.initialized);
        EXPECT_EQ(renderer.readProblem(), row.problem);
        EXPECT_EQ(renderer.leftOut(), row.leftOut);
        if (row.pages >= 0) {
            EXPECT_EQ(renderer.pageCount(), row.pages);
        }
    }
}

// The first renderer lays the book out and leaves the index that the rows at the end try to reuse,
// so the order of the two halves matters.
TEST_F(EpubRendererTest, ShowsABookAndReusesItsIndexOnlyForTheSameLayout)
{
    const QString book = zip(Book::simple({chapter(60), chapter(40)}));
    EPubRenderer first;
    first.setSourcePath(book);
    ASSERT_TRUE(first.initialize());
    EXPECT_GT(first.pageCount(), 2);
    EXPECT_EQ(first.metadata().value("title").toString(), "A Test Book");
    EXPECT_EQ(first.metadata().value("authors").toStringList(), QStringList({"Ann Author"}));
    EXPECT_EQ(first.metadata().value("language").toString(), "en");
    EXPECT_FALSE(first.metadata().contains("publisher"));
    const QList<DocumentChapter> chapters = first.chapters();
    ASSERT_EQ(chapters.size(), 2);
    EXPECT_EQ(chapters.at(1).name, "Chapter 2");
    // Pages count from 0, so this says that the second chapter does not start on the book's first
    // page.
    EXPECT_GT(chapters.at(1).page, 0);
    // A quarter of the page in both directions: 1404 / 4 = 351 and 1872 / 4 = 468. Keeping the
    // proportion avoids a distorted page.
    EXPECT_TRUE(first.renderToImage(0, {351, 468}, {}, {351, 468}).hasImage());
    // "paragraph 7" is on the first page, "paragraph 59" on the last page of the first
    // chapter; every hit lies on its page.
    const auto hits = first.search(0, QStringLiteral("Paragraph 7"));
    // The capital P checks that case is ignored. One hit is right because the chapter stops at 59:
    // with 71 paragraphs or more, "paragraph 70" would match as well.
    ASSERT_EQ(hits.results.size(), 1);
    EXPECT_EQ(hits.nextPage, 1);
    const QRectF hit = hits.results.at(0).metrics.at(0).boundingRect;
    EXPECT_GT(hit.width(), 50);
    EXPECT_TRUE(QRectF(0, 0, 1404, 1872).contains(hit));
    EXPECT_TRUE(first.search(0, QStringLiteral("paragraph 59")).results.isEmpty());
    // The second chapter ends at paragraph 39, so 59 occurs once in the book. Summing over the
    // pages also catches a hit reported on two neighbouring pages.
    int found = 0;
    for (int page = 0; page < first.pageCount(); ++page)
        found += int(first.search(page, QStringLiteral("paragraph 59")).results.size());
    EXPECT_EQ(found, 1);
    // A renderer is initialized once; a second call is refused.
    EXPECT_FALSE(first.initialize());
    qztest::CategoryLogCapture bounds("qz.document.epub");
    EXPECT_FALSE(first.renderToImage(first.pageCount(), {1, 1}, {}, {1, 1}).hasImage());
    EXPECT_FALSE(first.renderToImage(-1, {1, 1}, {}, {1, 1}).hasImage());
    EXPECT_TRUE(logged(bounds, "Out of bounds page number"));
    EXPECT_TRUE(logged(bounds, "Negative page number"));

    struct Row
    {
        const char *name;
        double lineHeight;
        bool reused;
    };
    // The matching row runs first, while the index left by the first renderer is still the latest
    // one built. The second differs by a ten-millionth, so a comparison that rounds or allows a
    // tolerance would wrongly reuse the pages.
    for (const Row &row :
         {Row {"same layout", 100.0, true}, Row {"not exactly", 100.0000001, false}}) {
        qztest::CategoryLogCapture log("qz.document.epub", true);
        EPubRenderer again;
        again.setSourcePath(book);
        EPubContext::Layout layout;
        layout.lineHeight = row.lineHeight;
        again.setLayout(layout);
        ASSERT_TRUE(again.initialize()) << row.name;
        EXPECT_EQ(logged(log, " -> reusing index!"), row.reused) << row.name;
    }
}

// The index keeps pages, not the style sheets they were laid out with: a book shown from its
// index lays its fragments out with the same style sheets, or the text of a page is no longer
// where the index says (and the end of a chapter not on any page at all).
TEST_F(EpubRendererTest, ABookShownFromItsIndexKeepsThePagesItWasLaidOutWith)
{
    // Text three times the usual size makes a lost style sheet visible: laid out without it, the
    // lines shrink and the words move to other pages than the index gives.
    const QString book = zip(Book::simple({chapter(20), chapter(15)}, "p { font-size: 3em; }"));
    EPubRenderer laidOut;
    laidOut.setSourcePath(book);
    ASSERT_TRUE(laidOut.initialize());
    qztest::CategoryLogCapture log("qz.document.epub", true);
    EPubRenderer reopened;
    reopened.setSourcePath(book);
    ASSERT_TRUE(reopened.initialize());
    // Stops the test if the index was not used, for then two fresh layouts would be compared and
    // agree without proving anything.
    ASSERT_TRUE(logged(log, " -> reusing index!"));
    ASSERT_EQ(reopened.pageCount(), laidOut.pageCount());
    const int last = laidOut.pageCount() - 1;
    // These are the last paragraphs of the two chapters, where a drift adds up most. Number 14
    // also occurs in the first chapter, so hits are compared page by page and not as a total.
    for (const char *term : {"paragraph 19", "paragraph 14"}) {
        for (int page = 0; page <= last; ++page) {
            EXPECT_EQ(reopened.search(page, QString::fromLatin1(term)).results.size(),
                      laidOut.search(page, QString::fromLatin1(term)).results.size())
                << term << " on page " << page;
        }
    }
    EXPECT_EQ(laidOut.search(last, QStringLiteral("paragraph 14")).results.size(), 1);
    const QSize size(351, 468);
    EXPECT_TRUE(reopened.renderToImage(last, size, {}, size).image()
                == laidOut.renderToImage(last, size, {}, size).image());
}

// The book is first shown, so that a usable index exists when the printer starts. Printing must
// still lay the book out again, because the PDF is drawn during that layout and an index cannot
// supply it.
TEST_F(EpubRendererTest, PrintsTheBookIntoAPdfAndCommitsItsLayout)
{
    const QString book = zip(Book::simple({chapter(60)}));
    EPubRenderer shown;
    shown.setSourcePath(book);
    ASSERT_TRUE(shown.initialize());
    EPubRenderer printer;
    printer.setSourcePath(book);
    printer.setPdfPath(path("book.pdf"));
    QList<entry::file::EpubLayout> committed;
    // Connected before initialize(), which is when the layout is committed; a later connection
    // would leave the list empty.
    QObject::connect(&printer, &EPubRenderer::commitEpubLayout,
                     [&](const entry::file::EpubLayout &layout) { committed.append(layout); });
    qztest::CategoryLogCapture log("qz.document.epub", true);
    ASSERT_TRUE(printer.initialize());
    EXPECT_TRUE(logged(log, " -> should generate PDF, must rebuild index"));
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed.at(0).margins, 125.0);
    EXPECT_EQ(printer.pageCount(), shown.pageCount());
    EXPECT_TRUE(QFile::exists(path("book.pdf")));
}

// The first page on which the renderer finds the text, -1 when none shows it.
int pageShowing(EPubRenderer &renderer, const QString &text)
{
    for (int page = 0; page < renderer.pageCount(); ++page) {
        if (!renderer.search(page, text).results.isEmpty())
            return page;
    }
    return -1;
}

TEST_F(EpubRendererTest, LinksToPartsOfTheBookLeadToTheirPages)
{
    // The ids run from n0 to n89, and the number is joined to the word before it, so that
    // "number60" can be searched for as one word found in a single note.
    QByteArray notes;
    for (int i = 0; i < 90; ++i)
        notes += "<p id=\"n" + QByteArray::number(i) + "\">note number" + QByteArray::number(i)
            + "</p>";
    Book book = Book::simple({"<p><a href=\"ch2.xhtml#n60\">tonote</a> <a href=\"ch3.xhtml\">"
                              "tochapter</a> <a href=\"#here\">toself</a> <a "
                              "href=\"http://example.org/\">toweb</a></p>"
                                  + chapter(60) + "<p id=\"here\">herewards</p>",
                              notes, "<p>thirdchapter</p>"});
    // The notes are not linear, and the third chapter is listed twice.
    QByteArray &opf = book.files[QStringLiteral("OEBPS/content.opf")];
    // An entry marked as not linear must still be reachable by a link, and a chapter listed twice
    // must give one target: the first page that shows it.
    opf.replace("<itemref idref=\"c2\"/>", "<itemref idref=\"c2\" linear=\"no\"/>");
    opf.replace("<itemref idref=\"c3\"/>", "<itemref idref=\"c3\"/><itemref idref=\"c3\"/>");
    const QString epub = zip(book);

    // The first pass lays the book out, the second opens it from the index left behind, where link
    // targets have to be found without a new layout.
    for (const bool reopened : {false, true}) {
        EPubRenderer renderer;
        renderer.setSourcePath(epub);
        ASSERT_TRUE(renderer.initialize());
        const std::vector<SceneLink> links
            = renderer.extractLinks(0, DocumentRenderer::ExtractPdfUrls::Yes);
        ASSERT_EQ(links.size(), 4u) << reopened;
        const auto index = [](int page) {
            return QStringLiteral("qzinternal://index=%1").arg(page).toStdString();
        };
        if (!reopened)
            EXPECT_EQ(links.at(0).destinationUrl.toStdString(),
                      index(pageShowing(renderer, QStringLiteral("number60"))));
        EXPECT_EQ(links.at(1).destinationUrl.toStdString(),
                  index(pageShowing(renderer, QStringLiteral("thirdchapter"))))
            << reopened;
        EXPECT_EQ(links.at(2).destinationUrl.toStdString(),
                  index(pageShowing(renderer, QStringLiteral("herewards"))))
            << reopened;
        EXPECT_EQ(links.at(3).destinationUrl, QStringLiteral("http://example.org/"));
        // Proves that the notes fill more than a page. If notes 0 and 60 shared one, a link that
        // ignored its fragment and led to the chapter's start would pass unnoticed.
        EXPECT_GT(pageShowing(renderer, QStringLiteral("number60")),
                  pageShowing(renderer, QStringLiteral("number0")));
        // The target lies after 60 paragraphs, off the page that holds the link. The check also
        // rules out -1, the result for text that is not found.
        EXPECT_GT(pageShowing(renderer, QStringLiteral("herewards")), 0);
        // The link stands over its word, on the page.
        for (const SceneLink &link : links) {
            EXPECT_GT(link.rect.width(), 0);
            EXPECT_GE(link.rect.top(), 0);
            EXPECT_LT(link.rect.bottom(), renderer.pageSize(0).height());
        }
        // Without PDF URLs only the web link drops out; the three links inside the book remain.
        EXPECT_EQ(renderer.extractLinks(0, DocumentRenderer::ExtractPdfUrls::No).size(), 3u);
    }

    // The printed book's links go to the same pages, as links inside the PDF.
    QStringList expected;
    {
        EPubRenderer shown;
        shown.setSourcePath(epub);
        ASSERT_TRUE(shown.initialize());
        // The leading 0 is the page that the links stand on, in the same "page target" form that
        // the script prints.
        for (const QString &word : {"number60", "thirdchapter", "herewards"})
            expected.append(QStringLiteral("0 %1").arg(pageShowing(shown, word)));
    }
    EPubRenderer printer;
    printer.setSourcePath(epub);
    printer.setPdfPath(path("links.pdf"));
    ASSERT_TRUE(printer.initialize());
    // Each link of the print as "page target", the target the page it leads to (counted from
    // 0) or its address.
    const QString script = writeBytes(
        "links.js",
        "var doc = new Document(scriptArgs[0]);\n"
        "for (var p = 0; p < doc.countPages(); ++p) {\n"
        "  var links = doc.loadPage(p).getLinks();\n"
        "  for (var i = 0; i < links.length; ++i) {\n"
        "    var uri = links[i].uri;\n"
        "    print(p + ' ' + (/^[a-z]+:/.test(uri) ? uri : doc.resolveLink(uri).page));\n"
        "  }\n"
        "}\n");
    // run executes the script, and the path after it arrives as scriptArgs[0]. This reads the
    // links back with MuPDF's own tool, independently of the renderer.
    const QString links
        = qztest::programOutput(QStringLiteral("mutool"), {"run", script, path("links.pdf")});
    // The script prints a URI that starts with a scheme as it is, so the web link keeps its
    // address and has no page number.
    expected.append(QStringLiteral("0 http://example.org/"));
    // Trimming removes the final line break, which would otherwise add an empty entry to the list.
    QStringList printed = links.trimmed().split(QLatin1Char('\n'));
    // Both lists are sorted, so the order in which the PDF holds its links does not matter. Their
    // number does: a link too many on any page makes the lists differ.
    printed.sort();
    expected.sort();
    EXPECT_EQ(printed, expected) << links.toStdString();
}

} // namespace
