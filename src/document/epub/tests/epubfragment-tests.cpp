#include "epub-test-support.h"

#include "epub/epubcontainer.h"
#include "epub/epubcontext.h"
#include "epub/epublanguage.h"
#include "epubfragmentdocument.h"
#include "epubhtml.h"
#include "epubmarkup.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGlyphRun>
#include <QImage>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <limits>

using namespace epubtest;

namespace {

class EpubFragmentTest : public EpubTest
{
protected:
    // A context over a book with one chapter, its style sheet and a 600 x 400 picture.
    void open(const QByteArray &body, const QByteArray &css = {}, const QByteArray &language = "en",
              const QMap<QString, QByteArray> &files = {})
    {
        Book book = Book::simple({body}, css, language);
        book.files.insert(QStringLiteral("OEBPS/pic.png"), pngBytes({600, 400}));
        book.files.insert(QStringLiteral("OEBPS/cover.png"), pngBytes({600, 900}));
        book.files.insert(files);
        m_context = std::make_unique<EPubContext>();
        ASSERT_TRUE(m_context->openContainer(zip(book, QStringLiteral("b%1.epub").arg(++m_count))));
        m_context->loadStyleSheets();
    }

    std::unique_ptr<EPubFragmentDocument> load(const QByteArray &body, double textScale = 1.0)
    {
        auto document = std::make_unique<EPubFragmentDocument>(QStringLiteral("OEBPS/ch1.xhtml"),
                                                               m_context.get());
        document->setPageSize(m_context->pageSize());
        document->layout.textScale = textScale;
        QByteArray bytes = xhtml(body);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(document->load(&buffer));
        return document;
    }

    std::unique_ptr<EPubContext> m_context;
    int m_count = 0;
};

struct ImageCase
{
    const char *name;
    QByteArray css;
    QByteArray img;
    QSizeF expected;
};

TEST_F(EpubFragmentTest, ImagesAreSizedForThePage)
{
    // A 1404 x 1872 page with margins of 125 leaves a text area of 1154 x 1607.
    const std::vector<ImageCase> cases {
        {"attributes",
         {},
         "<img src=\"pic.png\" width=\"300\" height=\"200\"/>",
         {945.833, 630.556}},
        {"too wide", {}, "<img src=\"pic.png\" width=\"600\" height=\"400\"/>", {1154, 769.333}},
        {"height from the picture", {}, "<img src=\"pic.png\" width=\"300\"/>", {945.833, 630.556}},
        {"half width", "img { width: 50% }", "<img src=\"pic.png\"/>", {577, 384.667}},
        {"margins",
         "img { margin-left: 100px; margin-right: 100px }",
         "<img src=\"pic.png\" width=\"600\" height=\"400\"/>",
         {954, 636}},
    };
    for (const ImageCase &row : cases) {
        open("<p>x</p>", row.css);
        const auto document = load(row.img);
        QSizeF size;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isImageFormat()) {
                    const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                    size = QSizeF(image.width(), image.height());
                }
            }
        }
        EXPECT_NEAR(size.width(), row.expected.width(), 0.01) << row.name;
        EXPECT_NEAR(size.height(), row.expected.height(), 0.01) << row.name;
    }
}

// Where a fragment's first picture is drawn on its first page.
QRectF firstPictureRect(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat())
                continue;
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            const QTextLine line
                = block.layout()->lineForTextPosition(it.fragment().position() - block.position());
            const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
            return QRectF(origin.x() + line.cursorToX(it.fragment().position() - block.position()),
                          origin.y() + line.y() + line.ascent() - image.height(), image.width(),
                          image.height());
        }
    }
    return {};
}

struct PictureFormatCase
{
    const char *name;
    QString file;
    QByteArray bytes;
    // Whether this machine's Qt reads the format; where it cannot, a frame stands in.
    bool readable;
};

TEST_F(EpubFragmentTest, EveryPictureFormatOfABookIsShownOrStoodInFor)
{
    // A 1 x 1 GIF of one blue pixel: Qt has no GIF writer.
    const QByteArray gif = QByteArray::fromHex("474946383961010001008000000000ff0000ff2c00000000"
                                               "010001000002024401003b");
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" "
                           "height=\"400\"><rect width=\"600\" height=\"400\" "
                           "fill=\"blue\"/></svg>";
    // The start of an AVIF file: Debian 12 has no AVIF reader for Qt 6.
    const QByteArray avif = QByteArray::fromHex("0000001c667479706176696600000000617669666d696631"
                                                "6d696166");
    const std::vector<PictureFormatCase> cases {
        {"JPEG", QStringLiteral("pic.jpg"), pictureBytes({600, 400}, "JPEG"), true},
        {"PNG", QStringLiteral("pic.png"), pngBytes({600, 400}), true},
        {"GIF", QStringLiteral("pic.gif"), gif, true},
        {"SVG", QStringLiteral("pic.svg"), svg, true},
        {"WebP", QStringLiteral("pic.webp"), pictureBytes({600, 400}, "WEBP"), true},
        // Sized by its view box alone, which is larger than a raster of it may be.
        {"SVG of a large view box", QStringLiteral("large.svg"),
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 12000 9000\"><rect "
         "width=\"12000\" height=\"9000\" fill=\"blue\"/></svg>",
         true},
        {"AVIF", QStringLiteral("pic.avif"), avif, false},
        {"damaged PNG", QStringLiteral("pic.png"), pngBytes({600, 400}).left(60), false},
        {"missing", QStringLiteral("gone.png"), {}, false},
    };
    for (const PictureFormatCase &row : cases) {
        SCOPED_TRACE(row.name);
        QMap<QString, QByteArray> files;
        if (!row.bytes.isEmpty())
            files.insert(QStringLiteral("OEBPS/") + row.file, row.bytes);
        open("<p>x</p>", {}, "en", files);
        qztest::CategoryLogCapture log("qz.epub.fragment");
        const auto document = load("<div><img src=\"" + row.file.toUtf8()
                                   + "\" alt=\"The harbour at night\"/></div>");
        const QSizeF page = document->pageSize();
        const QImage image = renderFragmentPage(document.get(), 0, page.toSize(), {}, page);
        const QRectF picture = firstPictureRect(*document);
        ASSERT_FALSE(picture.isEmpty());
        const QPoint middle = picture.center().toPoint();
        const QColor colour = image.pixelColor(middle);
        if (row.readable) {
            EXPECT_LT(colour.red(), 64);
            EXPECT_GT(colour.blue(), 192);
            EXPECT_FALSE(logged(log, QStringLiteral("cannot be read")));
            continue;
        }
        // A frame of the page's size for pictures, with the alt text inside, and nothing blue.
        EXPECT_TRUE(logged(log, QStringLiteral("cannot be read")));
        EXPECT_GT(picture.width(), 500);
        const QRect inside = picture.toRect().adjusted(2, 2, -2, -2);
        EXPECT_LT(qGray(image.pixel(inside.left(), middle.y())), 160);
        EXPECT_LT(qGray(image.pixel(middle.x(), inside.top())), 160);
        EXPECT_TRUE(hasInk(image.copy(picture.toRect().adjusted(40, 40, -40, -40))));
        bool blue = false;
        for (int y = inside.top(); y < inside.bottom(); y += 7) {
            for (int x = inside.left(); x < inside.right(); x += 7)
                blue = blue || image.pixelColor(x, y).blue() > image.pixelColor(x, y).red() + 64;
        }
        EXPECT_FALSE(blue);
    }
}

TEST_F(EpubFragmentTest, QuotationsKeepTheirMarks)
{
    open("<p>x</p>");
    const std::vector<std::pair<QByteArray, QString>> rows {
        {"<p>She said <q>come</q>.</p>", QStringLiteral("She said \u201Ccome\u201D.")},
        {"<p><q>Come <q>here</q> now</q></p>",
         QStringLiteral("\u201CCome \u2018here\u2019 now\u201D")},
        {"<p><q><b>Bold</b></q> <q></q></p>", QStringLiteral("\u201CBold\u201D \u201C\u201D")},
    };
    for (const auto &[body, expected] : rows) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(load(body)->toPlainText().trimmed(), expected);
    }
}

TEST_F(EpubFragmentTest, WhatIsMarkedHiddenIsLeftOut)
{
    // A contents page in the spine whose deeper levels are hidden, as book makers write them.
    open("<p>x</p>");
    const auto document
        = load("<nav epub:type=\"toc\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><ol>"
               "<li><a href=\"a.xhtml\">One</a><ol hidden=\"hidden\"><li>Two</li></ol></li>"
               "<li hidden=\"\"><a href=\"b.xhtml\">Three</a></li><li>Four</li></ol></nav>"
               "<p>After <span hidden=\"until-found\">Five</span>the list.</p>");
    const QString text = document->toPlainText();
    for (const char *shown : {"One", "Four", "After the list."})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
    for (const char *hidden : {"Two", "Three", "Five"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden;
}

TEST_F(EpubFragmentTest, InlineSvgBecomesABoundedPicture)
{
    open("<p>x</p>");
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 100 50\">"
                           "<image xlink:href=\"pic.png\" width=\"10\" height=\"10\"/></svg>";
    const auto document = load("<p>a</p>" + svg + "<p>after</p>" + svg);
    EXPECT_TRUE(document->toPlainText().contains("after"));
    const QImage raster = document->renderSvg(QStringLiteral("1"));
    EXPECT_EQ(raster.size(), QSize(1154, 577));
    EXPECT_FALSE(document->renderSvg(QStringLiteral("2")).isNull());
    EXPECT_TRUE(document->renderSvg(QStringLiteral("3")).isNull());
    // The picture inside the drawing keeps its own media type.
    EXPECT_EQ(pictureMediaType(pngBytes({2, 2})), "image/png");

    // A page far beyond the tablet's would make a raster of that size: it is bounded.
    EPubContext::Options huge;
    huge.pageSize = QSizeF(100000, 100000);
    m_context = std::make_unique<EPubContext>(huge);
    ASSERT_TRUE(
        m_context->openContainer(zip(Book::simple({"<p>x</p>"}), QStringLiteral("huge.epub"))));
    const auto big = load("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"/>");
    const QImage bounded = big->renderSvg(QStringLiteral("1"));
    EXPECT_LE(qint64(bounded.width()) * bounded.height(), EPubFragmentDocument::MaxSvgPixels);
}

TEST_F(EpubFragmentTest, DataUrls)
{
    const QByteArray png = pngBytes({3, 3});
    struct Row
    {
        const char *name;
        QString url;
        QByteArray expected;
    };
    const std::vector<Row> rows {
        {"base64", "data:image/png;base64," + QString::fromLatin1(png.toBase64()), png},
        {"no semicolon", "data:,Hello", {}},
        {"parameter before the encoding", "data:text/plain;charset=utf-8;base64,SGk=", {}},
        {"too long",
         "data:image/png;base64,"
             + QString(EPubFragmentDocument::MaxDataUrlBytes, QLatin1Char('A')),
         {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(decodeDataUrl(QUrl(row.url)), row.expected) << row.name;
}

TEST_F(EpubFragmentTest, TablesSpansAndAlignment)
{
    open("<p>x</p>", ".blocky { display: block }");
    const auto document
        = load("<tr><td>lost row</td></tr><table><td>lost cell</td><tr><td>kept</td><td>too"
               "</td><tr><td>inner row</td></tr></tr></table><p>a <span class=\"blocky\">block"
               "</span> <span>inline</span></p><p style=\"text-align: center\">centred</p>");
    const QString text = document->toPlainText();
    EXPECT_FALSE(text.contains("lost"));
    EXPECT_FALSE(text.contains("inner row"));
    EXPECT_TRUE(text.contains("kept"));
    EXPECT_TRUE(text.contains("too")) << text.toStdString();
    EXPECT_TRUE(text.contains("a \nblock")) << text.toStdString();
    EXPECT_TRUE(text.contains("inline"));
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text() == QLatin1String("centred")) {
            EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        } else if (block.text().startsWith(QLatin1String("a "))) {
            EXPECT_EQ(int(block.blockFormat().alignment()), int(Qt::AlignJustify));
        }
    }
    EXPECT_EQ(document->rootFrame()->frameFormat().leftMargin(), 125);
}

// The block of a laid-out document whose text starts with `start`.
QTextBlock blockStarting(QTextDocument &document, const QString &start)
{
    // The lines are laid out when the document is first measured.
    (void)document.pageCount();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(start))
            return block;
    }
    return {};
}

struct CellGapCase
{
    const char *name;
    // The attributes of the row's cells.
    QByteArray cell;
    // The room between the first cell's text and the second's, in ems of the text.
    double least;
    double most;
};

// The cells of a row stand apart on the page: a table whose book gives its cells no padding
// printed them touching ("1Cox1"), while padding that the book gives them is its own.
TEST_F(EpubFragmentTest, TableCellsKeepRoomBetweenThem)
{
    const std::vector<CellGapCase> cases {
        {"no padding given", {}, 0.5, 2},
        {"the book's padding", " style=\"padding-left: 100px; padding-right: 20px\"", 1.5, 3.5},
        {"the book's cells without padding", " style=\"padding: 0\"", 0, 0.25},
    };
    for (const CellGapCase &row : cases) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(::testing::Message() << row.name << " at " << scale);
            open("<p>x</p>");
            const auto document = load("<table><tr><td" + row.cell + ">1</td><td" + row.cell
                                           + ">Cox</td></tr></table>",
                                       scale);
            const QTextBlock first = blockStarting(*document, QStringLiteral("1"));
            const QTextBlock second = blockStarting(*document, QStringLiteral("Cox"));
            ASSERT_TRUE(first.isValid() && second.isValid());
            QAbstractTextDocumentLayout *layout = document->documentLayout();
            const QTextLine end = first.layout()->lineAt(0);
            const QTextLine start = second.layout()->lineAt(0);
            const double gap = layout->blockBoundingRect(second).left() + start.x()
                - (layout->blockBoundingRect(first).left() + end.x() + end.naturalTextWidth());
            const double em = scale * EPubContext::PixelsPerEm;
            EXPECT_GE(gap, row.least * em);
            EXPECT_LE(gap, row.most * em);
        }
    }
}

// A paragraph before a figure ends as it ends without one, at every text size: the picture is
// a block of its own, not the last line's end. A wrapped heading that the book aligns left
// stays left, whatever the reader's alignment of the body text.
TEST_F(EpubFragmentTest, AParagraphBeforeAFigureAndAHeadingKeepTheirLines)
{
    const QByteArray paragraph
        = "<p>The harbour lights burn over the water while the boats come home from the sea, "
          "and the last words stay short.</p>";
    const QByteArray after = "<p>After the picture.</p>";
    const QByteArray figure
        = "<figure><img src=\"pic.png\"/><figcaption>The harbour at night</figcaption></figure>";
    const QByteArray heading = "<h1 style=\"text-align: left\">A heading long enough to wrap "
                               "over more than one line of the page</h1>";
    open("<p>x</p>");
    struct Row
    {
        const char *name;
        QByteArray body;
        double scale;
    };
    const std::vector<Row> rows {
        {"figure after", paragraph + figure + after, 1.0},
        {"figure after, larger text", paragraph + figure + after, 1.25},
        {"figure after, largest text", paragraph + figure + after, 2.0},
        {"figure in a section", "<section>" + paragraph + figure + "</section>" + after, 1.25},
    };
    for (const Row &row : rows) {
        const auto alone = load(paragraph + after, row.scale);
        const auto before = load(row.body, row.scale);
        const QTextBlock plain = blockStarting(*alone, QStringLiteral("The harbour lights"));
        const QTextBlock shown = blockStarting(*before, QStringLiteral("The harbour lights"));
        ASSERT_TRUE(plain.isValid() && shown.isValid()) << row.name;
        EXPECT_EQ(shown.text(), plain.text()) << row.name;
        ASSERT_GT(plain.layout()->lineCount(), 1) << row.name;
        EXPECT_EQ(shown.layout()->lineCount(), plain.layout()->lineCount()) << row.name;
        if (shown.layout()->lineCount() != plain.layout()->lineCount())
            continue;
        const QTextLine last = shown.layout()->lineAt(shown.layout()->lineCount() - 1);
        const QTextLine expected = plain.layout()->lineAt(plain.layout()->lineCount() - 1);
        EXPECT_NEAR(last.y(), expected.y(), 1) << row.name;
        EXPECT_NEAR(last.height(), expected.height(), 1) << row.name;
        EXPECT_NEAR(last.naturalTextWidth(), expected.naturalTextWidth(), 1) << row.name;
        EXPECT_TRUE(blockStarting(*before, QStringLiteral("The harbour at night")).isValid())
            << row.name;
    }
    for (double scale : {1.0, 2.0}) {
        const auto document = load(heading, scale);
        const QTextBlock title = blockStarting(*document, QStringLiteral("A heading"));
        ASSERT_TRUE(title.isValid()) << scale;
        ASSERT_GT(title.layout()->lineCount(), 1) << scale;
        EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft)
            << scale;
    }
}

// The rightmost dark pixel of a page's rows [top, bottom), -1 when they hold none.
int rightmostInk(const QImage &page, int top, int bottom)
{
    int right = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, page.height()); ++y) {
        for (int x = page.width() - 1; x > right; --x) {
            if (qGray(page.pixel(x, y)) < 128) {
                right = x;
                break;
            }
        }
    }
    return right;
}

TEST_F(EpubFragmentTest, TheLineBeforeAPictureOnALineOfItsOwnIsSetAsTheLastLineOfAParagraph)
{
    struct Row
    {
        const char *name;
        QByteArray body;
    };
    const std::vector<Row> rows {
        {"a picture after a paragraph",
         "<p>A short line before a picture:</p><img src=\"pic.png\"/><p>After.</p>"},
        {"a picture too wide for the rest of its line",
         "<div>A short line before a picture <img src=\"pic.png\" width=\"600\" "
         "height=\"400\"/> and after it.</div>"},
    };
    open("<p>x</p>");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto document = load(row.body);
        const QTextBlock block = blockStarting(*document, QStringLiteral("A short line"));
        ASSERT_TRUE(block.isValid());
        ASSERT_GT(block.layout()->lineCount(), 1);
        const QTextLine line = block.layout()->lineAt(0);
        // As tall as its letters, not as the picture that follows it.
        EXPECT_LT(line.height(), 2 * EPubContext::PixelsPerEm);
        // Its few words stay together at the start of the line, as a paragraph's last line.
        const QSizeF page = document->pageSize();
        const QImage image = renderFragmentPage(document.get(), 0, page.toSize(), {}, page);
        const double top = document->documentLayout()->blockBoundingRect(block).top() + line.y();
        const int right = rightmostInk(image, int(top), int(top + line.height()));
        const double margin = document->effectiveMargins().left();
        EXPECT_GT(right, margin);
        EXPECT_LT(right, margin + (page.width() - 2 * margin) / 2);
    }
}

TEST_F(EpubFragmentTest, PreformattedLinesThatWrapAreNotSpreadAcrossThePage)
{
    QByteArray letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QByteArray(1, c) + "    ";
    const std::vector<std::pair<const char *, QByteArray>> rows {
        {"pre", "<pre>" + letters + "</pre>"},
        {"code in pre", "<pre><code>" + letters + "</code></pre>"},
        {"white space kept by style", "<p style=\"white-space: pre\">" + letters + "</p>"},
    };
    open("<p>x</p>");
    for (const auto &[name, body] : rows) {
        SCOPED_TRACE(name);
        const auto document = load(body, 3.0);
        const QTextBlock block = blockStarting(*document, QStringLiteral("a "));
        ASSERT_TRUE(block.isValid());
        ASSERT_GT(block.layout()->lineCount(), 1);
        const QTextLine line = block.layout()->lineAt(0);
        const QSizeF page = document->pageSize();
        const QImage image = renderFragmentPage(document.get(), 0, page.toSize(), {}, page);
        const QRectF bounds = document->documentLayout()->blockBoundingRect(block);
        const int right = rightmostInk(image, int(bounds.top() + line.y()),
                                       int(bounds.top() + line.y() + line.height()));
        // The line's last letter stands where its own spaces put it; spread, it would reach
        // the margin, a space's width or more further right.
        const double end = bounds.left() + line.x() + line.naturalTextWidth();
        EXPECT_GT(right, bounds.left());
        EXPECT_LE(right, end + 1);
    }
}

TEST_F(EpubFragmentTest, ACoverAsTallAsThePageTakesOnePageAtEveryTextSize)
{
    // A picture fitted to the page's height, and an inline SVG as wide and as tall as the
    // page, as book makers write covers.
    const std::vector<std::pair<const char *, QByteArray>> rows {
        {"a picture", "<div><img src=\"cover.png\" alt=\"cover\"/></div>"},
        {"an inline SVG",
         "<div id=\"cover-image\"><svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"100%\" "
         "height=\"100%\" viewBox=\"0 0 600 900\" preserveAspectRatio=\"xMidYMid\">"
         "<image width=\"600\" height=\"900\" xlink:href=\"cover.png\"/></svg></div>"},
    };
    open("<p>x</p>");
    for (const auto &[name, body] : rows) {
        for (const double scale : {1.0, 1.5, 1.75, 2.5, 4.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            const auto document = load(body, scale);
            EXPECT_EQ(document->pageCount(), 1);
            const QSizeF page = document->pageSize();
            const QImage image = renderFragmentPage(document.get(), 0, page.toSize(), {}, page);
            // The picture is on that page, not left for the next.
            const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
            EXPECT_LT(middle.red(), 128);
            EXPECT_GT(middle.blue(), 128);
        }
    }
}

// The glyphs of a block's first line, in the order Qt draws its runs.
QList<quint32> firstLineGlyphs(const QTextBlock &block)
{
    QList<quint32> glyphs;
    if (block.layout()->lineCount() == 0)
        return glyphs;
    for (const QGlyphRun &run : block.layout()->lineAt(0).glyphRuns())
        glyphs += run.glyphIndexes();
    return glyphs;
}

TEST_F(EpubFragmentTest, ALinkTargetBeforeAnArabicHeadingLeavesItsFirstLetterJoinedToTheRest)
{
    // A heading in an English book, in a section that links can point at.
    const QByteArray heading = "<h1>عنوان الفصل الثاني</h1><p>Text.</p></section>";
    const QString start = QString::fromUtf8("عنوان");
    open("<p>x</p>");
    const auto plain = load("<section>" + heading);
    const auto targeted = load("<section id=\"chapter\">" + heading);
    const QTextBlock expected = blockStarting(*plain, start);
    const QTextBlock block = blockStarting(*targeted, start);
    ASSERT_TRUE(expected.isValid() && block.isValid());
    // Shaped as without the target: the first letter in the form that joins the next.
    EXPECT_EQ(firstLineGlyphs(block), firstLineGlyphs(expected));
    // And links still find their target.
    EXPECT_EQ(EPubContext::findAnchorPosition(targeted.get(), QStringLiteral("chapter")),
              block.position());
}

TEST_F(EpubFragmentTest, WhatAChapterEndsWithTakesAPageOnlyWhenItShowsSomething)
{
    // Each ending stands a page's height below the chapter's text; what shows something
    // still takes the page it falls on.
    const std::vector<std::tuple<const char *, QByteArray, int>> rows {
        {"a line break", "<p style=\"margin-top: 2000px\"><br/></p>", 1},
        {"words", "<p style=\"margin-top: 2000px\">The end.</p>", 2},
        {"a picture", "<p style=\"margin-top: 2000px\"><img src=\"pic.png\"/></p>", 2},
    };
    open("<p>x</p>");
    for (const auto &[name, ending, pages] : rows) {
        SCOPED_TRACE(name);
        const auto document = load("<p>The chapter's text.</p>" + ending);
        EXPECT_EQ(document->pageCount(), pages);
        EXPECT_TRUE(document->toPlainText().startsWith(QStringLiteral("The chapter's text.")));
    }
}

TEST_F(EpubFragmentTest, RightToLeftLanguages)
{
    struct Row
    {
        QString language;
        bool rightToLeft;
    };
    const std::vector<Row> rows {{"ar", true}, {" AR-eg ", true}, {"fa_IR", true}, {"he-IL", true},
                                 {"iw", true}, {"syr", true},     {"en", false},   {"arn", false},
                                 {"", false},  {"-ar", false}};
    for (const Row &row : rows)
        EXPECT_EQ(isRightToLeftLanguage(row.language), row.rightToLeft)
            << row.language.toStdString();
    open("<p>x</p>", {}, "he-IL");
    const auto document = load("<p>שלום</p>");
    EXPECT_EQ(document->begin().blockFormat().layoutDirection(), Qt::RightToLeft);
}

// Chapters written by hand hold characters that open no XML markup: the chapter reads them as
// the text they are and goes on to its end, as a browser shows it.
TEST_F(EpubFragmentTest, MarkupThatIsNotXmlReadsAsTextAndTheChapterGoesOn)
{
    const QByteArray rest = "<p>The rest of the chapter.</p>";
    struct Row
    {
        const char *name;
        QByteArray body;
        QString shown;
        QString hidden;
    };
    const std::vector<Row> rows {
        {"a mail address in angle brackets",
         "<p><b>Author</b>: Live Project <team@lists.example.org></p>",
         QStringLiteral("Author: Live Project <team@lists.example.org>"),
         {}},
        {"ampersands in the text",
         "<p>Salt & pepper, AT&T &c</p>",
         QStringLiteral("Salt & pepper, AT&T &c"),
         {}},
        {"less-than signs",
         "<p>when x <3 and y < 4</p>",
         QStringLiteral("when x <3 and y < 4"),
         {}},
        {"stray characters in attributes",
         "<p><a href=\"find?a=1&b=2\" title=\"a<b\">the link</a> goes on</p>",
         QStringLiteral("the link goes on"),
         {}},
        {"markup after the fault stays markup",
         "<p>one <a@b></p><!-- x < y & z --><p>&amp; &#x41;&#66; <i>two</i></p>",
         QStringLiteral("one <a@b>\n& AB two"), QStringLiteral("x < y")},
    };
    open("<p>x</p>");
    for (const Row &row : rows) {
        const auto document = load(row.body + rest);
        const QString text = document->toPlainText();
        EXPECT_TRUE(text.contains(row.shown)) << row.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("The rest of the chapter.")))
            << row.name << ": " << text.toStdString();
        if (!row.hidden.isEmpty()) {
            EXPECT_FALSE(text.contains(row.hidden)) << row.name << ": " << text.toStdString();
        }
    }
}

// A chapter that no escaping makes XML (a tag closed out of turn, a "<word>" in a script
// whose letters XML takes for a name) is read as a browser reads HTML: all of its text comes
// through, in its order, and the log says it was repaired.
TEST_F(EpubFragmentTest, ChaptersThatAreNotXmlAreRepairedAsHtml)
{
    struct Row
    {
        const char *name;
        QByteArray body;
        QString shown;
    };
    const std::vector<Row> rows {
        {"a Korean word in angle brackets", "<p>설정 <파일>을 엽니다.</p><p>다음 문단입니다.</p>",
         QString::fromUtf8("설정 <파일>을 엽니다.\n다음 문단입니다.")},
        {"a Chinese word in angle brackets",
         "<p>选择<语言>然后继续。</p><h2>第二节</h2><p>更多文字。</p>",
         QString::fromUtf8("选择<语言>然后继续。\n第二节\n更多文字。")},
        {"tags closed out of turn", "<p><b>bold <i>both</b> italic</i> plain</p><p>next</p>",
         QStringLiteral("bold both italic plain\nnext")},
        {"a paragraph never closed", "<div><p>open paragraph<p>second</div><p>after</p>",
         QStringLiteral("open paragraph\nsecond\nafter")},
    };
    open("<p>x</p>");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::CategoryLogCapture log("qz.epub.fragment");
        const auto document = load(row.body + "<p>The rest of the chapter.</p>");
        const QString text = document->toPlainText();
        EXPECT_TRUE(text.contains(row.shown + QStringLiteral("\nThe rest of the chapter.")))
            << text.toStdString();
        EXPECT_TRUE(logged(log, QStringLiteral("repaired as HTML")));
    }
}

// The HTML parser looks down its open elements at every tag: a chapter nested as deep as
// browsers build is repaired, and one nested far deeper is left as the XML reader read it
// instead of holding the layout for minutes.
TEST(EpubHtml, RepairsChaptersAsDeepAsBrowsersBuildThem)
{
    struct Row
    {
        const char *name;
        QByteArray opening;
        int depth;
        bool repaired;
    };
    const std::vector<Row> rows {
        {"as deep as the bound", "<div>", int(epub::MaxHtmlDepth) - 3, true},
        {"end tags of names never opened", "<div></span>", int(epub::MaxHtmlDepth) + 10, false},
        {"far deeper", "<div>", 400000, false},
        {"closed as it goes", "<div><p>x</p></div>", 400000, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray html = "<p>top <b>x</i></p>" + row.opening.repeated(row.depth) + "deep";
        const QByteArray xhtml = epub::xhtmlFromHtml(html);
        EXPECT_EQ(xhtml.contains("deep"), row.repaired);
        if (row.repaired) {
            EXPECT_EQ(xhtml.count("</div>"), row.depth);
        }
    }
}

// Qt's rich-text engine takes a time that grows with the square of the nesting, in one call
// that nothing interrupts: a hundred thousand nested divisions took over ten minutes. Past
// the depth that browsers build, elements lose their tags, as there, and keep what they hold,
// in a chapter that is XML and in one that is not. The bound of time is the test's own.
TEST_F(EpubFragmentTest, ChaptersNestedFarDeeperThanBrowsersBuildKeepTheirText)
{
    constexpr int depth = 100000;
    struct Row
    {
        const char *name;
        QByteArray body;
    };
    const QByteArray deep = "<p>deep <b>text</b> <img src=\"pic.png\"/></p>";
    const std::vector<Row> rows {
        {"divisions closed",
         QByteArray("<div>").repeated(depth) + deep + QByteArray("</div>").repeated(depth)},
        {"divisions never closed", QByteArray("<div>").repeated(depth) + deep},
        {"lists",
         QByteArray("<ul><li>").repeated(depth) + deep + QByteArray("</li></ul>").repeated(depth)},
        {"tables",
         QByteArray("<table><tr><td>").repeated(depth) + deep
             + QByteArray("</td></tr></table>").repeated(depth)},
        {"spans and a formula",
         QByteArray("<span><i>").repeated(depth)
             + "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi>"
               "<annotation>latexsource</annotation></math>"
             + deep + QByteArray("</i></span>").repeated(depth)},
    };
    open("<p>x</p>");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto document = load("<p>top</p>" + row.body + "<p>The rest of the chapter.</p>");
        const QString text = document->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("top"))) << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("deep text"))) << text.left(200).toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("latexsource"))) << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QChar::ObjectReplacementCharacter));
        EXPECT_TRUE(text.contains(QStringLiteral("The rest of the chapter.")))
            << text.right(200).toStdString();
    }
}

// A formula as pandoc writes it in MathML: the presentation form shows, the TeX source and
// other annotations do not, in a chapter that is XML and in one read as HTML.
TEST_F(EpubFragmentTest, FormulaeShowTheirPresentationFormAlone)
{
    const QByteArray formula
        = "<math display=\"inline\" xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics>"
          "<mrow><msubsup><mo>∫</mo><mi>a</mi><mi>b</mi></msubsup><mi>f</mi><mo>≈</mo>"
          "<mfrac><mi>b</mi><mn>2</mn></mfrac></mrow>"
          "<annotation encoding=\"application/x-tex\">\\int_a^b f \\approx \\frac{b}{2}"
          "</annotation><annotation-xml encoding=\"MathML-Content\"><apply><int/><ci>cf"
          "</ci></apply></annotation-xml></semantics></math>";
    const std::vector<std::pair<const char *, QByteArray>> rows {
        {"in XML", "<p>The rule " + formula + " holds.</p>"},
        {"in HTML", "<p>The rule " + formula + " holds <b>always</p>"},
    };
    open("<p>x</p>");
    for (const auto &[name, body] : rows) {
        SCOPED_TRACE(name);
        const QString text = load(body)->toPlainText();
        EXPECT_TRUE(text.contains(QString::fromUtf8("The rule ∫ab f ≈ b/2 holds")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("frac"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("cf"))) << text.toStdString();
    }
}

// The text of a laid-out chapter with what its letters' formats show: raised letters in
// "^{}", lowered ones in "_{}", those under a line in "‾{}", and the paragraphs of table cells
// parted by " | ".
QString shownText(const QTextDocument &document)
{
    const auto wrap = [](const QString &part, const QTextCharFormat &format) {
        QString text = part;
        if (format.fontOverline())
            text = QString::fromUtf8("‾{") + text + QLatin1Char('}');
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            return QStringLiteral("^{") + text + QLatin1Char('}');
        if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            return QStringLiteral("_{") + text + QLatin1Char('}');
        return text;
    };
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text;
        QString part;
        QTextCharFormat partFormat;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.fontOverline() != partFormat.fontOverline()
                || format.verticalAlignment() != partFormat.verticalAlignment()) {
                text += wrap(part, partFormat);
                part.clear();
                partFormat = format;
            }
            part += it.fragment().text();
        }
        blocks.append((text + wrap(part, partFormat)).trimmed());
    }
    blocks.removeAll(QString());
    return blocks.join(QStringLiteral(" | "));
}

QByteArray inlineMath(const QByteArray &mathml, const char *display = "inline")
{
    return QByteArray("<math display=\"") + display
        + "\" xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics><mrow>" + mathml
        + "</mrow><annotation encoding=\"application/x-tex\">source</annotation></semantics>"
          "</math>";
}

// Formulas as pandoc writes them in MathML read as they are written: scripts raised and
// lowered, fractions over a slash or stacked over a bar, roots under a line, matrices in
// rows; a formula nested past the bounds keeps its text.
TEST_F(EpubFragmentTest, FormulasReadAsWritten)
{
    constexpr int kDepth = 100000;
    const QByteArray deep = QByteArray("<mrow>").repeated(kDepth) + "<mi>z</mi>"
        + QByteArray("</mrow>").repeated(kDepth);
    QByteArray wide;
    for (int i = 0; i < 5000; ++i)
        wide += "<mi>w</mi>";
    const std::vector<std::pair<const char *, QByteArray>> mathml {
        {"∫_{0}^{1} x^{2} dx = 1/3",
         inlineMath("<msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup><msup><mi>x</mi><mn>2</mn>"
                    "</msup><mspace width=\"0.167em\"></mspace><mi>d</mi><mi>x</mi><mo>=</mo>"
                    "<mfrac><mn>1</mn><mn>3</mn></mfrac>")},
        {"cos^{2} θ + sin^{2} θ = 1",
         inlineMath("<msup><mo>cos</mo><mn>2</mn></msup><mi>θ</mi><mo>+</mo><msup><mo>sin</mo>"
                    "<mn>2</mn></msup><mi>θ</mi><mo>=</mo><mn>1</mn>")},
        {"∫_{−∞}^{∞} e^{−x²}dx = √‾{π}",
         inlineMath("<msubsup><mo>∫</mo><mrow><mo>−</mo><mi>∞</mi></mrow><mi>∞</mi></msubsup>"
                    "<msup><mi>e</mi><mrow><mo>−</mo><msup><mi>x</mi><mn>2</mn></msup></mrow>"
                    "</msup><mi>d</mi><mi>x</mi><mo>=</mo><msqrt><mi>π</mi></msqrt>")},
        {"(a+b)/(2c) = x_{i}^{2}, ∛‾{8}, x̂‾{y}",
         inlineMath("<mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mrow><mn>2</mn>"
                    "<mi>c</mi></mrow></mfrac><mo>=</mo><msubsup><mi>x</mi><mi>i</mi><mn>2</mn>"
                    "</msubsup><mo>,</mo><mroot><mn>8</mn><mn>3</mn></mroot><mo>,</mo><mover>"
                    "<mi>x</mi><mo accent=\"true\">̂</mo></mover><mover><mi>y</mi>"
                    "<mo accent=\"true\">‾</mo></mover>")},
        // A matrix in a paragraph is set in its rows and columns, and the formula around it
        // with it.
        {"lim | n→∞ | x_{n} = | ( | a | b | c | d | )",
         inlineMath("<munder><mo>lim</mo><mrow><mi>n</mi><mo>→</mo><mi>∞</mi></mrow></munder>"
                    "<msub><mi>x</mi><mi>n</mi></msub><mo>=</mo><mrow><mo>(</mo><mtable><mtr><mtd>"
                    "<mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd><mi>c</mi></mtd><mtd>"
                    "<mi>d</mi></mtd></mtr></mtable><mo>)</mo></mrow>")},
        // Set apart, a fraction stands over its bar and a sum between its limits.
        {"n | ∑ | k=1 | k = | n(n + 1) | 2",
         inlineMath("<munderover><mo>∑</mo><mrow><mi>k</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi>"
                    "</munderover><mi>k</mi><mo>=</mo><mfrac><mrow><mi>n</mi><mrow><mo>(</mo>"
                    "<mi>n</mi><mo>+</mo><mn>1</mn><mo>)</mo></mrow></mrow><mn>2</mn></mfrac>",
                    "block")},
        {"A = | ( | a | b | c | d | )",
         inlineMath("<mi>A</mi><mo>=</mo><mrow><mo stretchy=\"true\" form=\"prefix\">(</mo>"
                    "<mtable><mtr><mtd columnalign=\"center\"><mi>a</mi></mtd><mtd "
                    "columnalign=\"center\"><mi>b</mi></mtd></mtr><mtr><mtd columnalign=\"center\">"
                    "<mi>c</mi></mtd><mtd columnalign=\"center\"><mi>d</mi></mtd></mtr></mtable>"
                    "<mo stretchy=\"true\" form=\"postfix\">)</mo></mrow>",
                    "block")},
        {"x^{z}", inlineMath("<msup><mi>x</mi>" + deep + "</msup>")},
        {nullptr, inlineMath(wide)},
    };
    open("<p>x</p>");
    for (const auto &[expected, formula] : mathml) {
        const QString want = expected
            ? QString::fromUtf8(expected)
            : QStringLiteral("Then ") + QString(5000, QLatin1Char('w')) + QStringLiteral(" holds.");
        SCOPED_TRACE(want.left(80).toStdString());
        const auto document = load("<p>Then " + formula + " holds.</p>");
        QString shown = shownText(*document);
        if (expected) {
            for (const char *around : {"Then | ", " | holds.", "Then ", " holds."})
                shown.remove(QLatin1String(around));
        }
        EXPECT_EQ(shown, want);
    }
}

// The box of what a page of a chapter draws darker than its paper.
QRect inkBox(QTextDocument &document)
{
    const QImage page = renderFragmentPage(&document, 0, QSize(1404, 1872), {}, {1404, 1872});
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// A script is drawn above or below the letter it belongs to, and a fraction set apart
// stands over a bar as wide as it is.
TEST_F(EpubFragmentTest, FormulasAreDrawnAsTheyRead)
{
    open("<p>x</p>");
    const auto box = [&](const QByteArray &mathml, const char *display = "inline") {
        return inkBox(*load("<p>" + inlineMath(mathml, display) + "</p>"));
    };
    const QRect letter = box("<mi>x</mi>");
    const QRect raised = box("<msup><mi>x</mi><mn>2</mn></msup>");
    const QRect lowered = box("<msub><mi>x</mi><mn>2</mn></msub>");
    ASSERT_FALSE(letter.isEmpty());
    const int quarter = letter.height() / 4;
    EXPECT_LT(raised.top(), letter.top() - quarter) << letter.height();
    EXPECT_NEAR(raised.bottom(), letter.bottom(), 1);
    // Qt lowers a script less than it raises one.
    EXPECT_GT(lowered.bottom(), letter.bottom() + 1) << letter.height();
    EXPECT_NEAR(lowered.top(), letter.top(), 1);

    const auto fraction
        = load("<p>" + inlineMath("<mfrac><mi>a</mi><mi>b</mi></mfrac>", "block") + "</p>");
    const QImage page = renderFragmentPage(fraction.get(), 0, QSize(1404, 1872), {}, {1404, 1872});
    const QRect all = inkBox(*fraction);
    // The bar: a row of ink across the whole formula, with its letters above and below it.
    int bar = -1;
    for (int y = all.top(); y <= all.bottom() && bar < 0; ++y) {
        int ink = 0;
        for (int x = all.left(); x <= all.right(); ++x)
            ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        if (ink == all.width())
            bar = y;
    }
    ASSERT_GT(bar, all.top() + quarter) << "no bar across " << all.width() << " pixels";
    EXPECT_LT(bar, all.bottom() - quarter);
}

// What is well formed in a chapter that is not comes out of the repair as it went in.
TEST(EpubMarkup, WellFormedMarkupStaysAsItIs)
{
    const std::vector<QByteArray> documents {
        xhtml("<p>plain</p>"),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
        "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html><body/></html>",
        "<!DOCTYPE html [ <!ENTITY nb \"&#160;\"> <!ENTITY gt2 '>>'> ]><html>&nb;</html>",
        xhtml("<p class='a' id = \"b\" title=\"x > y\" data-x=\"&amp;&#38;&#x26;\">t</p>"),
        xhtml("<!-- a < b & c --><![CDATA[ <&> ]]><?page x < y ?><br/><img src=\"a.png\" />"),
        xhtml("<p><été lang=\"fr\">Schöne Grüße &amp; été</été></p >"),
    };
    for (const QByteArray &document : documents)
        EXPECT_EQ(epub::escapeStrayMarkup(document), document) << document.toStdString();
    const QByteArray utf16 = QByteArray("\xFF\xFE<\0a\0&\0", 8);
    EXPECT_EQ(epub::escapeStrayMarkup(utf16), utf16) << "not an 8-bit encoding";
}

// A line wider than the page, in preformatted text or not, wraps inside the text area at
// every text size: nothing of it is cut off at the page's edge.
TEST_F(EpubFragmentTest, WideLinesWrapInsideThePage)
{
    QByteArray command = "$ lb config";
    for (int i = 0; command.size() < 400; ++i)
        command += " --option-" + QByteArray::number(i) + " value";
    const QByteArray token = QByteArray("0123456789abcdef").repeated(25);
    struct Row
    {
        const char *name;
        QByteArray body;
        QString text;
    };
    const std::vector<Row> rows {
        {"code with spaces", "<pre>" + command + "\n  short</pre>", QString::fromLatin1(command)},
        {"code without spaces", "<pre><code>" + token + "</code></pre>",
         QString::fromLatin1(token)},
        {"white space kept by style", "<p style=\"white-space: pre\">" + command + "</p>",
         QString::fromLatin1(command)},
        {"a word wider than the page", "<p>see " + token + " here</p>", QString::fromLatin1(token)},
    };
    open("<p>x</p>");
    for (const Row &row : rows) {
        for (double scale : {1.0, 2.5}) {
            const auto document = load(row.body, scale);
            EXPECT_TRUE(document->toPlainText().contains(row.text)) << row.name << " " << scale;
            (void)document->pageCount();
            const double right
                = document->pageSize().width() - document->effectiveMargins().right();
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                const QRectF bounds = document->documentLayout()->blockBoundingRect(block);
                for (int i = 0; i < block.layout()->lineCount(); ++i) {
                    const QTextLine line = block.layout()->lineAt(i);
                    EXPECT_LE(bounds.left() + line.x() + line.naturalTextWidth(), right + 1)
                        << row.name << " at " << scale << ", line " << i << " of "
                        << block.text().left(20).toStdString();
                }
            }
        }
    }
}

// A word wider than its line ends each line it is broken at with a hyphen, where its script
// breaks words so, while the chapter's text keeps the word whole for search; a number or an
// address is broken as it comes.
TEST_F(EpubFragmentTest, AWordWiderThanTheLineIsBrokenWithAHyphen)
{
    struct Row
    {
        const char *name;
        QString word;
        QByteArray language;
        bool hyphenated;
    };
    const std::vector<Row> rows {
        {"a Russian word", QString::fromUtf8("превысокомногорассмотрительствующий"), "ru", true},
        {"a Spanish word", QStringLiteral("Empaquetandoempaquetandoempaquetandoempaquetando"), "es",
         true},
        {"a number", QStringLiteral("0123456789").repeated(8), "en", false},
        {"letters and digits", QStringLiteral("abcdefghij0123456789").repeated(4), "en", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        open("<p>x</p>", {}, row.language);
        const auto document = load("<p>" + row.word.toUtf8() + "</p>", 3.0);
        const QTextBlock block = blockStarting(*document, row.word.left(4));
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.text().trimmed(), row.word);
        EXPECT_TRUE(document->toPlainText().contains(row.word));
        const QTextLayout *lines = block.layout();
        ASSERT_GT(lines->lineCount(), 1) << "the word fits a line: nothing shown";
        // Just right of the first line's last letter, over its letters' middle.
        const QTextLine first = lines->lineAt(0);
        const QRectF bounds = document->documentLayout()->blockBoundingRect(block);
        const QPointF origin = bounds.topLeft() - lines->boundingRect().topLeft();
        const int end = lines->lineAt(1).textStart();
        const int left = int(origin.x() + first.cursorToX(end)) + 1;
        const int middle = int(origin.y() + first.y() + first.ascent() - first.ascent() / 4);
        const QSizeF page = document->pageSize();
        const QImage image = renderFragmentPage(document.get(), 0, page.toSize(), {}, page);
        int ink = 0;
        for (int x = left; x < left + int(EPubContext::PixelsPerEm) && x < image.width(); ++x) {
            for (int y = middle - 3; y <= middle + 3; ++y)
                ink += qGray(image.pixel(x, y)) < 128;
        }
        EXPECT_EQ(ink > 0, row.hyphenated) << "ink after the line's end: " << ink;
    }
}

TEST_F(EpubFragmentTest, BoldLettersThatTheBoldFaceLacksKeepTheBooksFont)
{
    // The book font's bold face has the letters of English only; its regular face has the
    // others.
    const std::vector<std::pair<const char *, QString>> headings {
        {"German", QString::fromUtf8("Patches für Pakete")},
        {"Russian", QString::fromUtf8("Конфигурация Quilt")},
        {"English", QStringLiteral("Patches for packages")},
    };
    for (const auto &[name, heading] : headings) {
        SCOPED_TRACE(name);
        open("<p>x</p>");
        const auto document = load("<h2>" + heading.toUtf8() + "</h2>");
        const QTextBlock block = blockStarting(*document, heading);
        ASSERT_TRUE(block.isValid());
        ASSERT_GE(block.charFormat().fontWeight(), int(QFont::Bold));
        const QList<QGlyphRun> runs = block.layout()->lineAt(0).glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        // The book font's faces are families of their own to Qt, by optical size.
        for (const QGlyphRun &run : runs)
            EXPECT_TRUE(run.rawFont().familyName().startsWith(QLatin1String("EB Garamond")))
                << run.rawFont().familyName().toStdString();
    }
}

// The hyphens of a page are drawn from the paragraphs that reach into it: a word broken on a
// later page, or in a cell whose paragraph starts above the end of the cell beside it, keeps
// its hyphen there.
TEST_F(EpubFragmentTest, ABrokenWordKeepsItsHyphenOnAnyPage)
{
    const QString word = QString::fromUtf8("превысокомногорассмотрительствующий");
    QByteArray before;
    for (int i = 0; i < 40; ++i)
        before += "<p>Paragraph " + QByteArray::number(i) + " of the chapter.</p>";
    QByteArray tall;
    for (int i = 0; i < 30; ++i)
        tall += "line ";
    const std::vector<std::pair<const char *, QByteArray>> rows {
        {"on a later page", before + "<p>" + word.toUtf8() + "</p>"},
        {"in a cell beside a taller one",
         before + "<table><tr><td>" + tall + "</td><td>" + word.toUtf8() + " " + word.toUtf8()
             + "</td></tr></table>"},
        {"in a paragraph begun pages before", "<p>" + tall.repeated(12) + word.toUtf8() + "</p>"},
    };
    for (const auto &[name, body] : rows) {
        SCOPED_TRACE(name);
        open("<p>x</p>", {}, "ru");
        const auto document = load(body, 3.0);
        QTextBlock block = document->begin();
        while (block.isValid() && !block.text().contains(word))
            block = block.next();
        ASSERT_TRUE(block.isValid());
        const QTextLayout *lines = block.layout();
        ASSERT_GT(lines->lineCount(), 1) << "the word fits a line: nothing shown";
        const QRectF bounds = document->documentLayout()->blockBoundingRect(block);
        const QPointF origin = bounds.topLeft() - lines->boundingRect().topLeft();
        // A line ended inside the word, on a page after the first.
        int broken = -1;
        for (int i = 0; i + 1 < lines->lineCount() && broken < 0; ++i) {
            const int at = lines->lineAt(i + 1).textStart();
            if (at > 0 && block.text().at(at - 1).isLetter() && block.text().at(at).isLetter())
                broken = i;
        }
        ASSERT_GE(broken, 0);
        const QTextLine line = lines->lineAt(broken);
        const QSizeF page = document->pageSize();
        const double baseline = origin.y() + line.y() + line.ascent();
        const int pageNumber = int(baseline / page.height());
        ASSERT_GT(pageNumber, 0);
        const int left
            = int(origin.x() + line.cursorToX(lines->lineAt(broken + 1).textStart())) + 1;
        const int middle = int(baseline - line.ascent() / 4 - pageNumber * page.height());
        const QImage image
            = renderFragmentPage(document.get(), pageNumber, page.toSize(), {}, page);
        int ink = 0;
        for (int x = left; x < left + int(EPubContext::PixelsPerEm) && x < image.width(); ++x) {
            for (int y = middle - 3; y <= middle + 3; ++y)
                ink += qGray(image.pixel(x, y)) < 128;
        }
        EXPECT_GT(ink, 0) << "no ink after the line's end on page " << pageNumber;
    }
}

struct JustifiedLineCase
{
    const char *name;
    QByteArray body;
    QByteArray language;
    double textScale;
    // Scripts written without spaces are justified between their letters.
    bool betweenLetters = false;
};

TEST_F(EpubFragmentTest, JustifiedLinesWithoutASpaceAreSetFlushToTheirStart)
{
    const std::vector<JustifiedLineCase> cases {
        {"an address longer than a line",
         "<p>Voir https://wiki.example.org/DebianLive/Configuration/Reference/Explications"
         "Detaillees/Version/Actuelle/Complete pour les explications.</p>",
         "fr", 2.0},
        {"one word to a line",
         "<p>anticonstitutionnellement anticonstitutionnellement anticonstitutionnellement "
         "anticonstitutionnellement</p>",
         "fr", 2.0},
        // The blank paragraphs that end the chapter are removed after it is laid out.
        {"one word to a line, blank paragraphs after",
         "<p>anticonstitutionnellement anticonstitutionnellement anticonstitutionnellement "
         "anticonstitutionnellement</p><p> </p><p><br/></p>",
         "fr", 2.0},
        {"a script without spaces, with words of another",
         QString::fromUtf8(
             "<p>この説明書はDebianLiveの作り方を説明しますので、configurationの項目を"
             "読んでください。この説明書はDebianLiveの作り方を説明しますので、"
             "configurationの項目を読んでください。この説明書はDebianLiveの作り方"
             "を説明しますので、configurationの項目を読んでください。</p>")
             .toUtf8(),
         "ja", 1.0, true},
    };
    for (const JustifiedLineCase &row : cases) {
        SCOPED_TRACE(row.name);
        open("<p>x</p>", {}, row.language);
        const auto document = load(row.body, row.textScale);
        const QTextBlock block = blockStarting(*document, QString());
        ASSERT_TRUE(block.isValid());
        ASSERT_EQ(int(block.blockFormat().alignment()), int(Qt::AlignJustify));
        const QTextLayout *lines = block.layout();
        int checked = 0;
        // The last line is never justified.
        for (int i = 0; i + 1 < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
            if (text.contains(QLatin1Char(' ')) && !row.betweenLetters)
                continue;
            ++checked;
            double left = std::numeric_limits<double>::max();
            double right = std::numeric_limits<double>::lowest();
            for (const QGlyphRun &run : line.glyphRuns()) {
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(indexes);
                for (qsizetype g = 0; g < positions.size(); ++g) {
                    left = std::min(left, positions.at(g).x());
                    right = std::max(right, positions.at(g).x() + advances.at(g).x());
                }
            }
            SCOPED_TRACE(text.toStdString());
            if (row.betweenLetters) {
                EXPECT_NEAR(right - left, line.width(), 2);
                continue;
            }
            EXPECT_LE(right - left, line.naturalTextWidth() + 2);
            EXPECT_NEAR(left, line.x(), 2);
        }
        EXPECT_GT(checked, 0);
    }
}

// The changes a chapter's loading makes after laying it out are laid out again in the same
// few passes however long the chapter is: a pass for each paragraph also laid out again, each
// time, every later paragraph that crosses a page's end, and a long chapter's time grew with
// the square of its length.
TEST_F(EpubFragmentTest, ALongChapterIsLaidOutInAsFewPassesAsAShortOne)
{
    open("<p>x</p>");
    const auto passes = [this](int paragraphs) {
        QByteArray body;
        for (int i = 0; i < paragraphs; ++i)
            body += "<p>The ship sailed on through the grey morning, paragraph "
                + QByteArray::number(i)
                + ", with the harbour far behind and the open sea ahead, its sails full of a "
                  "wind that smelled of salt and rain.</p>";
        EPubFragmentDocument document(QStringLiteral("OEBPS/ch1.xhtml"), m_context.get());
        document.setPageSize(m_context->pageSize());
        int changes = 0;
        QObject::connect(document.documentLayout(), &QAbstractTextDocumentLayout::update,
                         [&changes] { ++changes; });
        QByteArray bytes = xhtml(body);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(document.load(&buffer));
        EXPECT_GT(document.contentPageCount(), paragraphs / 20);
        return changes;
    };
    const int few = passes(10);
    EXPECT_GT(few, 0);
    EXPECT_EQ(passes(600), few);
}

struct RowBreakCase
{
    const char *name;
    QByteArray table;
    double textScale;
};

QByteArray tableRows(int rows, const QByteArray &cell)
{
    QByteArray body;
    for (int i = 0; i < rows; ++i)
        body += "<tr><td>row " + QByteArray::number(i) + " " + cell + "</td><td>" + cell
            + "</td></tr>";
    return body;
}

// The pages that the lines of a cell's text reach, first and last.
std::pair<int, int> cellPages(QTextDocument &document, const QTextTableCell &cell)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const double height = document.pageSize().height();
    int first = std::numeric_limits<int>::max();
    int last = -1;
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        const double top = layout->blockBoundingRect(block).top();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            first = std::min(first, int(std::floor((top + line.y()) / height)));
            last = std::max(last, int(std::floor((top + line.y() + line.height() - 0.5) / height)));
        }
    }
    return {first, last};
}

// A table row that a page's end would break goes whole to the next page, below the heading
// that the table repeats there: Qt split it with the heading drawn between its halves. A row
// taller than a page still breaks, and every row keeps its text.
TEST_F(EpubFragmentTest, ATableRowThatFitsOnAPageIsNotBrokenByItsEnd)
{
    const QByteArray lines = "first line<br/>second line<br/>third line<br/>fourth line";
    const std::vector<RowBreakCase> cases {
        {"a repeated heading",
         "<thead><tr><th>Name</th><th>Note</th></tr></thead><tbody>" + tableRows(40, lines)
             + "</tbody>",
         3.0},
        {"no heading", tableRows(40, lines), 3.0},
        {"the reader's text size",
         "<thead><tr><th>Name</th><th>Note</th></tr></thead>" + tableRows(60, lines), 1.0},
        {"paragraphs in cells", tableRows(30, "<p>one</p><p>two</p><p>three</p>"), 2.0},
    };
    for (const RowBreakCase &row : cases) {
        SCOPED_TRACE(row.name);
        open("<p>x</p>");
        const auto document = load("<p>Before the table.</p><table border=\"1\">" + row.table
                                       + "</table><p>After the table.</p>",
                                   row.textScale);
        (void)document->pageCount();
        QTextTable *table = nullptr;
        for (QTextFrame *frame : document->rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable *>(frame);
        ASSERT_NE(table, nullptr);
        int pagesCrossed = 0;
        for (int r = 0; r < table->rows(); ++r) {
            const auto [first, last] = cellPages(*document, table->cellAt(r, 0));
            const auto [secondFirst, secondLast] = cellPages(*document, table->cellAt(r, 1));
            EXPECT_EQ(first, last) << "row " << r;
            EXPECT_EQ(first, secondFirst) << "row " << r;
            EXPECT_EQ(last, secondLast) << "row " << r;
            pagesCrossed = std::max(pagesCrossed, last);
        }
        EXPECT_GE(pagesCrossed, 2);
        const QString text = document->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("row 0 ")));
        EXPECT_TRUE(text.contains(QStringLiteral("row 29 ")));
        EXPECT_TRUE(text.contains(QStringLiteral("After the table.")));
    }

    // A row taller than a page breaks where the page ends.
    open("<p>x</p>");
    QByteArray tall;
    for (int i = 0; i < 80; ++i)
        tall += "line " + QByteArray::number(i) + "<br/>";
    const auto document = load("<table><tr><td>" + tall + "</td></tr></table>", 2.0);
    QTextTable *table = qobject_cast<QTextTable *>(document->rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    const auto [first, last] = cellPages(*document, table->cellAt(0, 0));
    EXPECT_GT(last, first);
    EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("line 79")));
}

} // namespace
