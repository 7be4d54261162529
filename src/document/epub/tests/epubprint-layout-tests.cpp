// Where a printed book puts what it holds: the rows and columns of a formula's table, the
// widths of a table's columns and the hyphens of its repeated heading, read back from the
// print's words and their boxes.

#include "book-words.h"
#include "epub-test-support.h"

#include "epub/epubcontext.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace epubtest;

namespace {

class EpubPrintedLayout : public EpubTest
{
protected:
    // Lays the book out at the text size, prints it and reads the print's words back.
    QList<QList<PdfWord>> print(const Book &book, const QString &name, double textScale = 1.0)
    {
        EPubContext context;
        context.paginate = true;
        EPubContext::Layout layout = context.layout();
        layout.textScale = textScale;
        context.setLayout(layout);
        EXPECT_TRUE(context.openContainer(zip(book, name + QStringLiteral(".epub"))));
        const QString pdf = path(name + QStringLiteral(".pdf"));
        EXPECT_TRUE(context.setPdfOutput(pdf));
        context.rebuildIndex();
        EXPECT_TRUE(context.setPdfOutput(QString()));
        return pdfWordBoxes(pdf);
    }
};

QByteArray math(const QByteArray &mathml)
{
    return "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics><mrow>" + mathml
        + "</mrow><annotation encoding=\"application/x-tex\">source</annotation></semantics>"
          "</math>";
}

QByteArray tableRow(const QList<QByteArray> &cells)
{
    QByteArray row = "<mtr>";
    for (const QByteArray &cell : cells)
        row += "<mtd>" + cell + "</mtd>";
    return row + "</mtr>";
}

// A formula's table inside a paragraph, as books made from LaTeX hold matrices, systems of
// equations and aligned derivations: each row on a line of its own, below the one before,
// its entries in columns aligned as the table asks.
TEST_F(EpubPrintedLayout, FormulaTablesInAParagraphKeepTheirRowsAndColumns)
{
    const auto number = [](int n) { return "<mn>" + QByteArray::number(n) + "</mn>"; };
    QByteArray matrix;
    for (int r = 1; r <= 3; ++r) {
        QList<QByteArray> cells;
        // A sign at an entry's start is the number's own.
        for (int c = 1; c <= 4; ++c)
            cells.append(c == 2 ? "<mo>−</mo>" + number(10 * r + c) : number(10 * r + c));
        matrix += tableRow(cells);
    }
    // x₁ − x₂ = 51 ; x₁ + x₂ = 52, left aligned, as pandoc writes a system in cases.
    const auto equation = [&](const char *op, int value) {
        return "<msub><mi>x</mi><mn>1</mn></msub><mo>" + QByteArray(op)
            + "</mo><msub><mi>x</mi><mn>2</mn></msub><mo>=</mo>" + number(value);
    };
    const QByteArray system = "<mo>{</mo><mtable columnalign=\"left\">"
        + tableRow({equation("−", 51)}) + tableRow({"<mi>y</mi><mo>=</mo>" + number(5253)})
        + "</mtable><mo></mo>";
    // f = 61 + 62 / = 63, the two sides of each relation in columns of their own.
    const QByteArray derivation = "<mtable columnalign=\"right left\" columnspacing=\"0em\">"
        + tableRow({"<mi>f</mi>", "<mo>=</mo>" + number(61) + "<mo>+</mo>" + number(62)})
        + tableRow({"", "<mo>=</mo>" + number(63)}) + "</mtable>";
    const QByteArray body = "<p>Take the matrix <mi>A</mi> "
        + math("<mi>A</mi><mo>=</mo><mrow><mo>[</mo><mtable>" + matrix
               + "</mtable><mo>]</mo>"
                 "</mrow>")
        + " and the system " + math(system) + " and the steps " + math(derivation)
        + " in turn.</p>";
    const QList<QList<PdfWord>> pages = print(Book::simple({body}), QStringLiteral("formulas"));
    ASSERT_FALSE(pages.isEmpty());
    const QList<PdfWord> &words = pages.front();
    const auto box = [&](const QString &text) {
        const PdfWord *word = findWord(words, text);
        if (!word) {
            QStringList all;
            for (const PdfWord &w : words)
                all.append(w.text);
            ADD_FAILURE() << text.toStdString() << " is not among "
                          << all.join(QLatin1Char(' ')).toStdString();
            return QRectF();
        }
        return word->box;
    };

    // The matrix: rows one under the other, entries of a row on one line, columns apart and
    // each column's entries centred over each other.
    const auto entryAt = [&](int r, int c) {
        return box((c == 2 ? QString::fromUtf8("−") : QString()) + QString::number(10 * r + c));
    };
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            SCOPED_TRACE(std::to_string(10 * r + c));
            const QRectF entry = entryAt(r, c);
            if (c > 1) {
                const QRectF before = entryAt(r, c - 1);
                // On one line: a sign's font may stand taller than the digits'.
                EXPECT_NEAR(entry.center().y(), before.center().y(), before.height() / 4);
                EXPECT_GT(entry.left(), before.right());
            }
            if (r > 1) {
                const QRectF above = entryAt(r - 1, c);
                EXPECT_GE(entry.top(), above.bottom() - 1);
                EXPECT_NEAR(entry.center().x(), above.center().x(), 1.0);
            }
        }
    }
    // The first word of that text on the line of another word, in the order they are read.
    const auto onLineOf = [&](const char *text, const QRectF &beside) {
        for (const PdfWord &word : words) {
            if (word.text.trimmed() == QLatin1String(text)
                && std::abs(word.box.center().y() - beside.center().y()) < beside.height() / 2)
                return word.box;
        }
        ADD_FAILURE() << text << " is not on the line at " << beside.top();
        return QRectF();
    };
    // The system: its second equation under its first, both from one left edge.
    const QRectF first = box(QStringLiteral("51"));
    const QRectF second = box(QStringLiteral("5253"));
    EXPECT_GE(second.top(), first.bottom() - 1);
    EXPECT_NEAR(onLineOf("y", second).left(), onLineOf("x", first).left(), 1.0);
    // The derivation: its relations under each other, after what the first one relates,
    // each read as a word of its own.
    const QRectF upper = onLineOf("=", box(QStringLiteral("61")));
    const QRectF lower = onLineOf("=", box(QStringLiteral("63")));
    EXPECT_GE(lower.top(), upper.bottom() - 1);
    EXPECT_NEAR(lower.left(), upper.left(), 1.0);
    EXPECT_LE(box(QStringLiteral("f")).right(), upper.left());
    EXPECT_NEAR(box(QStringLiteral("63")).left(), box(QStringLiteral("61")).left(), 1.0);
    // The paragraph's words are all there, around its formulas.
    for (const char *text : {"Take", "matrix", "system", "steps", "turn."})
        EXPECT_FALSE(box(QLatin1String(text)).isNull()) << text;
}

} // namespace

// A glossary: a short term beside a long definition. The term's column is as wide as its
// longest word needs and the definition takes the rest, as a browser sets a table whose
// columns give no width; a column that gives one keeps it.
TEST_F(EpubPrintedLayout, TableColumnsAreAsWideAsWhatTheyHold)
{
    const QByteArray definition
        = "the room a line of text puts in or takes out of the gap of two of its signs where "
          "their shapes would stand too far apart or too near, as a hand does it for the pairs "
          "that need it and a font's own lists give it for all the rest of them";
    QByteArray glossary = "<table>";
    QByteArray explicitly = "<table>";
    for (int row = 0; row < 6; ++row) {
        // A term longer than half a line, as glossaries of several languages have them.
        const QByteArray term
            = "Term" + QByteArray::number(row) + " upright kumihan Japanese composition";
        glossary += "<tr><td>" + term + "</td><td>" + definition + "</td></tr>";
        explicitly += "<tr><td width=\"50%\">Half" + QByteArray::number(row) + "</td><td>"
            + definition + "</td></tr>";
    }
    glossary += "</table>";
    explicitly += "</table>";
    const auto columns = [](const QList<QList<PdfWord>> &pages, const char *term) {
        // The edges of the terms and of the words beside them.
        static const QStringList termWords {QStringLiteral("upright"), QStringLiteral("kumihan"),
                                            QStringLiteral("Japanese"),
                                            QStringLiteral("composition")};
        double termLeft = 1e9;
        double termRight = 0;
        double definitionLeft = 1e9;
        double definitionRight = 0;
        for (const QList<PdfWord> &words : pages) {
            for (const PdfWord &word : words) {
                const QString text = word.text.trimmed();
                if (text.startsWith(QLatin1String(term)) || termWords.contains(text)) {
                    termLeft = std::min(termLeft, word.box.left());
                    termRight = std::max(termRight, word.box.right());
                } else if (text != QLatin1String("Before.") && text != QLatin1String("After.")) {
                    definitionLeft = std::min(definitionLeft, word.box.left());
                    definitionRight = std::max(definitionRight, word.box.right());
                }
            }
        }
        return std::array {termLeft, termRight, definitionLeft, definitionRight};
    };
    // At each text size: how much wider than the terms' column the definitions' is at least,
    // and on how many pages the table fits at most.
    struct Size
    {
        double textScale;
        double wider;
        qsizetype pages;
    };
    for (const Size &size : {Size {1.0, 2.0, 1}, Size {2.0, 1.25, 6}}) {
        SCOPED_TRACE(size.textScale);
        const QList<QList<PdfWord>> automatic
            = print(Book::simple({"<p>Before.</p>" + glossary + "<p>After.</p>"}),
                    QStringLiteral("auto%1").arg(size.textScale), size.textScale);
        const auto [termLeft, termRight, definitionLeft, definitionRight]
            = columns(automatic, "Term");
        ASSERT_LT(termRight, definitionLeft);
        EXPECT_GT(definitionRight - definitionLeft, size.wider * (termRight - termLeft))
            << termLeft << " " << termRight << " " << definitionLeft << " " << definitionRight;
        EXPECT_LE(automatic.size(), size.pages);
    }

    const QList<QList<PdfWord>> given
        = print(Book::simple({"<p>Before.</p>" + explicitly + "<p>After.</p>"}),
                QStringLiteral("given"), 2.0);
    const auto [halfLeft, halfRight, besideLeft, besideRight] = columns(given, "Half");
    // The column of half the table's width starts its neighbour at about the page's middle.
    const double middle = (halfLeft + besideRight) / 2;
    EXPECT_NEAR(besideLeft, middle, (besideRight - halfLeft) / 10)
        << halfLeft << " " << besideLeft << " " << besideRight;
}

// A table whose longest words the line cannot hold side by side, at a large text size: the
// short words of its columns stay whole, and only the columns of the longest ones break
// them.
TEST_F(EpubPrintedLayout, ShortWordsOfATableTooWideForItsLineStayWhole)
{
    const QByteArray table
        = "<table><tr><th>Row</th><th>Name</th><th>Description</th><th>Maintainership</th>"
          "<th>Architectures</th></tr><tr><td>1</td><td>quilt</td><td>patches</td>"
          "<td>Debian</td><td>all</td></tr></table>";
    struct Size
    {
        double textScale;
        QStringList whole;
    };
    const std::vector<Size> sizes {
        {2.0, {"Row", "Name", "1", "quilt"}},
        {3.0, {"Row", "1"}},
    };
    for (const Size &size : sizes) {
        SCOPED_TRACE(size.textScale);
        const QList<QList<PdfWord>> pages = print(
            Book::simple({table}), QStringLiteral("wide%1").arg(size.textScale), size.textScale);
        ASSERT_FALSE(pages.isEmpty());
        QStringList read;
        for (const PdfWord &word : pages.front())
            read.append(word.text.trimmed());
        for (const QString &word : size.whole)
            EXPECT_TRUE(read.contains(word))
                << word.toStdString() << " in " << read.join(QLatin1Char(' ')).toStdString();
    }
}

// A table's heading that breaks its words with hyphens breaks them so again where it is
// drawn at the top of each page the table goes on to.
TEST_F(EpubPrintedLayout, ARepeatedHeadingKeepsItsHyphens)
{
    QByteArray table = "<table><thead><tr><th>Maintainership</th><th>Architectures</th></tr>"
                       "</thead><tbody>";
    for (int row = 0; row < 40; ++row)
        table += "<tr><td>row " + QByteArray::number(row) + "</td><td>cell</td></tr>";
    table += "</tbody></table>";
    const QList<QList<PdfWord>> pages
        = print(Book::simple({table}), QStringLiteral("heading"), 3.0);
    ASSERT_GE(pages.size(), 3);
    const auto hyphens = [](const QList<PdfWord> &words) {
        return std::count_if(words.begin(), words.end(),
                             [](const PdfWord &word) { return word.text.trimmed() == "-"; });
    };
    const qsizetype first = hyphens(pages.front());
    ASSERT_GT(first, 0) << "the heading's words were not broken";
    for (qsizetype page = 1; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        // The pages the table goes on to, which show the heading again.
        if (!findWord(pages.at(page), QStringLiteral("cell")))
            continue;
        const QList<PdfWord> &words = pages.at(page);
        EXPECT_EQ(hyphens(words), first);
        // Each just after the part of a word it ends, on that part's line.
        for (const PdfWord &hyphen : words) {
            if (hyphen.text.trimmed() != "-")
                continue;
            EXPECT_TRUE(std::any_of(
                words.begin(), words.end(),
                [&](const PdfWord &part) {
                    return part.text.trimmed() != "-"
                        && std::abs(part.box.right() - hyphen.box.left()) < 2
                        && std::abs(part.box.center().y() - hyphen.box.center().y()) < 2;
                }))
                << hyphen.box.left() << "," << hyphen.box.top();
        }
    }
}
