#include "epub-test-support.h"

#include "epub/epubcontainer.h"
#include "epub/epubcontext.h"
#include "epubcss.h"
#include "epubfragmentdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTextBlock>

using namespace epubtest;

namespace {

class EpubStyleSheetTest : public EpubTest
{
protected:
    // A context over a book whose one chapter links the style sheet, its sheets loaded.
    void openSheetBook(const QByteArray &css, Book book = {})
    {
        if (book.files.isEmpty())
            book = Book::simple({"<p>x</p>"}, css);
        m_context = std::make_unique<EPubContext>();
        ASSERT_TRUE(m_context->openContainer(zip(book, QStringLiteral("s%1.epub").arg(++m_books))));
        m_context->loadStyleSheets();
    }

    // The chapter laid out as the book's first chapter, with `head` in its head.
    std::unique_ptr<EPubFragmentDocument>
    loadChapter(const QByteArray &body, const QByteArray &head,
                const QString &chapterPath = QStringLiteral("OEBPS/ch1.xhtml"))
    {
        auto document = std::make_unique<EPubFragmentDocument>(chapterPath, m_context.get());
        document->setPageSize(m_context->pageSize());
        QByteArray bytes = xhtml(body, head);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(document->load(&buffer));
        return document;
    }

    std::unique_ptr<EPubContext> m_context;
    int m_books = 0;
};

// The format of the text fragment that holds `word`.
QTextCharFormat formatOfWord(const QTextDocument &document, const QString &word)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(word))
                return it.fragment().charFormat();
        }
    }
    return {};
}

constexpr char kLinkHead[] = "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>";

TEST_F(EpubStyleSheetTest, EveryRuleAfterAnAtRuleIsRead)
{
    struct Row
    {
        const char *name;
        QByteArray before;
        QByteArray after = {};
    };
    const std::vector<Row> rows {
        {"namespace with a string", "@namespace epub \"http://www.idpf.org/2007/ops\";"},
        {"default namespace with url()", "@namespace url(http://www.w3.org/1999/xhtml);"},
        {"charset then namespace",
         "@charset \"utf-8\";\n@namespace epub \"http://www.idpf.org/2007/ops\";"},
        {"a string holding ; and {", "@namespace e \"x;{y\";"},
        {"an unquoted url() holding ;",
         "@import url(data:text/css;base64,cCB7fQ==); p { margin: 0 }"},
        {"comments holding braces", "/* } { ; */ @namespace e \"u\"; /* { */"},
        {"import after a rule", "h1 { margin: 0 } @import \"other.css\";"},
        {"font-face", "@font-face { font-family: \"F\"; src: url(\"f}.otf\") }"},
        {"nested braces", "@supports (display: grid) { div { color: blue } p { color: green } }"},
        {"keyframes", "@-webkit-keyframes spin { from { top: 0 } to { top: 1px } }"},
        {"media", "@media screen { .other { color: blue } }"},
        {"page", "@page { margin: 1em }"},
        {"namespace last", "", "@namespace epub \"http://www.idpf.org/2007/ops\";"},
        {"media holding a statement at-rule",
         "@media screen { @namespace e \"u\"; .other { color: blue } }"},
        {"markup comment around the sheet", "<!--", "-->"},
    };
    // Each in a linked sheet and in the chapter's own <style>, where markup is markup.
    for (const bool own : {false, true}) {
        for (const Row &row : rows) {
            const QByteArray css = row.before + "\n.after { color: #ff0000 }\n" + row.after;
            if (own && css.contains('<'))
                continue;
            openSheetBook(own ? QByteArray() : css);
            const auto document = loadChapter("<p class=\"after\">reddened</p>",
                                              own ? "<style>" + css + "</style>" : kLinkHead);
            EXPECT_EQ(formatOfWord(*document, QStringLiteral("reddened")).foreground().color(),
                      QColor(Qt::red))
                << row.name << (own ? " in <style>" : " linked");
            EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("reddened"))) << row.name;
        }
    }
}

TEST_F(EpubStyleSheetTest, WhatAStyleSheetMayCostIsBounded)
{
    // Rules each a chain of descendant selectors far deeper than a chapter may nest, then more
    // plain rules than a book's sheets may hold: the first plain rules and every word stay.
    QByteArray css;
    const QByteArray chain = QByteArray("div ").repeated(200) + "p";
    for (int i = 0; i < 2000; ++i)
        css += chain + " { margin-left: 1px }\n";
    for (qint64 i = 0; i < epubcss::MaxStyleRules + 500; ++i)
        css += ".c" + QByteArray::number(i) + " { color: #ff0000 }\n";
    qztest::CategoryLogCapture log("qz.epub.context");
    openSheetBook(css);
    ASSERT_EQ(m_context->styleSheets().size(), 1);
    const QString &kept = m_context->styleSheets().constFirst();
    EXPECT_FALSE(kept.contains(QStringLiteral("div div")));
    EXPECT_LE(kept.size(), epubcss::MaxStyleCharacters);
    EXPECT_TRUE(logged(log, QStringLiteral("left out 2500 rules and 2000 selectors")));

    const QByteArray last = ".c" + QByteArray::number(epubcss::MaxStyleRules + 499);
    EXPECT_FALSE(kept.contains(QString::fromLatin1(last + " ")));
    const auto document = loadChapter(
        "<p class=\"c0\">first</p><p class=\"" + last.mid(1) + "\">last</p>", kLinkHead);
    EXPECT_EQ(formatOfWord(*document, QStringLiteral("first")).foreground().color(),
              QColor(Qt::red));
    EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("first\nlast")));
}

QByteArray fileBytes(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The family a loaded font of the book is known by, without the quotes its alias is
// replaced with.
QString loadedFamily(const EPubContext &context)
{
    if (context.fonts().isEmpty())
        return {};
    QString family = context.fonts().constLast().family;
    family.remove(QLatin1Char('"'));
    return family;
}

TEST_F(EpubStyleSheetTest, FontsOfAChaptersOwnStyleAreUsed)
{
    struct Row
    {
        const char *name;
        const char *file;
    };
    // fonts-ebgaramond, fonts-liberation2 and fonts-font-awesome are among the project's
    // packages.
    const std::vector<Row> rows {
        {"OpenType", kSvgPageFontFile},
        {"TrueType", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"},
        {"WOFF", "/usr/share/fonts-font-awesome/fonts/fontawesome-webfont.woff"},
        {"WOFF2", "/usr/share/fonts-font-awesome/fonts/fontawesome-webfont.woff2"},
    };
    for (const Row &row : rows) {
        const QByteArray font = fileBytes(row.file);
        ASSERT_FALSE(font.isEmpty()) << row.file;
        Book book = Book::simple({"<p>x</p>"});
        book.files.insert(QStringLiteral("OEBPS/fonts/own.font"), font);
        openSheetBook({}, book);
        const auto document = loadChapter(
            "<p class=\"own\">owned</p>",
            "<style type=\"text/css\">@namespace epub \"http://www.idpf.org/2007/ops\";\n"
            "@font-face { font-family: \"OwnFace\"; src: url(fonts/own.font); }\n"
            ".own { font-family: \"OwnFace\"; }</style>");
        const QString family = loadedFamily(*m_context);
        ASSERT_FALSE(family.isEmpty()) << row.name;
        const QStringList families
            = formatOfWord(*document, QStringLiteral("owned")).fontFamilies().toStringList();
        EXPECT_EQ(families.value(0), family) << row.name;
    }
}

// The box around the pixels of a page that are the blue of the books' pictures; empty
// without any.
QRect blueBox(const QImage &page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor colour = page.pixelColor(x, y);
            if (colour.blue() > 200 && colour.red() < 60 && colour.green() < 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// A book of one chapter with a blue picture in OEBPS/image/ and, unless it is empty, the
// sheet as OEBPS/css/sheet.css.
Book bookWithBluePicture(QSize picture, const QByteArray &sheet)
{
    Book book = Book::simple({"<p>x</p>"});
    book.files.insert(QStringLiteral("OEBPS/image/blue.png"), pngBytes(picture));
    if (!sheet.isEmpty()) {
        book.files.insert(QStringLiteral("OEBPS/css/sheet.css"), sheet);
        book.files[QStringLiteral("OEBPS/content.opf")].replace(
            "<item id=\"ncx\"",
            "<item id=\"sheet\" href=\"css/sheet.css\" "
            "media-type=\"text/css\"/><item id=\"ncx\"");
    }
    return book;
}

// A sheet's url() names a file from the sheet's folder (Debian's live manual draws the bullets
// of its lists so, from OEBPS/css/ to OEBPS/image/), a chapter's own style from the chapter's;
// they were looked up from elsewhere, and the bullets were missing. An address that leaves the
// book is refused. A picture that a sheet does not repeat stands once where the sheet places
// it, where it was tiled over the whole paragraph.
TEST_F(EpubStyleSheetTest, PicturesOfAStyleAreFoundFromTheSheetsOwnFolderAndPlacedAsItSays)
{
    const QByteArray words = QByteArray("marked words ").repeated(40);
    const QByteArray paragraph = "<p>before</p><p class=\"marked\">" + words + "</p>";
    enum class Shown { None, Once, Across, Tiled };
    struct Row
    {
        const char *name;
        QByteArray sheet;
        QString chapter;
        QByteArray head;
        QByteArray body;
        Shown shown;
        // Where the picture stands from the paragraph's top left corner.
        QPoint offset = {};
    };
    const QByteArray rule = ".marked { background: url(../image/blue.png) no-repeat; }";
    const QByteArray linked = "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/sheet.css\"/>";
    const std::vector<Row> rows {
        {"a linked sheet in its own folder", rule, "OEBPS/ch1.xhtml", linked, paragraph,
         Shown::Once},
        {"a linked sheet, the chapter in another folder", rule, "OEBPS/text/ch1.xhtml",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/sheet.css\"/>", paragraph,
         Shown::Once},
        {"a chapter's own style",
         {},
         "OEBPS/text/ch1.xhtml",
         "<style>" + rule + "</style>",
         paragraph,
         Shown::Once},
        {"a style attribute",
         {},
         "OEBPS/text/ch1.xhtml",
         {},
         "<p>before</p><p style=\"background: url(../image/blue.png) no-repeat 8px 0\">" + words
             + "</p>",
         Shown::Once,
         {8, 0}},
        {"a style attribute that leaves the book",
         {},
         "OEBPS/text/ch1.xhtml",
         {},
         "<p>before</p><p style=\"background: url(../../../../blue.png)\">" + words + "</p>",
         Shown::None},
        {"an offset",
         ".marked { background: url(../image/blue.png) no-repeat 30px 6px; }",
         "OEBPS/ch1.xhtml",
         linked,
         paragraph,
         Shown::Once,
         {30, 6}},
        {"apart from the picture",
         ".marked { background-image: url(../image/blue.png); background-repeat: no-repeat; "
         "background-position: 0 12px }",
         "OEBPS/ch1.xhtml",
         linked,
         paragraph,
         Shown::Once,
         {0, 12}},
        {"across", ".marked { background: url(../image/blue.png) repeat-x; }", "OEBPS/ch1.xhtml",
         linked, paragraph, Shown::Across},
        {"repeated", ".marked { background: url(../image/blue.png); }", "OEBPS/ch1.xhtml", linked,
         paragraph, Shown::Tiled},
        {"a sheet's address that leaves the book",
         ".marked { background: url(../../../image/blue.png) no-repeat; }", "OEBPS/ch1.xhtml",
         linked, paragraph, Shown::None},
    };
    const QSize picture(24, 24);
    for (const Row &row : rows) {
        openSheetBook({}, bookWithBluePicture(picture, row.sheet));
        const auto document = loadChapter(row.body, row.head, row.chapter);
        const QSize size = document->pageSize().toSize();
        const QRect blue = blueBox(renderFragmentPage(document.get(), 0, size, {}, size));
        const QRectF marked
            = document->documentLayout()->blockBoundingRect(document->begin().next());
        EXPECT_EQ(m_context->container()->refusedPaths() > 0, row.shown == Shown::None) << row.name;
        switch (row.shown) {
        case Shown::None:
            EXPECT_TRUE(blue.isEmpty()) << row.name;
            break;
        case Shown::Once:
            ASSERT_FALSE(blue.isEmpty()) << row.name << ": no picture";
            EXPECT_EQ(blue.size(), picture) << row.name;
            EXPECT_EQ(blue.topLeft(), marked.topLeft().toPoint() + row.offset) << row.name;
            break;
        case Shown::Across:
            EXPECT_EQ(blue.height(), picture.height()) << row.name;
            EXPECT_GT(blue.width(), marked.width() * 0.9) << row.name;
            break;
        case Shown::Tiled:
            EXPECT_GT(blue.height(), picture.height() * 2) << row.name;
            EXPECT_GT(blue.width(), marked.width() * 0.9) << row.name;
            break;
        }
    }
}

// The left of the dark letters in the rows [top, bottom] of a page.
int letterLeft(const QImage &page, int top, int bottom)
{
    for (int x = 0; x < page.width(); ++x) {
        for (int y = std::max(0, top); y <= std::min(bottom, page.height() - 1); ++y) {
            const QColor colour = page.pixelColor(x, y);
            if (colour.red() < 100 && colour.green() < 100 && colour.blue() < 100)
                return x;
        }
    }
    return -1;
}

// A paragraph's padding holds the picture of its background, as the live manual's list items
// hold their bullets left of their text: Qt lays out no padding of a paragraph, and the bullet
// stood under the first letter.
TEST_F(EpubStyleSheetTest, APaddedParagraphsTextStandsRightOfItsPicture)
{
    const QByteArray words = QByteArray("marked words ").repeated(40);
    const QByteArray picture = "background: url(../image/blue.png) no-repeat 0px 6px";
    struct Row
    {
        const char *name;
        QByteArray sheet;
        QByteArray body;
        // How far right of the picture's left the text starts; -1 for anywhere right of it.
        int padding;
    };
    const std::vector<Row> rows {
        {"the picture's own rule", ".marked { " + picture + "; padding-left: 40px }",
         "<p class=\"marked\">" + words + "</p>", 40},
        {"the shorthand", ".marked { " + picture + "; padding: 0 0 0 40px }",
         "<p class=\"marked\">" + words + "</p>", 40},
        {"the shorthand of two values", ".marked { " + picture + "; padding: 0 36px }",
         "<p class=\"marked\">" + words + "</p>", 36},
        // The live manual's form: the padding in a rule of its own, list items outside a list.
        {"another rule, in ems", "ul, li { padding-left: 2em } li { " + picture + " }",
         "<li>" + words + "</li>", -1},
        {"a style attribute",
         {},
         "<p style=\"background: url(image/blue.png) no-repeat 0px 6px; padding-left: 40px\">"
             + words + "</p>",
         40},
        // The live manual's page is white: the page's colour hid the pictures under the text.
        {"on a page of the body's colour",
         "body { background-color: #ffffff } .marked { " + picture + "; padding-left: 40px }",
         "<p class=\"marked\">" + words + "</p>", 40},
        {"a later rule takes the padding back",
         ".marked { " + picture + "; padding-left: 40px } p.marked { padding-left: 0 }",
         "<p class=\"marked\">" + words + "</p>", 0},
    };
    for (const Row &row : rows) {
        openSheetBook({}, bookWithBluePicture(QSize(24, 24), row.sheet));
        const QByteArray head = row.sheet.isEmpty()
            ? QByteArray()
            : "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/sheet.css\"/>";
        const auto document = loadChapter("<p>before</p>" + row.body, head);
        const QSize size = document->pageSize().toSize();
        const QImage page = renderFragmentPage(document.get(), 0, size, {}, size);
        const QRect blue = blueBox(page);
        if (blue.isEmpty()) {
            ADD_FAILURE() << row.name << ": no picture";
            continue;
        }
        const QRectF before = document->documentLayout()->blockBoundingRect(document->begin());
        // The picture stands where an unpadded paragraph's text starts.
        EXPECT_NEAR(blue.left(), letterLeft(page, int(before.top()), int(before.bottom())), 4)
            << row.name;
        const int text = letterLeft(page, blue.top(), blue.bottom());
        if (row.padding < 0)
            EXPECT_GT(text, blue.right()) << row.name;
        else
            EXPECT_NEAR(text - blue.left(), row.padding, 4) << row.name;
    }
}

// The first bytes of a font XORed with a key, over and over, as a book's maker obfuscates it.
QByteArray obfuscated(QByteArray font, const QByteArray &key, qsizetype length)
{
    for (qsizetype i = 0; i < std::min(length, font.size()); ++i)
        font[i] = char(font.at(i) ^ key.at(i % key.size()));
    return font;
}

TEST_F(EpubStyleSheetTest, ObfuscatedFontsAreUsedOnceTheirKeyIsMadeFromTheIdentifier)
{
    const QByteArray uuid = "urn:uuid:6f0a2c4e-1b3d-4e5f-8a9b-0c1d2e3f4a5b";
    const QByteArray idpfKey = QCryptographicHash::hash(uuid, QCryptographicHash::Sha1);
    const QByteArray adobeKey = QByteArray::fromHex("6f0a2c4e1b3d4e5f8a9b0c1d2e3f4a5b");
    struct Row
    {
        const char *name;
        QByteArray identifier;
        QByteArray algorithm;
        QByteArray key;
        qsizetype length;
    };
    const std::vector<Row> rows {
        {"IDPF", uuid, "http://www.idpf.org/2008/embedding", idpfKey, 1040},
        {"IDPF, the identifier written over lines", "\n  " + uuid.left(20) + "\n" + uuid.mid(20),
         "http://www.idpf.org/2008/embedding", idpfKey, 1040},
        {"Adobe", uuid, "http://ns.adobe.com/pdf/enc#RC", adobeKey, 1024},
    };
    const QByteArray font = fileBytes(kSvgPageFontFile);
    ASSERT_FALSE(font.isEmpty());
    for (const Row &row : rows) {
        Book book
            = Book::simple({"<p class=\"own\">owned</p>"},
                           "@font-face { font-family: \"Hidden\"; src: url(fonts/hidden.otf); }\n"
                           ".own { font-family: \"Hidden\"; }\n");
        QByteArray &opf = book.files[QStringLiteral("OEBPS/content.opf")];
        opf.replace("<package ", "<package unique-identifier=\"bookid\" ");
        opf.replace("<dc:title>",
                    "<dc:identifier id=\"other\">isbn:0</dc:identifier>"
                    "<dc:identifier id=\"bookid\">"
                        + row.identifier + "</dc:identifier><dc:title>");
        book.files.insert(QStringLiteral("OEBPS/fonts/hidden.otf"),
                          obfuscated(font, row.key, row.length));
        book.files.insert(QStringLiteral("META-INF/encryption.xml"),
                          encryptionXml("OEBPS/fonts/hidden.otf", row.algorithm));
        openSheetBook({}, book);
        ASSERT_EQ(m_context->fonts().size(), 1) << row.name;
        EXPECT_TRUE(m_context->styleSheets().value(0).contains(m_context->fonts().at(0).family))
            << row.name;
    }
}

} // namespace
