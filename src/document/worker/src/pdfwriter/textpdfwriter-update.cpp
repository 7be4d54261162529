// The text maps go into an update appended to the PDF, the standard way of replacing objects
// of a written file: the fonts keep their numbers, and readers take the newest version of
// each object through the update's cross-reference section, which points back at Qt's.

#include "textpdfwriter-engine.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace {

// A CMap block holds at most 100 mappings.
constexpr int kMappingsPerBlock = 100;

// The last match wins, so the value nearest the end of the file counts; -1 says that the key is
// nowhere followed by white space and digits.
qint64 lastNumberAfter(const QByteArray &tail, const char *key)
{
    // The key goes into the pattern unescaped, so it must hold no character special to a regular
    // expression. Latin-1 makes one character of each byte, so binary font data in the tail cannot
    // upset the conversion.
    const QRegularExpression pattern(QString::fromLatin1(key) + QStringLiteral("\\s+(\\d+)"));
    qint64 last = -1;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(QString::fromLatin1(tail)))
        last = match.captured(1).toLongLong();
    return last;
}

} // namespace

QByteArray pdfUtf16Hex(const QString &text)
{
    QByteArray hex;
    // A character beyond U+FFFF is two QChars and comes out as its surrogate pair: "A" gives 0041,
    // U+1F600 gives D83DDE00.
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

QByteArray pdfTextMap(const QList<QString> &texts)
{
    QList<QByteArray> mappings;
    // Glyph 0 is the missing glyph, which stands for nothing.
    for (qsizetype glyph = 1; glyph < texts.size() && glyph <= 0xFFFF; ++glyph) {
        if (texts.at(glyph).isEmpty())
            continue;
        // Glyph 10 drawn for "fi" gives <000a> <00660069>: one code may stand for several
        // characters.
        mappings.append('<' + QByteArray::number(qulonglong(glyph), 16).rightJustified(4, '0')
                        + "> <" + pdfUtf16Hex(texts.at(glyph)) + ">\n");
    }
    QByteArray map = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n"
                     "<0000> <FFFF>\n"
                     "endcodespacerange\n";
    // Each block states its count ahead of its lines, so the last one needs its own: 250 mappings
    // make blocks of 100, 100 and 50. With no mappings there is no block and the map is still
    // complete.
    for (qsizetype first = 0; first < mappings.size(); first += kMappingsPerBlock) {
        const qsizetype count = std::min<qsizetype>(kMappingsPerBlock, mappings.size() - first);
        map += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = first; i < first + count; ++i)
            map += mappings.at(i);
        map += "endbfchar\n";
    }
    map += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return map;
}

// The result must be appended directly after the fileSize bytes, since every offset in it is
// fileSize plus the length of the update so far.
QByteArray pdfTextMapUpdate(const QByteArray &tail, qint64 fileSize,
                            const QList<PdfFontText> &fonts, const QList<PdfLink> &links,
                            const QHash<QByteArray, int> &destinations)
{
    const qint64 previous = lastNumberAfter(tail, "startxref");
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    if (previous < 0 || trailerAt < 0)
        return {};
    const QByteArray trailer = tail.mid(trailerAt);
    const qint64 size = lastNumberAfter(trailer, "/Size");
    // Both references are copied as they stand into the new trailer. /Info may be absent, but
    // without /Root a reader could not find the catalog.
    const QRegularExpression reference(QStringLiteral("/(Root|Info)\\s+(\\d+)\\s+0\\s+R"));
    QByteArray references;
    for (const QRegularExpressionMatch &match : reference.globalMatch(QString::fromLatin1(trailer)))
        references += ' ' + match.captured(0).toLatin1();
    if (size < 0 || !references.contains("/Root"))
        return {};

    // Each font's dictionary names its text map object, which the update gives anew.
    const QString text = QString::fromLatin1(tail);
    std::map<qint64, QByteArray> maps;
    for (const PdfFontText &font : fonts) {
        // The leading white space keeps object 12 from matching inside "112 0 obj", and [^>]*
        // keeps the match from running past the end of the dictionary into another font's.
        const QRegularExpression dictionary(
            QStringLiteral("(?:^|\\s)%1\\s+0\\s+obj\\s*<<[^>]*/Subtype\\s*/Type0[^>]*"
                           "/ToUnicode\\s+(\\d+)\\s+0\\s+R")
                .arg(font.fontObject));
        const QRegularExpressionMatch match = dictionary.match(text);
        // One font not found gives up the whole update, so no file ends up with only some of its
        // maps replaced.
        if (!match.hasMatch())
            return {};
        maps[match.captured(1).toLongLong()] = pdfTextMap(font.texts);
    }

    QByteArray update;
    std::map<qint64, qint64> offsets;
    for (const auto &[object, map] : maps) {
        // Taken before the object is appended: with a file of 5000 bytes the first object lies at
        // 5000, and if it takes 300 bytes the next lies at 5300.
        offsets[object] = fileSize + update.size();
        update += QByteArray::number(object) + " 0 obj\n<< /Length "
            + QByteArray::number(map.size()) + " >>\nstream\n" + map + "\nendstream\nendobj\n";
    }
    qint64 objects = size;
    const auto number = [](qreal value) { return QByteArray::number(value, 'f', 2); };
    for (const PdfLink &link : links) {
        offsets[link.object] = fileSize + update.size();
        // /Size is one more than the highest object number: with a size of 40 and a link numbered
        // 42 it becomes 43. The maps and the catalog reuse numbers the file already has.
        objects = std::max(objects, qint64(link.object) + 1);
        update += QByteArray::number(link.object) + " 0 obj\n<< /Type /Annot /Subtype /Link /Rect ["
            + number(link.area.left()) + ' ' + number(link.area.bottom()) + ' '
            + number(link.area.right()) + ' ' + number(link.area.top())
            + "] /Border [0 0 0] /Dest /" + link.name + " >>\nendobj\n";
    }
    if (!links.isEmpty()) {
        // The catalog anew, with the pages of the named places that the links lead to. Qt
        // writes its catalog, which names only the page tree, before the first page: it is
        // written again whole.
        const QRegularExpressionMatch root
            = QRegularExpression(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"))
                  .match(QString::fromLatin1(trailer));
        const QRegularExpressionMatch kids
            = QRegularExpression(
                  QStringLiteral("(?:^|\\s)(\\d+)\\s+0\\s+obj\\s*<<\\s*/Type\\s*/Pages\\s*/Kids\\s*"
                                 "\\[([^\\]]*)\\]"))
                  .match(text);
        if (!root.hasMatch() || !kids.hasMatch())
            return {};
        const qint64 catalog = root.captured(1).toLongLong();
        QList<QByteArray> pages;
        // The order of /Kids is taken as the page order, so a destination's index picks its page
        // directly: in "4 0 R 9 0 R", index 1 is object 9.
        for (const QRegularExpressionMatch &page :
             QRegularExpression(QStringLiteral("(\\d+)\\s+0\\s+R")).globalMatch(kids.captured(2)))
            pages.append(page.captured(1).toLatin1());
        QByteArray dests;
        for (auto it = destinations.cbegin(); it != destinations.cend(); ++it) {
            // A place whose page is out of range is left out, and the others are still written.
            // The three nulls leave the reader's position and zoom as they are.
            if (it.value() >= 0 && it.value() < pages.size())
                dests
                    += '/' + it.key() + " [" + pages.at(it.value()) + " 0 R /XYZ null null null]\n";
        }
        // The catalog keeps its number, so the /Root reference copied above still leads to it.
        offsets[catalog] = fileSize + update.size();
        update += QByteArray::number(catalog) + " 0 obj\n<<\n/Type /Catalog\n/Pages "
            + kids.captured(1).toLatin1() + " 0 R\n/Dests <<\n" + dests + ">>\n>>\nendobj\n";
    }
    const qint64 xref = fileSize + update.size();
    update += "xref\n0 1\n0000000000 65535 f \n";
    // Each object gets a subsection of its own, as the numbers need not be consecutive. An entry
    // must be exactly 20 bytes, hence the padding to ten digits and the space before the line
    // break.
    for (const auto &[object, offset] : offsets)
        update += QByteArray::number(object) + " 1\n"
            + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Prev leads to the section that still holds every object not given anew here.
    update += "trailer\n<< /Size " + QByteArray::number(objects) + references + " /Prev "
        + QByteArray::number(previous) + " >>\nstartxref\n" + QByteArray::number(xref)
        + "\n%%EOF\n";
    return update;
}
