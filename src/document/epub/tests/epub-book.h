#pragma once

// Books the tests make: a package of chapters, style sheets, pictures and a table of
// contents, written as a zip or unpacked into a folder.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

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

QByteArray xhtml(const QByteArray &body, const QByteArray &head = {});
// A package document with the given manifest, spine and metadata elements.
QByteArray package(const QByteArray &metadata, const QByteArray &manifest, const QByteArray &spine,
                   const QByteArray &guide = {});
QByteArray containerXml(const QList<QByteArray> &rootfiles);
// An NCX table of contents of the given entries, in their order.
QByteArray ncx(const QList<NavPoint> &entries);
// META-INF/encryption.xml naming one encrypted file by its URI.
QByteArray encryptionXml(const QByteArray &uri);
// A PNG picture of one colour.
QByteArray pngBytes(QSize size);

} // namespace epubtest
