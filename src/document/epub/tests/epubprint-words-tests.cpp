// Books printed at the text sizes a reader picks: whatever the layout rules do at a chapter's
// end, with a listing, a table, a picture or a page that looks blank, the printed PDF keeps
// the words of the book's chapters. A book written here keeps every word; a real one may lose
// a word that its fonts cannot draw, and once lost whole sections.

#include "epub-test-support.h"

#include "epub/epubcontainer.h"
#include "epub/epubcontext.h"

#include "testsupport/program-output.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <string>

using namespace epubtest;

namespace {

// The words of a text: runs of letters, digits and marks. Text without spaces between its
// words (Japanese, Chinese) is taken a character at a time, as no reader can tell where its
// words end.
QSet<QString> distinctWordsOf(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{M}\\p{N}]+"));
    static const QRegularExpression unspaced(
        QStringLiteral("[\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}]"));
    QSet<QString> words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured();
        if (!found.contains(unspaced)) {
            words.insert(found);
            continue;
        }
        QString run;
        for (const QChar c : found) {
            if (unspaced.match(QString(c)).hasMatch()) {
                if (!run.isEmpty())
                    words.insert(std::exchange(run, {}));
                words.insert(QString(c));
            } else {
                run += c;
            }
        }
        if (!run.isEmpty())
            words.insert(run);
    }
    return words;
}

// Elements inside a line of text: a word that one of them cuts stays one word.
bool isInlineElement(QStringView name)
{
    static const QSet<QString> names {"a",    "abbr", "b",    "bdi",   "bdo",  "big",    "cite",
                                      "code", "dfn",  "em",   "font",  "i",    "kbd",    "mark",
                                      "q",    "s",    "samp", "small", "span", "strike", "strong",
                                      "sub",  "sup",  "time", "tt",    "u",    "var"};
    return names.contains(name.toString());
}

// The text of a chapter's body as a browser shows it, without its scripts and style sheets.
QString bodyTextOf(const QByteArray &xhtml)
{
    QXmlStreamReader reader(xhtml);
    reader.setNamespaceProcessing(false);
    QString text;
    int inBody = 0;
    int hidden = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            if (inBody > 0 && hidden == 0)
                text += reader.text();
            continue;
        }
        if (token != QXmlStreamReader::StartElement && token != QXmlStreamReader::EndElement)
            continue;
        const int step = token == QXmlStreamReader::StartElement ? 1 : -1;
        const QStringView name = reader.name();
        if (name == QLatin1String("body"))
            inBody += step;
        else if (name == QLatin1String("script") || name == QLatin1String("style"))
            hidden += step;
        if (!isInlineElement(name))
            text += QLatin1Char(' ');
    }
    return text;
}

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

// The words of a PDF's text layer as poppler reads it twice: as laid out, where it puts
// right-to-left lines in their order but joins the two parts of a word hyphenated at a line's
// end, dropping the hyphen; and in the order the page draws its text, which keeps them. A word
// too long for its line (a path, a checksum) is broken where the line ends, and a reader
// rejoins the two parts: so are the last word of each line and the first of the next.
QSet<QString> pdfWords(const QString &pdf)
{
    static const QRegularExpression wordAtEnd(QStringLiteral("[\\p{L}\\p{M}\\p{N}]+$"));
    static const QRegularExpression wordAtStart(QStringLiteral("^[\\p{L}\\p{M}\\p{N}]+"));
    QSet<QString> words;
    for (const QStringList &options : {QStringList(), QStringList {QStringLiteral("-raw")}}) {
        const QString text = qztest::programOutput(
            QStringLiteral("pdftotext"), options + QStringList {pdf, QStringLiteral("-")});
        words.unite(distinctWordsOf(text));
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString end = wordAtEnd.match(lines.at(i)).captured();
            const QString start = wordAtStart.match(lines.at(i + 1)).captured();
            if (!end.isEmpty() && !start.isEmpty())
                words.unite(distinctWordsOf(end + start));
        }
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

QStringList missingWords(const QSet<QString> &expected, const QSet<QString> &printed)
{
    QStringList missing;
    for (const QString &word : expected) {
        if (!printed.contains(word))
            missing.append(word);
    }
    missing.sort();
    return missing;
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
