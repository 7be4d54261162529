// Seeds of the book fuzz target, written when QZ_EPUB_BOOK_CORPUS names a folder: books of
// chapters with a style sheet, a picture, inline SVG and a data URL, one whose paths lead out
// of it, one whose contents file the spine names by an id of its own, with links that leave
// out the folder its justified right-to-left chapters stand in, one whose chapters are not
// XML, two whose second chapter nests far deeper than a browser builds, pages of SVG text and a
// comic.

#include "epub-book.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace epubtest;

namespace {

TEST(EpubFuzzSeeds, WrittenWhenAsked)
{
    const QString corpus = qEnvironmentVariable("QZ_EPUB_BOOK_CORPUS");
    if (corpus.isEmpty())
        GTEST_SKIP() << "QZ_EPUB_BOOK_CORPUS is not set";
    ASSERT_TRUE(QDir().mkpath(corpus));
    const QByteArray css = "@font-face { font-family: 'A'; src: url('fonts/a.ttf'); }\n"
                           "p { font-family: 'A'; font-size: 1.2em; margin: 2em 1cm; }\n"
                           "h1 { line-height: 150%; text-align: justify; }\n";
    Book styled = Book::simple({"<h1 id=\"t\">One</h1><p>Lights over the water.</p>"
                                "<p><img src=\"pic.png\"/></p>",
                                "<p>Two <svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                                "height=\"30\"><rect width=\"40\" height=\"30\"/></svg></p>"
                                "<p><img src=\"data:image/png;base64,AAAA\"/></p>"},
                               css);
    styled.files.insert(QStringLiteral("OEBPS/pic.png"), pngBytes({12, 8}));
    ASSERT_TRUE(styled.writeZip(corpus + "/styled.epub"));
    Book outside = Book::simple({"<p><img src=\"../../../etc/hostname\"/></p>"},
                                "@import url('../../x.css');");
    ASSERT_TRUE(outside.writeZip(corpus + "/outside.epub"));
    QByteArray paragraphs;
    for (int i = 0; i < 60; ++i)
        paragraphs += "<p>paragraph " + QByteArray::number(i) + "</p>";
    ASSERT_TRUE(Book::simple({paragraphs, paragraphs}, {}, "he").writeZip(corpus + "/pages.epub"));

    Book contents;
    contents.files.insert(QStringLiteral("mimetype"), "application/epub+zip");
    contents.files.insert(QStringLiteral("META-INF/container.xml"), containerXml({"content.opf"}));
    contents.files.insert(
        QStringLiteral("content.opf"),
        package("<dc:title>T</dc:title><dc:language>ar</dc:language>",
                "<item id=\"ncxtoc\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                "<item id=\"c1\" href=\"guide/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"c2\" href=\"ar/guide/ch1.xhtml\" "
                "media-type=\"application/xhtml+xml\"/>",
                "<spine toc=\"ncxtoc\"><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine>"));
    contents.files.insert(
        QStringLiteral("toc.ncx"),
        "<ncx><navMap><navPoint playOrder=\"1\"><navLabel><text>One</text></navLabel>"
        "<content src=\"ch1.xhtml#s\"/></navPoint></navMap></ncx>");
    const QByteArray chapter
        = xhtml(QString::fromUtf8("<p id=\"s\" style=\"text-align: justify\">"
                                  "وجد كتابًا في الطابق الأول https://example.org/"
                                  "a/very/long/address/that/fills/a/line</p>")
                    .toUtf8());
    contents.files.insert(QStringLiteral("guide/ch1.xhtml"), chapter);
    contents.files.insert(QStringLiteral("ar/guide/ch1.xhtml"), chapter);
    ASSERT_TRUE(contents.writeZip(corpus + "/contents.epub"));

    // Chapters that only an HTML parser reads: a "<word>" that XML takes for an element,
    // tags closed out of turn, foreign content left open.
    ASSERT_TRUE(Book::simple({"<p>설정 <파일>을 <b>엽니다</p><p>x <i>y</b></i></p>",
                              "<div><p>open<table><tr><td>cell<svg><rect></div>"
                              "<math><mi>x</mi><annotation>\\x</annotation>"})
                    .writeZip(corpus + "/not-xml.epub"));

    // A chapter nested a hundred thousand divisions deep, closed and never closed: past the
    // depth a browser builds, its elements lose their tags.
    const QByteArray opened = QByteArray("<div>").repeated(100000) + "<p>deep</p>";
    ASSERT_TRUE(Book::simple({"<p>first</p>", opened + QByteArray("</div>").repeated(100000)})
                    .writeZip(corpus + "/deep.epub"));
    ASSERT_TRUE(Book::simple({"<p>first</p>", opened}).writeZip(corpus + "/deep-open.epub"));

    // Formulas as pandoc writes them: scripts, a fraction and a root on the line, and set
    // apart a sum between its limits and a matrix.
    ASSERT_TRUE(
        Book::simple(
            {"<p><math display=\"inline\"><semantics><mrow><msubsup><mo>∫</mo><mn>0</mn><mn>1</mn>"
             "</msubsup><msup><mi>x</mi><mn>2</mn></msup><mo>=</mo><mfrac><mn>1</mn><mn>3</mn>"
             "</mfrac><msqrt><mi>π</mi></msqrt><mroot><mn>8</mn><mn>3</mn></mroot></mrow>"
             "<annotation encoding=\"application/x-tex\">x</annotation></semantics></math></p>"
             "<p><math display=\"block\"><mrow><munderover><mo>∑</mo><mi>k</mi><mi>n</mi>"
             "</munderover><mover><mi>x</mi><mo accent=\"true\">‾</mo></mover><mrow><mo>(</mo>"
             "<mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr></mtable><mo>)</mo>"
             "</mrow></mrow></math></p>"})
            .writeZip(corpus + "/formulas.epub"));
    // Pages of SVG text, one in XHTML and one in the spine itself, placed by tspans (without
    // the font, which would fill the input), and a comic whose spine lists its pictures.
    for (const bool inSpine : {false, true}) {
        Book drawn = svgTextBook({{"Drawn line one", "line two|beside"}}, inSpine);
        drawn.files.remove(QStringLiteral("OEBPS/fonts/page.otf"));
        ASSERT_TRUE(drawn.writeZip(corpus + (inSpine ? "/svg-spine.epub" : "/svg-pages.epub")));
    }
    ASSERT_TRUE(pictureSpineBook({{"image/png", pngBytes({6, 9})}, {"image/png", pngBytes({9, 6})}})
                    .writeZip(corpus + "/comic.epub"));
    // Style sheets with at-rules of every shape, deep selector chains, a chapter's own
    // <style> declaring a font, a font obfuscated with a key of the book's identifier, and links.
    QByteArray sheets = "@charset \"utf-8\";\n@namespace epub \"http://www.idpf.org/2007/ops\";\n"
                        "@media screen { @page { margin: 0 } p { margin: 1em } }\n"
                        "@supports (display: grid) { div { color: red } }\n"
                        "@font-face { font-family: \"H\"; src: url(fonts/h.otf) }\n"
                        "/* } { ; */ p { font-family: \"H\"; }\n";
    for (int i = 0; i < 50; ++i)
        sheets += QByteArray("div ").repeated(40) + "p { color: blue }\n";
    // Links to the other chapter, to a place in it, to itself, out of the book and outside it.
    Book styledAgain = Book::simple({"<p id=\"top\"><a href=\"ch2.xhtml#own\">a</a> <a "
                                     "href=\"ch2.xhtml\">b</a> <a href=\"#top\">c</a> <a "
                                     "href=\"http://example.org/\">d</a> <a "
                                     "href=\"../../x.xhtml\">e</a></p>",
                                     "<p>own</p>"},
                                    sheets);
    styledAgain.files.insert(
        QStringLiteral("OEBPS/ch2.xhtml"),
        xhtml("<p class=\"o\" id=\"own\">own</p>",
              "<style>@font-face { font-family: \"O\"; src: url(fonts/h.otf) } .o { "
              "font-family: \"O\" }</style>"));
    QByteArray &opf = styledAgain.files[QStringLiteral("OEBPS/content.opf")];
    opf.replace("<package ", "<package unique-identifier=\"id\" ");
    opf.replace("<dc:title>",
                "<dc:identifier id=\"id\">urn:uuid:6f0a2c4e-1b3d-4e5f-8a9b-"
                "0c1d2e3f4a5b</dc:identifier><dc:title>");
    styledAgain.files.insert(QStringLiteral("OEBPS/fonts/h.otf"), QByteArray(2048, 'f'));
    styledAgain.files.insert(
        QStringLiteral("META-INF/encryption.xml"),
        encryptionXml("OEBPS/fonts/h.otf", "http://www.idpf.org/2008/embedding"));
    ASSERT_TRUE(styledAgain.writeZip(corpus + "/sheets.epub"));
}

} // namespace
