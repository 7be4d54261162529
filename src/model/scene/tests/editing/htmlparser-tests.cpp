/*
 * Checks the conversion between HTML and styled paragraphs in both directions. Import tests parse
 * markup and compare the paragraphs as rows of style and text; export tests build containers by
 * hand and compare the written markup character for character; the last test sends a container out
 * and back in. Between them a fixture records resource requests while markup with links and images
 * is parsed, with real files on disk that a load would find.
 */
#include "editing/editing-test-support.h"

#include "scene/editing/htmlparser.h"
#include "scene/items/line.h"
#include "scene/text/textcontainer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <variant>

namespace {

using editingtest::styleName;
using scene::ParagraphStyle;
using scene::TextContainer;
namespace CS = scene::CharacterStyle;
using Toggle = TextContainer::ImageToggle;

// One run carries all the text, so styles applies to the whole paragraph; a test that needs mixed
// styles appends further runs itself.
TextContainer::StyledParagraph htmlParagraph(const ParagraphStyle &style, const QString &text,
                                             CS::Types styles = CS::None, int start = 0)
{
    TextContainer::StyledParagraph paragraph;
    paragraph.style = style;
    paragraph.start = start;
    paragraph.runs.push_back(TextContainer::StyledText {text, styles});
    return paragraph;
}

QString paragraphText(const TextContainer::StyledParagraph &paragraph)
{
    QString text;
    for (const TextContainer::Run &run : paragraph.runs) {
        // A run that is not text, such as an image, counts as one replacement character, so it
        // stays visible in a compared row.
        if (const auto *styled = std::get_if<TextContainer::StyledText>(&run))
            text += styled->text;
        else
            text += QChar::ObjectReplacementCharacter;
    }
    return text;
}

// "style:text" per paragraph, the indent of list items spelled out.
QStringList describeContainer(const TextContainer &container)
{
    QStringList rows;
    for (const TextContainer::StyledParagraph &paragraph : container.paragraphs)
        rows << styleName(paragraph.style) + QLatin1Char(':') + paragraphText(paragraph);
    return rows;
}

// Gives the markup without the html and meta wrapper that exportHtml adds, so expected strings
// hold only the paragraphs.
QString body(const TextContainer &container, const QList<HtmlParser::HighlightRange> &ranges = {})
{
    QString html;
    QTextStream out(&html);
    HtmlParser::writeHtmlBody(out, container, ranges);
    out.flush();
    return html;
}

TEST(HtmlImport, ParagraphStylesFromHeadingsListsAndFontSizes)
{
    struct Row
    {
        const char *name;
        QString html;
        QStringList expected;
    };
    // styleName writes a Subheading2 whose font size is 3 as Subheading, which is how the h2 and
    // h3 rows are told apart. An indented list type stands for level 1 without a suffix, and @2
    // marks the next level, where the third and fourth list both end. In the mixed-size row the
    // 18pt run decides for the whole paragraph although 30pt text follows, giving Subheading2.
    const std::vector<Row> rows = {
        {"heading and paragraph",
         "<h2>Plan</h2><p>text</p>",
         {"Subheading:Plan", "Paragraph:text"}},
        {"h1 and h3", "<h1>A</h1><h3>B</h3>", {"Title:A", "Subheading2:B"}},
        {"h5 is a paragraph", "<h5>small</h5>", {"Paragraph:small"}},
        {"pixel size from a style sheet",
         "<html><head><style>p { font-size: 22px; }</style></head><body><p>big</p></body></html>",
         {"Subheading:big"}},
        {"pixel size inline",
         "<p><span style=\"font-size: 22px\">big</span></p>",
         {"Subheading:big"}},
        {"the smallest heading size wins",
         "<p><span style=\"font-size: 18pt\">a</span><span "
         "style=\"font-size: 30pt\">b</span></p>",
         {"Subheading2:ab"}},
        {"ordered list two deep",
         "<ol><li>a<ol><li>b</li></ol></li></ol>",
         {"NumberedList:a", "NumberedListIndented:b"}},
        {"list four deep stops at level 2",
         "<ul><li>a<ul><li>b<ul><li>c<ul><li>d</li></ul></li></ul></li></ul></li></ul>",
         {"Bulletpoint:a", "BulletpointIndented:b", "BulletpointIndented@2:c",
          "BulletpointIndented@2:d"}},
        {"roman numbering is numbered", "<ol type=\"i\"><li>x</li></ol>", {"NumberedList:x"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ": " << row.html.toStdString());
        EXPECT_EQ(describeContainer(HtmlParser::parseHtml(row.html, Toggle::Disabled)),
                  row.expected);
    }
}

TEST(HtmlImport, MarkupWithoutTextGivesNothing)
{
    const TextContainer container = HtmlParser::parseHtml("<p></p><b></b>", Toggle::Disabled);
    EXPECT_TRUE(container.paragraphs.empty());
    EXPECT_TRUE(container.payloads.empty());
}

TEST(HtmlImport, ABlockOfLineBreaksKeepsOne)
{
    const TextContainer container
        = HtmlParser::parseHtml("<p>a</p><p><br/><br/></p><p>b<br/>c</p>", Toggle::Disabled);
    // The count is asserted first because the next lines index the paragraphs. Two breaks alone in
    // a block come back as one line separator, while the break between b and c is kept inside its
    // paragraph.
    ASSERT_EQ(container.paragraphs.size(), 3u);
    EXPECT_EQ(paragraphText(container.paragraphs[1]), QString(QChar::LineSeparator));
    EXPECT_EQ(paragraphText(container.paragraphs[2]),
              QStringLiteral("b") + QChar::LineSeparator + QStringLiteral("c"));
}

// Pasted HTML is outside input: nothing it names may be read or fetched. Every way Qt
// could load a resource ends in the process-wide default provider when the document
// itself gives nothing, so the trap sees any attempt.
class HtmlResourceTrap : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda holds this, so the provider must be removed before the fixture goes away. An
        // invalid QVariant means nothing was supplied, so parsing goes on without the resource
        // while its address is recorded.
        QTextDocument::setDefaultResourceProvider([this](const QUrl &url) {
            asked.append(url);
            return QVariant();
        });
        ASSERT_TRUE(dir.isValid());
        // These files really exist, so an attempt to read them would succeed and show: the image
        // would have pixels and the 40pt rule would change the paragraph's style.
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(dir.filePath("local.png")));
        QFile css(dir.filePath("local.css"));
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p { font-size: 40pt; }");
    }
    // An empty provider ends the recording; googletest calls TearDown even when an assertion in
    // SetUp failed, so the default is cleared in that case too.
    void TearDown() override { QTextDocument::setDefaultResourceProvider({}); }

    QString fileUrl(const QString &name) const
    {
        return QUrl::fromLocalFile(dir.filePath(name)).toString();
    }

    QTemporaryDir dir;
    QList<QUrl> asked;
};

// Images are gathered in reading order, null ones included, so a caller can tell a picture that
// did not load from one that is absent.
QList<QImage> containerImages(const TextContainer &container)
{
    QList<QImage> images;
    for (const TextContainer::StyledParagraph &paragraph : container.paragraphs)
        for (const TextContainer::Run &run : paragraph.runs)
            if (const auto *image = std::get_if<TextContainer::StyledImage>(&run))
                images << image->image;
    return images;
}

TEST_F(HtmlResourceTrap, MaliciousPasteLoadsNothingAndStaysBounded)
{
    // A header claiming a picture of 60000 × 60000 pixels, with a few bytes behind it.
    const QByteArray huge = QByteArray("P6\n60000 60000\n255\n") + QByteArray(64, '\x7f');
    // arg fills both places of %1, so the same local style sheet is named by a link and by an
    // import. The local picture is named once by its file URL and once by a bare relative name,
    // and the oversized one travels inside the markup as base64.
    const QString html = QStringLiteral("<html><head>"
                                        "<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">"
                                        "<link rel=\"stylesheet\" type=\"text/css\" "
                                        "href=\"http://127.0.0.1:9/remote.css\">"
                                        "<style>@import url(\"%1\");</style>"
                                        "</head><body>"
                                        "<p>text<img src=\"%2\"><img src=\"local.png\">"
                                        "<img src=\"data:image/x-portable-pixmap;base64,%3\"></p>"
                                        "</body></html>")
                             .arg(fileUrl("local.css"), fileUrl("local.png"),
                                  QString::fromLatin1(huge.toBase64()));
    // Images are enabled so that the img elements matter; with them disabled an empty list of
    // requests would prove less.
    const TextContainer container = HtmlParser::parseHtml(html, Toggle::Enabled);
    EXPECT_TRUE(asked.isEmpty()) << asked.size() << " resources asked for";
    // The style sheet would have made the paragraph a title.
    EXPECT_EQ(describeContainer(container).value(0).section(':', 0, 0),
              QStringLiteral("Paragraph"));
    for (const QImage &image : containerImages(container))
        EXPECT_TRUE(image.isNull()) << image.width() << "x" << image.height();
}

TEST_F(HtmlResourceTrap, ImagesCarriedInTheHtmlStillArrive)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const QString html = QStringLiteral("<p>a<img src=\"data:image/png;base64,%1\">b</p>")
                             .arg(QString::fromLatin1(png.toBase64()));
    const QList<QImage> images = containerImages(HtmlParser::parseHtml(html, Toggle::Enabled));
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.front().size(), QSize(6, 4));
    // The picture is inside the markup, so it must decode to its 6 x 4 pixels without a request to
    // the provider.
    EXPECT_TRUE(asked.isEmpty());
}

TEST(HtmlExport, BlockMarkup)
{
    struct Row
    {
        const char *name;
        std::vector<TextContainer::StyledParagraph> paragraphs;
        QString expected;
    };
    // An indented bullet opens its list inside the item above, which stays open until that list
    // closes. An item at level 2 with nothing above it needs three list elements but only one li.
    // When a numbered item at level 0 follows one at level 1 that came first, both lists are
    // closed and a new one begins. Checkboxes are written as no list: each ends with a line break,
    // and a checked one is struck through.
    const std::vector<Row> rows = {
        {"bullets a b c at 0 1 0",
         {htmlParagraph(ParagraphStyle::bulletpoint(), "a"),
          htmlParagraph(ParagraphStyle::bulletpointIndented(), "b"),
          htmlParagraph(ParagraphStyle::bulletpoint(), "c")},
         "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"},
        {"a bullet at indent 2 first",
         {htmlParagraph(ParagraphStyle::bulletpoint().withIndentLevel(2), "x")},
         "<ul><ul><ul><li>x</li></ul></ul></ul>"},
        {"a bullet then a numbered item",
         {htmlParagraph(ParagraphStyle::bulletpoint(), "a"),
          htmlParagraph(ParagraphStyle::numberedList(), "b")},
         "<ul><li>a</li></ul><ol><li>b</li></ol>"},
        {"numbering restarts after an indented item",
         {htmlParagraph(ParagraphStyle::numberedListIndented(), "a"),
          htmlParagraph(ParagraphStyle::numberedList(), "b")},
         "<ol><ol><li>a</li></ol></ol><ol><li>b</li></ol>"},
        {"checked checkbox indented",
         {htmlParagraph(ParagraphStyle::checkboxCheckedIndented(), "milk")},
         "<input type='checkbox' checked style='margin-left: "
         "5.5em;'><s>&nbsp;milk</s></input><br/>"},
        {"partially checked is written unchecked",
         {htmlParagraph(ParagraphStyle::checkboxUnchecked().withPartiallyChecked(), "x")},
         "<input type='checkbox'>&nbsp;x</input><br/>"},
        {"headings",
         {htmlParagraph(ParagraphStyle::title(), "T"),
          htmlParagraph(ParagraphStyle::subheading(), "S"),
          htmlParagraph(ParagraphStyle::subheading2(), "s")},
         "<h1 style=\" font-weight:300;\">T</h1><h2 style=\" font-weight:400;\">S</h2>"
         "<h3 style=\" font-weight:500;\">s</h3>"},
        {"bold weight of a small subheading",
         {htmlParagraph(ParagraphStyle::subheading2(), "b", CS::Bold),
          htmlParagraph(ParagraphStyle::paragraph(), "c", CS::Bold | CS::Italic)},
         "<h3 style=\" font-weight:500;\"><span style=\" font-weight:800;\">b</span></h3>"
         "<p><span style=\" font-weight:700; font-style:italic;\">c</span></p>"},
        {"escaping",
         {htmlParagraph(ParagraphStyle::paragraph(), "a<b & \"c\">")},
         "<p>a&lt;b &amp; &quot;c&quot;&gt;</p>"},
        {"line separators",
         {htmlParagraph(ParagraphStyle::paragraph(), QString("a") + QChar::LineSeparator + "b")},
         "<p>a<br/>b</p>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextContainer container;
        container.paragraphs = row.paragraphs;
        EXPECT_EQ(body(container), row.expected);
    }
}

TEST(HtmlExport, AnEmptyParagraphIsALineBreak)
{
    TextContainer container;
    container.paragraphs.push_back(htmlParagraph(ParagraphStyle::paragraph(), ""));
    // An empty p element is dropped on import, as the test for markup without text shows; here the
    // break gives the paragraph some content.
    EXPECT_EQ(HtmlParser::exportHtml(container),
              QStringLiteral("<html><meta charset=\"utf-8\" /><p><br/></p></html>"));
}

TEST(HtmlExport, ALinkRunOverTwoLinks)
{
    TextContainer container;
    container.paragraphs.push_back(htmlParagraph(ParagraphStyle::paragraph(), "abcd", CS::Link));
    // Two payloads share the single run: the first covers offsets 0 and 1, the second 2 and 3, so
    // the run is cut at 2 into two anchors. The ampersand in the first address has to be escaped
    // inside the attribute.
    container.payloads
        = {{0, 2, CS::Link, "https://a.example/?q=1&r=2"}, {2, 2, CS::Link, "https://b.example/"}};
    EXPECT_EQ(body(container),
              QStringLiteral("<p><a href=\"https://a.example/?q=1&amp;r=2\">ab</a>"
                             "<a href=\"https://b.example/\">cd</a></p>"));
}

TEST(HtmlExport, HighlightMarks)
{
    struct Row
    {
        const char *name;
        HtmlParser::HighlightRange range;
        QString color;
    };
    // A range holds start, length, colour code and an ARGB value, which the ArgbCode row alone
    // fills in. Its alpha byte 0x80 is 128, and 128 / 255 is written as 0.501961. A code that is
    // not known falls back to black.
    const std::vector<Row> rows = {
        {"yellow", {0, 1, Line::HighlighterYellow, 0}, "#fefd60"},
        {"gray is translucent", {0, 1, Line::HighlighterGray, 0}, "rgba(0,0,0,0.25098)"},
        {"own colour", {0, 1, Line::ArgbCode, 0x80ff0000}, "rgba(1,0,0,0.501961)"},
        {"unknown colour is black", {0, 1, 99, 0}, "#000000"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextContainer container;
        auto paragraph = htmlParagraph(ParagraphStyle::paragraph(), "a");
        // The range covers one character, so b lies outside it and has to keep its own span
        // instead of being drawn into the mark.
        paragraph.runs.push_back(TextContainer::StyledText {"b", CS::Bold});
        container.paragraphs.push_back(paragraph);
        EXPECT_EQ(body(container, {row.range}),
                  QStringLiteral("<p><mark style=\" background-color:%1;\">a</mark>"
                                 "<span style=\" font-weight:700;\">b</span></p>")
                      .arg(row.color));
    }
}

TEST(HtmlRoundTrip, HeadingsListsStylesAndCheckboxesComeBack)
{
    TextContainer container;
    container.paragraphs = {
        htmlParagraph(ParagraphStyle::title(), "Title"),
        htmlParagraph(ParagraphStyle::subheading(), "Big"),
        htmlParagraph(ParagraphStyle::subheading2(), "Small"),
        htmlParagraph(ParagraphStyle::paragraph(), "bold", CS::Bold),
        htmlParagraph(ParagraphStyle::paragraph(), "italic", CS::Italic),
        htmlParagraph(ParagraphStyle::bulletpoint(), "one"),
        htmlParagraph(ParagraphStyle::bulletpointIndented(), "two"),
        htmlParagraph(ParagraphStyle::numberedList(), "first"),
        htmlParagraph(ParagraphStyle::checkboxChecked(), "done"),
    };
    const TextContainer back
        = HtmlParser::parseHtml(HtmlParser::exportHtml(container), Toggle::Disabled);
    // Checkboxes are not read back as such: their text comes back as a paragraph, with
    // the line break the box ends with.
    EXPECT_EQ(
        describeContainer(back),
        QStringList({"Title:Title", "Subheading:Big", "Subheading2:Small", "Paragraph:bold",
                     "Paragraph:italic", "Bulletpoint:one", "BulletpointIndented:two",
                     "NumberedList:first",
                     QStringLiteral("Paragraph:") + QChar(0xA0) + "done" + QChar::LineSeparator}));
    ASSERT_GE(back.paragraphs.size(), 5u);
    // Reads the first run only, and std::get throws if that run is not text. Index 3 is the bold
    // paragraph and 4 the italic one.
    const auto styles = [&back](std::size_t i) {
        return std::get<TextContainer::StyledText>(back.paragraphs[i].runs.front()).styles;
    };
    EXPECT_TRUE(styles(3).testFlag(CS::Bold));
    EXPECT_TRUE(styles(4).testFlag(CS::Italic));
    EXPECT_FALSE(styles(4).testFlag(CS::Bold));
}

} // namespace
