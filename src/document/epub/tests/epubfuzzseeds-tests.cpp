// Seeds of the book fuzz target, written when QZ_EPUB_BOOK_CORPUS names a folder: books of
// chapters with a style sheet, a picture, inline SVG and a data URL, one whose paths lead
// out of it, and one whose chapters are not XML.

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
    // Chapters that only an HTML parser reads: a "<word>" that XML takes for an element,
    // tags closed out of turn, foreign content left open.
    ASSERT_TRUE(Book::simple({"<p>설정 <파일>을 <b>엽니다</p><p>x <i>y</b></i></p>",
                              "<div><p>open<table><tr><td>cell<svg><rect></div>"
                              "<math><mi>x</mi><annotation>\\x</annotation>"})
                    .writeZip(corpus + "/not-xml.epub"));
}

} // namespace
