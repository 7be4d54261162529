#pragma once

// Books the tests make: a package of chapters, style sheets, pictures and a table of
// contents, written as a zip or unpacked into a folder.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

#include <utility>

namespace epubtest {

// An entry of a table of contents: its title, and the path from the package document with
// an optional "#anchor".
struct NavPoint
{
    QByteArray title;
    QByteArray target;
};

struct Book
{
    // Path from the book's root → content; "mimetype" and "META-INF/container.xml" included.
    QMap<QString, QByteArray> files;

    // A book of the given chapters (XHTML bodies) with an NCX, under OEBPS/.
    static Book simple(const QList<QByteArray> &bodies, const QByteArray &css = {},
                       const QByteArray &language = "en");

    bool writeZip(const QString &path) const;
    bool writeFolder(const QString &path) const;
};

// A book whose first chapter is one file of at least the given bytes of a real book's text,
// as many public-domain books are made, and a short second one: the bodies of the chapters of
// Debian's packaging guide in all of its languages one after another, each a part with a
// heading that the table of contents leads to, and last a paragraph that ends in
// kLongChapterLastWord. Without the guide installed, the book has no files.
struct LongChapterBook
{
    Book book;
    QByteArray chapter;
    QByteArray closing;
    // The entries of its table of contents.
    qsizetype contents = 0;
};
inline constexpr char kLongChapterLastWord[] = "farewellpart";
LongChapterBook longChapterBook(qsizetype bytes);

// A fixed-layout book of pages of SVG text in the face of an OpenType font the book holds,
// which its style sheet names "PageFace": each line of a page a tspan at its own x and y (each
// line after the first placed by its dy), a line written "left|right" as two tspans on one
// line, one at the left and one at the middle. The drawings are each held by a page of XHTML,
// or stand in the spine themselves.
Book svgTextBook(const QList<QList<QByteArray>> &pages, bool inSpine);
QByteArray svgTextPage(const QList<QByteArray> &lines);
// Where svgTextPage() draws: a drawing 600 wide, lines from kSvgFirstLineY down, 40 apart.
inline constexpr double kSvgPageWidth = 600;
inline constexpr double kSvgPageHeight = 800;
inline constexpr double kSvgLineX = 40;
inline constexpr double kSvgColumnX = 320;
inline constexpr char kSvgPageFontFile[]
    = "/usr/share/fonts/opentype/ebgaramond/EBGaramond08-Italic.otf";
// A comic: a book whose spine lists its pictures themselves, with no XHTML around them.
Book pictureSpineBook(const QList<std::pair<QByteArray, QByteArray>> &pictures);

QByteArray xhtml(const QByteArray &body, const QByteArray &head = {});
// A package document with the given manifest, spine and metadata elements.
QByteArray package(const QByteArray &metadata, const QByteArray &manifest, const QByteArray &spine,
                   const QByteArray &guide = {});
QByteArray containerXml(const QList<QByteArray> &rootfiles);
// An NCX table of contents of the given entries, in their order.
QByteArray ncx(const QList<NavPoint> &entries);
// META-INF/encryption.xml naming one encrypted file by its URI, with the algorithm's URI.
QByteArray encryptionXml(const QByteArray &uri,
                         const QByteArray &algorithm
                         = "http://www.w3.org/2001/04/xmlenc#aes128-cbc");
// A PNG picture of one colour.
QByteArray pngBytes(QSize size);
// A blue picture in the format Qt's writers name ("JPEG", "PNG").
QByteArray pictureBytes(QSize size, const char *format);

} // namespace epubtest
