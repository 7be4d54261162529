// Books printed at the text sizes a reader picks: whatever the layout rules do at a chapter's
// end, with a listing, a table, a picture or a page that looks blank, the printed PDF keeps
// the words of the book's chapters. A book written here keeps every word; a real one may lose
// a word that its fonts cannot draw, and once lost whole sections.

#include "book-words.h"
#include "epub-test-support.h"

#include "epub/epubcontainer.h"
#include "epub/epubcontext.h"

#include <QFile>
#include <QSet>

#include <string>

using namespace epubtest;

namespace {

QSet<QString> bookWords(const EPubContainer &container)
{
    QSet<QString> words;
    for (const QString &id : container.spine()) {
        const std::shared_ptr<QIODevice> file = container.getFile(container.items().value(id).path);
        if (file)
            words.unite(distinctWordsOf(bodyTextOf(file->readAll())));
    }
    return words;
}

// The words of the book printed at a text size that the PDF's text layer gives back.
QSet<QString> printedWords(const QString &book, double textScale, const QString &pdf)
{
    EPubContext context;
    context.paginate = true;
    if (!context.openContainer(book))
        return {};
    EPubContext::Layout layout = context.layout();
    layout.textScale = textScale;
    context.setLayout(layout);
    if (!context.setPdfOutput(pdf))
        return {};
    context.rebuildIndex();
    if (!context.setPdfOutput(QString()))
        return {};
    return pdfWords(pdf);
}

// Words of their own for a chapter: a paragraph of them, none like another.
QByteArray wordsFor(const char *stem, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + QByteArray(stem) + QByteArray::number(i);
    return text;
}

QByteArray paragraphs(const char *stem, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "<p>" + wordsFor((stem + QByteArray::number(i) + "x").constData(), 40) + "</p>";
    return text;
}

struct WrittenChapter
{
    const char *name;
    QByteArray body;
};

class WrittenBookPrint : public EpubTest
{ };

TEST_F(WrittenBookPrint, KeepsEveryWordAtEverySize)
{
    const QByteArray table = "<table><tr><th>headone</th><th>headtwo</th></tr>"
                             "<tr><td>cellone</td><td>celltwo</td></tr>"
                             "<tr><td>cellthree</td><td>cellfour</td></tr></table>";
    const std::vector<WrittenChapter> rows {
        // A picture too wide for the rest of its line, then pages of text: the text laid
        // out before the picture's line was broken kept its place on the pages.
        {"a picture beside text, then pages",
         "<p>" + wordsFor("opening", 12) + " <img src=\"pic.png\" alt=\"\"/></p>"
             + paragraphs("after", 60)},
        {"a listing, then pages",
         "<p>Listing follows.</p><pre>first: /usr/bin/first\nsecond line\n</pre>"
             + paragraphs("listed", 40)},
        {"a table last", "<p>Before the table.</p>" + table},
        {"a table last after pages", paragraphs("long", 30) + table},
        {"a list last",
         "<p>Before the list.</p><ul><li>itemone</li><li>itemtwo</li>"
         "<li>itemthree</li></ul>"},
        {"a listing last", "<p>Before the listing.</p><pre>listone\nlisttwo\n</pre>"},
        {"a table in a division last",
         "<p>Before the division.</p><div class=\"wrap\">" + table + "</div>"},
        {"a table then blank paragraphs", "<p>Before.</p>" + table + "<p> </p><p><br/></p>"},
        {"a rule between text last", "<p>Above the rule.</p><hr/><p>belowrule</p>"},
    };
    const QSet<QString> figures {QStringLiteral("pic")};
    for (const WrittenChapter &row : rows) {
        for (const double textScale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(::testing::Message() << row.name << " at " << textScale);
            Book book = Book::simple({row.body, "<p>Closing chapter.</p>"});
            book.files.insert(QStringLiteral("OEBPS/pic.png"), pngBytes({900, 300}));
            const QString file = zip(book, QStringLiteral("written.epub"));
            const QSet<QString> expected = distinctWordsOf(bodyTextOf(xhtml(row.body))
                                                           + QStringLiteral(" Closing chapter."));
            const QSet<QString> printed
                = printedWords(file, textScale, path(QStringLiteral("written.pdf")));
            const QStringList missing = missingWords(expected, printed);
            EXPECT_TRUE(missing.isEmpty())
                << missing.size() << " of " << expected.size()
                << " words missing: " << missing.mid(0, 40).join(' ').toStdString();
        }
    }
}

struct RealBook
{
    const char *name;
    const char *path;
};

struct RealBookAtSize
{
    RealBook book;
    double textScale;
};

void PrintTo(const RealBookAtSize &row, std::ostream *os)
{
    *os << row.book.name << " at " << row.textScale;
}

class RealBookPrint : public EpubTest, public ::testing::WithParamInterface<RealBookAtSize>
{ };

TEST_P(RealBookPrint, KeepsTheWordsOfItsChapters)
{
    const RealBookAtSize &row = GetParam();
    const QString book = QString::fromLatin1(row.book.path);
    ASSERT_TRUE(QFile::exists(book)) << "installed by tools/install-deps";
    EPubContainer container;
    ASSERT_TRUE(container.open(book));
    const QSet<QString> expected = bookWords(container);
    ASSERT_GT(expected.size(), 500);
    const QSet<QString> printed = printedWords(book, row.textScale, path("book.pdf"));
    const QStringList missing = missingWords(expected, printed);
    const double kept = double(expected.size() - missing.size()) / double(expected.size());
    RecordProperty("distinct", int(expected.size()));
    RecordProperty("printed", int(expected.size() - missing.size()));
    EXPECT_GE(kept, 0.995) << expected.size() - missing.size() << " of " << expected.size()
                           << " words printed; missing: "
                           << missing.mid(0, 200).join(QLatin1Char(' ')).toStdString();
}

std::vector<RealBookAtSize> atEverySize(const RealBook &book)
{
    std::vector<RealBookAtSize> rows;
    for (const double scale : {1.0, 1.5, 2.0})
        rows.push_back({book, scale});
    return rows;
}

std::string sizeName(const ::testing::TestParamInfo<RealBookAtSize> &info)
{
    return "Size" + std::to_string(int(info.param.textScale * 10));
}

// A suite per book, each its own CTest test with its own time-out.
INSTANTIATE_TEST_SUITE_P(
    PackagingGuideRu, RealBookPrint,
    ::testing::ValuesIn(
        atEverySize({"packaging guide ru",
                     "/usr/share/doc/ubuntu-packaging-guide-epub-ru/ubuntu-packaging-guide.epub"})),
    sizeName);
INSTANTIATE_TEST_SUITE_P(
    PackagingGuideDe, RealBookPrint,
    ::testing::ValuesIn(
        atEverySize({"packaging guide de",
                     "/usr/share/doc/ubuntu-packaging-guide-epub-de/ubuntu-packaging-guide.epub"})),
    sizeName);
INSTANTIATE_TEST_SUITE_P(
    PackagingGuideFr, RealBookPrint,
    ::testing::ValuesIn(
        atEverySize({"packaging guide fr",
                     "/usr/share/doc/ubuntu-packaging-guide-epub-fr/ubuntu-packaging-guide.epub"})),
    sizeName);
INSTANTIATE_TEST_SUITE_P(
    LiveManualEn, RealBookPrint,
    ::testing::ValuesIn(atEverySize({"live manual en",
                                     "/usr/share/doc/live-manual/epub/live-manual.en.epub"})),
    sizeName);
INSTANTIATE_TEST_SUITE_P(
    LiveManualJa, RealBookPrint,
    ::testing::ValuesIn(atEverySize({"live manual ja",
                                     "/usr/share/doc/live-manual/epub/live-manual.ja.epub"})),
    sizeName);
INSTANTIATE_TEST_SUITE_P(
    LiveManualFr, RealBookPrint,
    ::testing::ValuesIn(atEverySize({"live manual fr",
                                     "/usr/share/doc/live-manual/epub/live-manual.fr.epub"})),
    sizeName);

} // namespace
