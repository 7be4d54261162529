// What readers take from the text of a printed book: every word as the book has it, table
// cells set side by side with no room between them included.

#include "book-words.h"
#include "epub-test-support.h"

#include "epub/epubcontext.h"

#include "testsupport/program-output.h"

#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

using namespace epubtest;

namespace {

// The words in their order of the alphabet: readers may take a table's columns one after the
// other, so only what the words are is compared.
QStringList sortedWords(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words = text.split(space, Qt::SkipEmptyParts);
    words.sort();
    return words;
}

struct PrintedText
{
    const char *name;
    QByteArray body;
    QString words;
};

class EpubPrintedText : public EpubTest
{ };

TEST_F(EpubPrintedText, EveryWordOfTheBookReadsBackWholeAndApartFromItsNeighbours)
{
    const std::vector<PrintedText> rows {
        {"cells without padding",
         "<table cellspacing=\"0\" cellpadding=\"0\"><tr><td>Wednesday</td><td>48</td>"
         "<td>Thursday</td></tr><tr><td colspan=\"2\">spanning</td><td>seven</td></tr></table>",
         "Wednesday 48 Thursday spanning seven"},
        {"a narrow cell after a wide one",
         "<table cellspacing=\"0\" cellpadding=\"0\"><tr><td>7</td><td>x</td><td>Hello.</td>"
         "<td>Yes</td></tr></table>",
         "7 x Hello. Yes"},
        {"right against centre",
         "<table><tr><th>Day</th><th align=\"right\">Count</th><th>Note</th></tr>"
         "<tr><td>Thursday</td><td align=\"right\">7</td><td align=\"center\">middle cell</td>"
         "</tr><tr><td>A longer cell that the page cannot hold on one line beside the others"
         "</td><td align=\"right\">12345</td><td align=\"center\">x</td></tr></table>",
         "Day Count Note Thursday 7 middle cell A longer cell that the page cannot hold on one "
         "line beside the others 12345 x"},
        // A word whose letters change their look stays one word.
        {"styles inside a word",
         "<p>Wed<b>nes</b>day and <i>Thurs</i>day</p><table cellspacing=\"0\" "
         "cellpadding=\"0\"><tr><td>Fri<b>day</b></td><td>9</td></tr></table>",
         "Wednesday and Thursday Friday 9"},
    };
    for (const PrintedText &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        EPubContext context;
        context.paginate = true;
        ASSERT_TRUE(context.openContainer(
            zip(Book::simple({"<p>Before.</p>" + row.body + "<p>After.</p>"}), name + ".epub")));
        const QString pdf = path(name + ".pdf");
        ASSERT_TRUE(context.setPdfOutput(pdf));
        context.rebuildIndex();
        ASSERT_TRUE(context.setPdfOutput(QString()));

        const QStringList expected
            = sortedWords(QStringLiteral("Before. ") + row.words + QStringLiteral(" After."));
        const std::vector<std::pair<const char *, QString>> readers {
            {"poppler",
             qztest::programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})},
            {"poppler as laid out",
             qztest::programOutput(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-layout"), pdf, "-"})},
            {"mupdf",
             qztest::programOutput(QStringLiteral("mutool"), {"draw", "-q", "-F", "txt", pdf})},
        };
        for (const auto &[reader, text] : readers) {
            SCOPED_TRACE(reader);
            EXPECT_EQ(sortedWords(text), expected) << text.toStdString();
        }
    }
}

// The words of a book printed to PDF, as each reader takes them from its text layer, with the
// marks of direction that a reader puts around right-to-left lines left out.
std::vector<std::pair<const char *, QStringList>> printedWords(const QString &pdf)
{
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
    const std::vector<std::pair<const char *, QString>> readers {
        {"poppler", qztest::programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})},
        {"mupdf",
         qztest::programOutput(QStringLiteral("mutool"), {"draw", "-q", "-F", "txt", pdf})},
    };
    std::vector<std::pair<const char *, QStringList>> words;
    for (const auto &[reader, text] : readers)
        words.emplace_back(reader, sortedWords(QString(text).remove(marks)));
    return words;
}

TEST_F(EpubPrintedText, JustifiedRightToLeftLinesKeepTheirWordsWhole)
{
    // Enough words for several justified lines, none with lam and alef, which the font draws
    // as one glyph whose two letters a reader of right-to-left text may put in the wrong
    // order, whatever the PDF says.
    const QString sentence = QString::fromUtf8(
        "كان الطالب يقرأ الكتاب في المكتبة الكبيرة كل صباح قبل أن يذهب إلى المدرسة مع أصدقائه "
        "الذين يحبون العلم والمعرفة ويكتبون الرسائل الطويلة إلى أهلهم في المدينة البعيدة عن "
        "البحر والجبال العالية");
    const QString text = sentence + QLatin1Char(' ') + sentence + QLatin1Char(' ') + sentence;
    const QByteArray body = "<p>" + text.toUtf8() + "</p><p>" + sentence.toUtf8() + "</p>";
    // A chapter's blank end is removed once it is laid out.
    const std::vector<std::pair<const char *, QByteArray>> chapters {
        {"ending in text", body},
        {"ending in blank paragraphs", body + "<p> </p><p><br/></p>"},
    };
    for (const auto &[name, chapter] : chapters) {
        SCOPED_TRACE(name);
        EPubContext context;
        context.paginate = true;
        ASSERT_TRUE(context.openContainer(
            zip(Book::simple({chapter}, {}, "ar"), QString::fromLatin1(name) + ".epub")));
        const QString pdf = path(QString::fromLatin1(name) + ".pdf");
        ASSERT_TRUE(context.setPdfOutput(pdf));
        context.rebuildIndex();
        ASSERT_TRUE(context.setPdfOutput(QString()));
        const QStringList expected = sortedWords(text + QLatin1Char(' ') + sentence);
        for (const auto &[reader, words] : printedWords(pdf)) {
            SCOPED_TRACE(reader);
            EXPECT_EQ(words, expected) << words.join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST_F(EpubPrintedText, AJustifiedLineOfOneWordKeepsItsLettersTogetherAfterALinkOfTheBook)
{
    // An address longer than a line is a line of one word, which is not spread across the
    // line. Paragraphs of it of many lengths put some of those lines on a page after the one
    // their paragraph begins on, behind a link to a part of the book.
    QByteArray body = "<p><a href=\"#end\">tothe end</a></p>";
    QString text = QStringLiteral("tothe end");
    const QString address = QStringLiteral(
        "https://wiki.example.org/DebianLive/Configuration/Reference/ExplicationsDetaillees/"
        "Version/Actuelle/Complete");
    for (int i = 0; i < 40; ++i) {
        QString paragraph;
        for (int word = 0; word <= i % 13; ++word)
            paragraph += QStringLiteral("mot%1 ").arg(word);
        paragraph += QStringLiteral("voir ") + address + QStringLiteral(" pour les explications.");
        body += "<p>" + paragraph.toUtf8() + "</p>";
        text += QLatin1Char(' ') + paragraph;
    }
    body += "<p id=\"end\">The end.</p>";
    text += QStringLiteral(" The end.");
    EPubContext context;
    context.paginate = true;
    EPubContext::Layout layout;
    layout.textScale = 2.0;
    context.setLayout(layout);
    ASSERT_TRUE(context.openContainer(zip(Book::simple({body}, {}, "fr"), "address.epub")));
    const QString pdf = path(QStringLiteral("address.pdf"));
    ASSERT_TRUE(context.setPdfOutput(pdf));
    context.rebuildIndex();
    ASSERT_TRUE(context.setPdfOutput(QString()));
    const QStringList missing = missingWords(distinctWordsOf(text), pdfWords(pdf));
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    // The text holds no word of one letter: letters set apart read as such words.
    for (const auto &[reader, words] : printedWords(pdf)) {
        SCOPED_TRACE(reader);
        const qsizetype apart = std::count_if(words.cbegin(), words.cend(),
                                              [](const QString &word) { return word.size() == 1; });
        EXPECT_EQ(apart, 0) << words.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(EpubPrintedText, ALetterPrintedWithAMarkReadsBareWhereItStandsBare)
{
    // The beh of the first word carries two marks of vowelling; the third word's beh, the
    // same glyph, carries none.
    const QString sentence = QString::fromUtf8("وجد كتابًا في الطابق الثاني من المكتبة الكبيرة");
    EPubContext context;
    context.paginate = true;
    ASSERT_TRUE(
        context.openContainer(zip(Book::simple({"<p>" + sentence.toUtf8() + "</p>"}, {}, "ar"),
                                  QStringLiteral("marks.epub"))));
    const QString pdf = path(QStringLiteral("marks.pdf"));
    ASSERT_TRUE(context.setPdfOutput(pdf));
    context.rebuildIndex();
    ASSERT_TRUE(context.setPdfOutput(QString()));
    for (const auto &[reader, words] : printedWords(pdf)) {
        SCOPED_TRACE(reader);
        const QString text = words.join(QLatin1Char(' '));
        EXPECT_TRUE(words.contains(QString::fromUtf8("الطابق"))) << text.toStdString();
        // Poppler takes a mark set beside its letter's box for a letter of the next word.
        if (QLatin1String(reader) == QLatin1String("mupdf")) {
            EXPECT_EQ(words, sortedWords(sentence)) << text.toStdString();
        }
    }
}

// A heading set bold in a font that has no bold face is printed once, and still bold.
TEST_F(EpubPrintedText, BoldTextOfAFontWithoutABoldFaceIsPrintedOnce)
{
    const auto print = [&](const char *name, const QByteArray &heading, QImage &page) {
        // The smallest of the book font's optical sizes has no bold face.
        EPubContext context;
        context.paginate = true;
        EXPECT_TRUE(context.openContainer(
            zip(Book::simple({heading}, "h2 { font-family: 'EB Garamond 08'; }\n"),
                QString::fromLatin1(name) + ".epub")));
        const QString pdf = path(QString::fromLatin1(name) + ".pdf");
        EXPECT_TRUE(context.setPdfOutput(pdf));
        context.rebuildIndex();
        EXPECT_TRUE(context.setPdfOutput(QString()));
        page = context.renderPage(0, QSize(1404, 1872), {}, QSizeF(1404, 1872));
        return pdf;
    };
    QImage bold;
    QImage regular;
    const QString pdf = print("bold", "<h2>Heading words</h2>", bold);
    const QString regularPdf
        = print("regular", "<h2 style=\"font-weight: normal\">Heading words</h2>", regular);
    for (const auto &[reader, words] : printedWords(pdf)) {
        SCOPED_TRACE(reader);
        EXPECT_EQ(words, sortedWords(QStringLiteral("Heading words")));
    }
    // The strokes lie on the letters: bolder, not beside them.
    const auto ink = [](const QImage &image, QRect &box) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    ++count;
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        return count;
    };
    // In the window's pictures and in the PDF as a reader draws it.
    const auto drawnPdf = [&](const QString &file) {
        const QString png = file + QStringLiteral(".png");
        qztest::programOutput(QStringLiteral("mutool"),
                              {"draw", "-q", "-r", "150", "-o", png, file, "1"});
        return QImage(png);
    };
    const std::vector<std::tuple<const char *, QImage, QImage>> pictures {
        {"window", bold, regular},
        {"PDF", drawnPdf(pdf), drawnPdf(regularPdf)},
    };
    for (const auto &[where, boldPicture, regularPicture] : pictures) {
        SCOPED_TRACE(where);
        ASSERT_FALSE(boldPicture.isNull());
        ASSERT_FALSE(regularPicture.isNull());
        QRect boldBox;
        QRect regularBox;
        const int boldInk = ink(boldPicture, boldBox);
        const int regularInk = ink(regularPicture, regularBox);
        EXPECT_GT(boldInk, regularInk * 6 / 5);
        EXPECT_NEAR(boldBox.left(), regularBox.left(), 3);
        EXPECT_NEAR(boldBox.top(), regularBox.top(), 3);
        EXPECT_NEAR(boldBox.bottom(), regularBox.bottom(), 3);
    }
}

} // namespace
