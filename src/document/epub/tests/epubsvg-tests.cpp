// Books whose pages are drawings: pages of SVG text, each line a tspan at its own place, and
// comics whose spine lists its pictures themselves. What the print's text holds, where it
// stands, and what a page shows.

#include "book-words.h"
#include "epub-test-support.h"

#include "epub/epubcontext.h"
#include "epubfragmentdocument.h"
#include "epubsvg.h"

#include "testsupport/program-output.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

using namespace epubtest;

namespace {

class EpubSvgPages : public EpubTest
{
protected:
    // Lays the book out, prints it and reads the print's words back.
    QList<QList<PdfWord>> print(EPubContext &context, const Book &book, const QString &name)
    {
        context.paginate = true;
        EXPECT_TRUE(context.openContainer(zip(book, name + QStringLiteral(".epub"))));
        const QString pdf = path(name + QStringLiteral(".pdf"));
        m_pdf = pdf;
        EXPECT_TRUE(context.setPdfOutput(pdf));
        context.rebuildIndex();
        EXPECT_TRUE(context.setPdfOutput(QString()));
        return pdfWordBoxes(pdf);
    }
    QString m_pdf;
};

TEST_F(EpubSvgPages, EveryLineOfAPageOfSvgTextIsPrintedAsTextInItsPlace)
{
    const QList<QList<QByteArray>> pages {
        {"Il en avait souvent rêvé, au moins depuis la", "commune où il était né ; un jour",
         "il partirait vers la mer, disait-il,", "et les bateaux le prendraient.", "Jeanne|Berthe"},
        {"Le lendemain matin, il pleuvait", "sur les toits de la ville basse."},
    };
    // The drawing fills the page's width: 1154 of its pixels for 600 of the drawing's, a
    // pixel of the page 72/227 of a point.
    const double scale = (1404.0 - 2 * 125) / kSvgPageWidth * 72.0 / EPubContext::DotsPerInch;
    for (const bool inSpine : {false, true}) {
        SCOPED_TRACE(inSpine ? "drawings in the spine" : "drawings inside XHTML pages");
        EPubContext context;
        const QList<QList<PdfWord>> printed
            = print(context, svgTextBook(pages, inSpine),
                    inSpine ? QStringLiteral("spine") : QStringLiteral("inline"));
        ASSERT_GE(printed.size(), pages.size());
        for (qsizetype p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const QList<PdfWord> &words = printed.at(p);
            QStringList read;
            // The writer begins a run of text that meets other text on its line with a space.
            for (const PdfWord &word : words)
                read.append(word.text.trimmed());
            QStringList expected;
            for (const QByteArray &line : pages.at(p))
                expected += QString::fromUtf8(line)
                                .replace(QLatin1Char('|'), QLatin1Char(' '))
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Every line's words, in the order of the lines.
            ASSERT_EQ(read, expected) << read.join(QLatin1Char(' ')).toStdString();
            // Each line starts where its tspan does: at the same left, one line lower.
            const PdfWord *above = nullptr;
            qsizetype first = 0;
            for (const QByteArray &line : pages.at(p)) {
                const PdfWord *word = &words.at(first);
                if (above) {
                    EXPECT_NEAR(word->box.left(), above->box.left(), 1.0) << line.toStdString();
                    EXPECT_NEAR(word->box.bottom() - above->box.bottom(), 40 * scale, 1.5)
                        << line.toStdString();
                }
                above = word;
                first += QString::fromUtf8(line)
                             .replace(QLatin1Char('|'), QLatin1Char(' '))
                             .split(QLatin1Char(' '), Qt::SkipEmptyParts)
                             .size();
            }
        }
        // The two names of a line stand apart, each at its own tspan's x.
        const PdfWord *left = findWord(printed.at(0), QStringLiteral("Jeanne"));
        const PdfWord *right = findWord(printed.at(0), QStringLiteral("Berthe"));
        ASSERT_TRUE(left && right);
        EXPECT_NEAR(right->box.left() - left->box.left(), (kSvgColumnX - kSvgLineX) * scale, 1.5);
        EXPECT_NEAR(right->box.bottom(), left->box.bottom(), 0.5);
        // In the family of the face the book holds, under the name its style sheet gives it.
        const QString fonts = qztest::programOutput(QStringLiteral("pdffonts"), {m_pdf});
        EXPECT_TRUE(fonts.contains(QLatin1String("EBGaramond08"))) << fonts.toStdString();

        // The search finds a word of a later line where the page draws it: its box holds the
        // line's baseline.
        const QList<QList<QRectF>> hits = context.findOnPage(0, QStringLiteral("BATEAUX"));
        ASSERT_EQ(hits.size(), 1);
        const double pixels = 1154.0 / kSvgPageWidth;
        const double fourth = 125 + (60 + 40 * 3) * pixels;
        EXPECT_LT(hits.at(0).constFirst().top(), fourth);
        EXPECT_GT(hits.at(0).constFirst().bottom(), fourth);
        EXPECT_GT(hits.at(0).constFirst().left(), 125 + kSvgLineX * pixels);

        // The window's page shows the last line too, as far down as the print has it.
        const QImage page = context.renderPage(0, QSize(1404, 1872), {}, QSizeF(1404, 1872));
        const int baseline = int(125 + (60 + 40 * 4) * pixels);
        EXPECT_TRUE(hasInk(page.copy(QRect(125, baseline - 30, 1154, 30))));
    }
}

struct PlacedRuns
{
    const char *name;
    QByteArray text;
    // Each run's text and place, in order.
    std::vector<std::pair<QString, QPointF>> runs;
};

TEST(EpubSvgText, EachTspanWithAPlaceOfItsOwnStartsARunThere)
{
    const std::vector<PlacedRuns> rows {
        {"x and y",
         "<text x=\"5\" y=\"6\">lead <tspan x=\"10\" y=\"20\">one</tspan></text>",
         {{"lead", {5, 6}}, {"one", {10, 20}}}},
        {"dy in ems and pixels, from the run above",
         "<text font-size=\"10\"><tspan x=\"1\" y=\"2\">a</tspan><tspan x=\"1\" "
         "dy=\"1.5em\">b</tspan><tspan x=\"1\" dy=\"4px\">c</tspan></text>",
         {{"a", {1, 2}}, {"b", {1, 17}}, {"c", {1, 21}}}},
        {"dx and lists of places",
         "<text><tspan x=\"3 4 5\" y=\"7,8\" dx=\"2 1\">d</tspan></text>",
         {{"d", {5, 7}}}},
        {"a tspan without a place goes on in its run",
         "<text x=\"1\" y=\"2\">we<tspan font-weight=\"bold\">ll</tspan> <tspan "
         "dx=\"3\">on</tspan></text>",
         {{"well on", {1, 2}}}},
        {"words about the text are left out",
         "<text x=\"1\" y=\"2\"><title>a title</title>shown</text>",
         {{"shown", {1, 2}}}},
    };
    for (const PlacedRuns &row : rows) {
        SCOPED_TRACE(row.name);
        const epub::PlacedSvg placed = epub::placeSvgText(
            "<svg xmlns=\"http://www.w3.org/2000/svg\">" + row.text + "</svg>", {});
        std::vector<std::pair<QString, QPointF>> runs;
        for (const epub::SvgTextRun &run : placed.runs)
            runs.emplace_back(run.text, run.at);
        EXPECT_EQ(runs, row.runs) << placed.svg.toStdString();
    }
    // The families a book's style sheets name by an alias are its fonts' families, wherever the
    // drawing names them; the text's transform moves to a group around it.
    const epub::PlacedSvg fonts = epub::placeSvgText(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><style>.t { font-family: 'Face', serif }"
        "</style><text class=\"t\" transform=\"scale(2)\" style=\"font-family:Face\" x=\"1\" "
        "y=\"2\">w</text></svg>",
        {{QStringLiteral("\"Face\""), QStringLiteral("Book Family")}});
    EXPECT_FALSE(fonts.svg.contains("Face")) << fonts.svg.toStdString();
    EXPECT_TRUE(fonts.svg.contains("<g transform=\"scale(2)\"><text")) << fonts.svg.toStdString();
    ASSERT_EQ(fonts.runs.size(), 1u);
    EXPECT_EQ(fonts.runs.front().font.families(), QStringList {QStringLiteral("Book Family")});
}

TEST_F(EpubSvgPages, ADrawingOfMoreElementsThanAPageHoldsIsLeftOutAndTheTextAroundItKept)
{
    QByteArray many;
    for (qint64 i = 0; i <= EPubFragmentDocument::MaxSvgElements; ++i)
        many += "<g/>";
    QByteArray deep;
    for (int i = 0; i <= EPubFragmentDocument::MaxSvgDepth; ++i)
        deep += "<g>";
    deep += "<rect width=\"10\" height=\"10\"/>";
    for (int i = 0; i <= EPubFragmentDocument::MaxSvgDepth; ++i)
        deep += "</g>";
    const std::vector<std::pair<const char *, QByteArray>> rows {
        {"too many elements", many},
        {"nested too deep", deep},
    };
    for (const auto &[name, content] : rows) {
        SCOPED_TRACE(name);
        EPubContext context;
        ASSERT_TRUE(context.openContainer(zip(Book::simple({"<p>x</p>"}))));
        EPubFragmentDocument document(QStringLiteral("OEBPS/ch1.xhtml"), &context);
        document.setPageSize(context.pageSize());
        QByteArray bytes
            = xhtml("<p>before</p><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                    + content + "</svg><p>after</p>");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        qztest::CategoryLogCapture log("qz.epub.fragment");
        ASSERT_TRUE(document.load(&buffer));
        EXPECT_TRUE(logged(log, QStringLiteral("left out"))) << name;
        EXPECT_TRUE(document.toPlainText().contains(QLatin1String("before")));
        EXPECT_TRUE(document.toPlainText().contains(QLatin1String("after")));
    }
}

TEST_F(EpubSvgPages, APictureInTheSpineIsAPageThatShowsIt)
{
    // One taller than the page's proportions and one wider.
    EPubContext context;
    print(context,
          pictureSpineBook({{"image/png", pngBytes({300, 800})},
                            {"image/jpeg", pictureBytes({800, 300}, "JPEG")}}),
          QStringLiteral("comic"));
    ASSERT_EQ(context.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const QImage image = context.renderPage(page, QSize(702, 936), {}, QSizeF(702, 936));
        // The picture fills the text area's width or height, wherever it lies on the page.
        int top = image.height();
        int bottom = -1;
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.blue() > 160 && colour.red() < 100) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(bottom, 0) << "the page is blank";
        const QSize area(1154 / 2, 1607 / 2);
        if (page == 0)
            EXPECT_NEAR(bottom - top + 1, area.height(), 12);
        else
            EXPECT_NEAR(right - left + 1, area.width(), 4);
        EXPECT_GE(left, 125 / 2 - 2);
        EXPECT_LE(right, 702 - 125 / 2 + 2);
        EXPECT_LE(bottom, 936 - 125 / 2 + 2);
    }
}

} // namespace
