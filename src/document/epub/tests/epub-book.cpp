/*
 * Builds small EPUB books in memory, as a map from path to bytes, and writes them out as a zip or
 * a folder. String builders make the XML parts, and the book makers join them so that the
 * manifest, spine, NCX and file map agree on the ids and paths of the pages. The manifest, spine
 * and NCX give paths relative to OEBPS/, while the keys of the map carry that prefix. Nothing is
 * escaped: text passed in lands in the markup as it is, so it must already be well formed wherever
 * the XML should be.
 */
#include "epub-book.h"

#include "archive/zip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace epubtest {

QByteArray xhtml(const QByteArray &body, const QByteArray &head)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
        + head + "</head><body>" + body + "</body></html>\n";
}

// Metadata and manifest are wrapped in their elements here, but the spine is passed as a whole
// element, because its toc attribute differs between books. An empty guide leaves out the guide
// element altogether.
QByteArray package(const QByteArray &metadata, const QByteArray &manifest, const QByteArray &spine,
                   const QByteArray &guide)
{
    return "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
           "version=\"3.0\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:opf=\"http://www.idpf.org/2007/opf\">"
        + metadata + "</metadata><manifest>" + manifest + "</manifest>" + spine
        + (guide.isEmpty() ? QByteArray() : "<guide>" + guide + "</guide>") + "</package>\n";
}

// Keeps the order of the paths, and an empty path still becomes a rootfile with an empty
// full-path: the container tests rely on both.
QByteArray containerXml(const QList<QByteArray> &rootfiles)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                      "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>";
    for (const QByteArray &path : rootfiles)
        text += "<rootfile full-path=\"" + path
            + "\" media-type=\"application/oebps-package+xml\"/>";
    return text + "</rootfiles></container>\n";
}

QByteArray encryptionXml(const QByteArray &uri, const QByteArray &algorithm)
{
    return "<?xml version=\"1.0\"?><encryption "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
           "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
           "<enc:EncryptionMethod Algorithm=\""
        + algorithm + "\"/><enc:CipherData><enc:CipherReference URI=\"" + uri
        + "\"/></enc:CipherData></enc:EncryptedData></encryption>";
}

namespace {

// A book with its container file leading to a package document at OEBPS/content.opf.
Book packageBook()
{
    Book book;
    book.files.insert(QStringLiteral("mimetype"), "application/epub+zip");
    book.files.insert(QStringLiteral("META-INF/container.xml"),
                      containerXml({"OEBPS/content.opf"}));
    return book;
}

} // namespace

// Numbers chapters from 1: the bodies {"a", "b"} become items c1 and c2 in ch1.xhtml and
// ch2.xhtml, titled "Chapter 1" and "Chapter 2" in the NCX. longChapterBook() writes these file
// names into its own NCX, so they must change together.
Book Book::simple(const QList<QByteArray> &bodies, const QByteArray &css,
                  const QByteArray &language)
{
    Book book = packageBook();
    QByteArray manifest
        = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    QByteArray spine = "<spine toc=\"ncx\">";
    QList<NavPoint> navPoints;
    // An empty css leaves out the file, its manifest item and the link in the chapters together,
    // so that no chapter points to a sheet the book lacks.
    if (!css.isEmpty()) {
        manifest += "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>";
        book.files.insert(QStringLiteral("OEBPS/style.css"), css);
    }
    const QByteArray link = css.isEmpty()
        ? QByteArray()
        : "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>";
    for (int i = 0; i < bodies.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        manifest += "<item id=\"c" + n + "\" href=\"ch" + n
            + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
        navPoints.append({"Chapter " + n, "ch" + n + ".xhtml"});
        book.files.insert(QStringLiteral("OEBPS/ch%1.xhtml").arg(i + 1), xhtml(bodies.at(i), link));
    }
    spine += "</spine>";
    book.files.insert(QStringLiteral("OEBPS/content.opf"),
                      package("<dc:title>A Test Book</dc:title><dc:creator>Ann Author</dc:creator>"
                              "<dc:language>"
                                  + language + "</dc:language>",
                              manifest, spine));
    book.files.insert(QStringLiteral("OEBPS/toc.ncx"), ncx(navPoints));
    return book;
}

// Makes a flat list: id and playOrder both count from 1 in the order of the entries, so two
// entries get n1 and n2.
QByteArray ncx(const QList<NavPoint> &entries)
{
    QByteArray navPoints;
    for (int i = 0; i < entries.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        navPoints += "<navPoint id=\"n" + n + "\" playOrder=\"" + n + "\"><navLabel><text>"
            + entries.at(i).title + "</text></navLabel><content src=\"" + entries.at(i).target
            + "\"/></navPoint>";
    }
    return "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
           "version=\"2005-1\"><navMap>"
        + navPoints + "</navMap></ncx>";
}

namespace {

// Walks the folders depth first and skips nav.xhtml at every depth, since it holds navigation and
// not chapter text. The pointers found are borrowed from the archive's tree, so the archive must
// outlive their use.
void collectChapters(const archive::Directory &folder, QList<const archive::FileEntry *> &found)
{
    for (const QString &name : folder.entries()) {
        const archive::Entry *entry = folder.entry(name);
        if (const archive::Directory *inner = entry->asDirectory())
            collectChapters(*inner, found);
        else if (name.endsWith(QLatin1String(".xhtml")) && name != QLatin1String("nav.xhtml"))
            found.append(entry->asFile());
    }
}

} // namespace

// The book is filled in only at the end, so both early returns give one without files. Callers can
// tell from this that there was no text to build from.
LongChapterBook longChapterBook(qsizetype bytes)
{
    LongChapterBook made;
    archive::ZipArchive guide(
        QStringLiteral("/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub"));
    if (!guide.open(QIODevice::ReadOnly))
        return made;
    QList<const archive::FileEntry *> chapters;
    collectChapters(*guide.directory(), chapters);
    // Sorting by path makes the order of the parts depend on the guide's file names and not on how
    // the archive lists its entries.
    std::sort(chapters.begin(), chapters.end(),
              [](const archive::FileEntry *a, const archive::FileEntry *b) {
                  return a->path() < b->path();
              });
    QList<QByteArray> bodies;
    for (const archive::FileEntry *chapter : std::as_const(chapters)) {
        // The argument is 16 << 20 = 16777216. A chapter whose data can't be had becomes empty
        // text, in which no body is found, and so it is left out.
        const auto data = chapter->data(qint64(16) << 20);
        const QByteArray text = data ? data.unwrap_as() : QByteArray();
        // The tag is sought without its closing bracket because it may carry attributes. In <body
        // class="x">Hi</body> open is 0, start is 15 and end is 18, so mid(16, 2) takes "Hi".
        // Without a body tag start is -1 and the chapter is passed over.
        const qsizetype open = text.indexOf("<body");
        const qsizetype start = open < 0 ? -1 : text.indexOf('>', open);
        const qsizetype end = text.lastIndexOf("</body>");
        if (start >= 0 && end > start)
            bodies.append(text.mid(start + 1, end - start - 1));
    }
    QList<NavPoint> contents;
    // Goes through the bodies again and again until the size is reached: with 3 bodies, part 4
    // takes bodies.at(3 % 3), the first one. The size is tested before each part and a part is
    // added whole, so the chapter may end up longer than asked. The heading lets it grow even if a
    // body is empty.
    for (qsizetype i = 0; !bodies.isEmpty() && made.chapter.size() < bytes; ++i) {
        const QByteArray part = "Part " + QByteArray::number(i + 1);
        const QByteArray anchor = "part" + QByteArray::number(i + 1);
        made.chapter
            += "<h1 id=\"" + anchor + "\">" + part + "</h1>" + bodies.at(i % bodies.size());
        contents.append({part, "ch1.xhtml#" + anchor});
    }
    // The loop stops short of the size only when no body was found, and then the chapter is still
    // empty.
    if (made.chapter.size() < bytes)
        return made;
    made.chapter
        += "<p>So ends the long chapter, at its " + QByteArray(kLongChapterLastWord) + ".</p>";
    made.closing = "<p>The closing chapter ends the book.</p>";
    contents.append(NavPoint {"The end", "ch2.xhtml"});
    made.book = Book::simple({made.chapter, made.closing});
    // Replaces the NCX that simple() wrote, which has one entry per chapter, with one entry per
    // part and one for the closing chapter. The path stays the same, so the manifest item still
    // fits.
    made.book.files.insert(QStringLiteral("OEBPS/toc.ncx"), ncx(contents));
    made.contents = contents.size();
    return made;
}

// The lines {"a|b", "c"} put "a" at x 40, y 60, then "b" at x 320 on the same line, as its tspan
// gives no y, and "c" at x 40, y 100. Columns after the second are dropped. split() gives at least
// one item even for an empty line, so constFirst() has something to return.
QByteArray svgTextPage(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> columns = lines.at(i).split('|');
        const QByteArray x = QByteArray::number(kSvgLineX);
        text += i == 0 ? "<tspan x=\"" + x + "\" y=\"60\">" : "<tspan x=\"" + x + "\" dy=\"40\">";
        text += columns.constFirst() + "</tspan>";
        if (columns.size() > 1)
            text += "<tspan x=\"" + QByteArray::number(kSvgColumnX) + "\">" + columns.at(1)
                + "</tspan>";
        text += "\n";
    }
    // The viewBox comes from the page constants, but the white rectangle repeats 600 and 800 as
    // literals, so a new page size has to be set in both.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "version=\"1.1\" width=\"100%\" height=\"100%\" viewBox=\"0 0 "
        + QByteArray::number(kSvgPageWidth) + " " + QByteArray::number(kSvgPageHeight)
        + "\"><rect x=\"0\" y=\"0\" width=\"600\" height=\"800\" fill=\"white\"/>"
          "<text font-family=\"PageFace\" font-size=\"24\" fill=\"black\">\n"
        + text + "</text></svg>";
}

Book svgTextBook(const QList<QList<QByteArray>> &pages, bool inSpine)
{
    Book book = packageBook();
    QFile font(QString::fromLatin1(kSvgPageFontFile));
    // Without the font on the machine the book is still made, but its manifest and style sheet
    // then name a file that it doesn't hold.
    if (font.open(QIODevice::ReadOnly))
        book.files.insert(QStringLiteral("OEBPS/fonts/page.otf"), font.readAll());
    book.files.insert(QStringLiteral("OEBPS/style.css"),
                      "@font-face { font-family: \"PageFace\"; src: url(fonts/page.otf); }\n"
                      "body { margin: 0 }\n");
    QByteArray manifest
        = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
          "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>"
          "<item id=\"font\" href=\"fonts/page.otf\" "
          "media-type=\"application/vnd.ms-opentype\"/>";
    QByteArray spine = "<spine toc=\"ncx\">";
    QList<NavPoint> navPoints;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const QByteArray svg = svgTextPage(pages.at(i));
        QByteArray href;
        // A drawing that stands in the spine needs its own XML declaration and has no link to the
        // style sheet, which the book then names only in its manifest. In the other case xhtml()
        // writes the declaration and the page links the sheet.
        if (inSpine) {
            href = "page" + n + ".svg";
            manifest
                += "<item id=\"p" + n + "\" href=\"" + href + "\" media-type=\"image/svg+xml\"/>";
            book.files.insert(QStringLiteral("OEBPS/") + QString::fromLatin1(href),
                              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + svg);
        } else {
            href = "page" + n + ".xhtml";
            manifest += "<item id=\"p" + n + "\" href=\"" + href
                + "\" media-type=\"application/xhtml+xml\" properties=\"svg\"/>";
            book.files.insert(
                QStringLiteral("OEBPS/") + QString::fromLatin1(href),
                xhtml(svg, "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>"));
        }
        spine += "<itemref idref=\"p" + n + "\"/>";
        navPoints.append({"Page " + n, href});
    }
    spine += "</spine>";
    book.files.insert(
        QStringLiteral("OEBPS/content.opf"),
        package("<dc:title>Pages of Drawn Text</dc:title><dc:language>fr</dc:language>"
                "<meta property=\"rendition:layout\">pre-paginated</meta>",
                manifest, spine));
    book.files.insert(QStringLiteral("OEBPS/toc.ncx"), ncx(navPoints));
    return book;
}

Book pictureSpineBook(const QList<std::pair<QByteArray, QByteArray>> &pictures)
{
    Book book = packageBook();
    QByteArray manifest
        = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    QByteArray spine = "<spine toc=\"ncx\">";
    QList<NavPoint> navPoints;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const auto &[mediaType, bytes] = pictures.at(i);
        // A media type other than image/jpeg gets the ending .png, while the manifest keeps the
        // type as given.
        const QByteArray href = "img/panel" + n + (mediaType == "image/jpeg" ? ".jpg" : ".png");
        manifest
            += "<item id=\"i" + n + "\" href=\"" + href + "\" media-type=\"" + mediaType + "\"/>";
        spine += "<itemref idref=\"i" + n + "\"/>";
        navPoints.append({"Panel " + n, href});
        book.files.insert(QStringLiteral("OEBPS/") + QString::fromLatin1(href), bytes);
    }
    spine += "</spine>";
    book.files.insert(
        QStringLiteral("OEBPS/content.opf"),
        package("<dc:title>A Comic</dc:title><dc:language>en</dc:language>", manifest, spine));
    book.files.insert(QStringLiteral("OEBPS/toc.ncx"), ncx(navPoints));
    return book;
}

QByteArray pngBytes(QSize size)
{
    return pictureBytes(size, "PNG");
}

// The result of save() is not passed on, so a format that Qt has no writer for gives an empty
// array and no error.
QByteArray pictureBytes(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Stops at the first entry that fails. The result of close() counts too, because a zip's central
// directory follows its entries and can be completed only once they are all known.
bool Book::writeZip(const QString &path) const
{
    archive::ZipArchive zip(path);
    if (!zip.open(QIODevice::WriteOnly))
        return false;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!zip.writeFile(it.key(), it.value()))
            return false;
    }
    return zip.close();
}

// Writes over files of the same name but leaves others in the folder alone, so a folder used twice
// keeps what the first book left there.
bool Book::writeFolder(const QString &path) const
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString full = path + QLatin1Char('/') + it.key();
        // Makes the parents of nested paths, such as META-INF for the container file; a folder
        // that exists already counts as success.
        if (!QDir().mkpath(QFileInfo(full).path()))
            return false;
        QFile file(full);
        // A short write is a failure too, so true means that write() took all the bytes of each
        // file.
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

} // namespace epubtest
