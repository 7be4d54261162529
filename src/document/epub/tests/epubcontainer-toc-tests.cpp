/*
 * Checks which table of contents EPubContainer reads from a book, and how its entries are
 * numbered, nested, titled and pointed at files. A test passes a manifest, files and sometimes a
 * spine to the fixture, which zips them into a small book, opens it and returns the map of
 * entries. The map is keyed by order, so walking it gives the entries in that order whatever their
 * place in the file.
 */
#include "epub-test-support.h"

#include "epub/epubcontainer.h"

using namespace epubtest;

namespace {

class EpubTocTest : public EpubTest
{
protected:
    // The given files go in last, so one of them would replace a fixed file of the same name.
    // Hrefs in the manifest are relative to OEBPS, while the keys of files are full paths in the
    // archive.
    EPubContainer::TableOfContentsMap toc(const QByteArray &manifest,
                                          const QMap<QString, QByteArray> &files,
                                          const QByteArray &spine = "<spine/>")
    {
        Book book;
        book.files.insert(QStringLiteral("mimetype"), "application/epub+zip");
        book.files.insert(QStringLiteral("META-INF/container.xml"),
                          containerXml({"OEBPS/content.opf"}));
        book.files.insert(QStringLiteral("OEBPS/content.opf"), package({}, manifest, spine));
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            book.files.insert(it.key(), it.value());
        EPubContainer container;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns a map. The counter names the books toc1.epub,
        // toc2.epub and so on, which lets one test build several.
        EXPECT_TRUE(container.open(zip(book, QStringLiteral("toc%1.epub").arg(++m_books))));
        return container.takeTableOfContents();
    }

    int m_books = 0;
};

// An empty order leaves the playOrder attribute out, and the title is then a bare "T"; order 3
// gives the title "T3". Points passed as inner become children, one level deeper.
QByteArray navPoint(const QByteArray &order, const QByteArray &src, const QByteArray &inner = {})
{
    const QByteArray play = order.isEmpty() ? QByteArray() : " playOrder=\"" + order + "\"";
    return "<navPoint" + play + "><navLabel><text>T" + order + "</text></navLabel><content src=\""
        + src + "\"/>" + inner + "</navPoint>";
}

QByteArray ncx(const QByteArray &points)
{
    return "<ncx><navMap>" + points + "</navMap></ncx>";
}

const QByteArray kNcxItem
    = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
const QByteArray kNavItem = "<item id=\"nav\" href=\"nav.xhtml\" "
                            "media-type=\"application/xhtml+xml\" properties=\"nav\"/>";

TEST_F(EpubTocTest, NcxOrderTargetsAndReplacement)
{
    // Six entries go in and four come out. The second entry of order 2 replaces the first, the one
    // without a playOrder is fifth in the document and gets key 5, and order 9 is dropped because
    // ../../ from OEBPS climbs above the archive's root.
    const auto map
        = toc(kNcxItem,
              {{"OEBPS/toc.ncx",
                ncx(navPoint("3", "Text/ch3.xhtml") + navPoint("1", "Text/ch1.xhtml#s2")
                    + navPoint("2", "../Text/ch2.xhtml") + navPoint("2", "dup.xhtml")
                    + navPoint("", "five.xhtml") + navPoint("9", "../../escape.xhtml"))}});
    EXPECT_EQ(map.keys(), QList<int>({1, 2, 3, 5}));
    EXPECT_EQ(map.value(1).target, "OEBPS/Text/ch1.xhtml#s2");
    EXPECT_EQ(map.value(2).target, "OEBPS/dup.xhtml");
    EXPECT_EQ(map.value(3).target, "OEBPS/Text/ch3.xhtml");
    EXPECT_EQ(map.value(5).target, "OEBPS/five.xhtml");
    EXPECT_EQ(map.value(5).title, "T");
}

TEST_F(EpubTocTest, ParentFolderLinksResolveToTheBooksPaths)
{
    const auto map = toc(kNcxItem, {{"OEBPS/toc.ncx", ncx(navPoint("1", "../Text/ch1.xhtml"))}});
    EXPECT_EQ(map.value(1).target, "Text/ch1.xhtml");
}

TEST_F(EpubTocTest, DepthIsCappedAtTwenty)
{
    QByteArray nested;
    // Built from the inside out: the first round makes the innermost entry, of order 25, and the
    // last wraps everything in order 1. That gives 25 levels, five more than are kept.
    for (int depth = 24; depth >= 0; --depth)
        nested = navPoint(QByteArray::number(depth + 1), "c.xhtml", nested);
    qztest::CategoryLogCapture log("qz.epub.container");
    const auto map = toc(kNcxItem, {{"OEBPS/toc.ncx", ncx(nested)}});
    EXPECT_EQ(map.size(), EPubContainer::MaxTocDepth);
    // Levels count from 0, so the twentieth and deepest entry kept has level 19.
    EXPECT_EQ(map.last().level, 19);
    const std::vector<QString> messages = log.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), QString("Way too deep now...")), 1);
}

struct SourceCase
{
    const char *name;
    QByteArray manifest;
    QMap<QString, QByteArray> files;
    QStringList targets;
    // Last in the struct so that rows can leave it out and get a spine that names no NCX.
    QByteArray spine = "<spine/>";
};

TEST_F(EpubTocTest, NcxComesBeforeTheNavigationDocument)
{
    // The inner link follows a span that is no link, and a tag splits its text, so its title has
    // to be joined from "N" and "2". The landmarks list must add no entries.
    const QByteArray nav = "<html><body><nav epub:type=\"toc\"><ol><li><a href=\"n1.xhtml\">N1</a>"
                           "<ol><li><span>x</span><a href=\"n2.xhtml\">N<b>2</b></a></li></ol></li>"
                           "</ol></nav><nav epub:type=\"landmarks\"><ol/></nav></body></html>";
    // An NCX that is found settles the matter even when it is empty: the second row expects no
    // targets although nav.xhtml offers two. In the last row the id alone is enough, since the
    // media type is not that of an NCX.
    const std::vector<SourceCase> cases {
        {"both, NCX wins",
         kNcxItem + kNavItem,
         {{"OEBPS/toc.ncx", ncx(navPoint("1", "x.xhtml"))}, {"OEBPS/nav.xhtml", nav}},
         {"OEBPS/x.xhtml"}},
        {"NCX without navMap is final",
         kNcxItem + kNavItem,
         {{"OEBPS/toc.ncx", "<ncx/>"}, {"OEBPS/nav.xhtml", nav}},
         {}},
        {"navigation document",
         kNavItem,
         {{"OEBPS/nav.xhtml", nav}},
         {"OEBPS/n1.xhtml", "OEBPS/n2.xhtml"}},
        {"NCX of another id that the spine names",
         "<item id=\"ncxtoc\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
             + kNavItem,
         {{"OEBPS/toc.ncx", ncx(navPoint("1", "x.xhtml"))}, {"OEBPS/nav.xhtml", nav}},
         {"OEBPS/x.xhtml"},
         "<spine toc=\"ncxtoc\"/>"},
        {"NCX of another id found by its media type",
         "<item id=\"toc\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
         {{"OEBPS/toc.ncx", ncx(navPoint("1", "x.xhtml"))}},
         {"OEBPS/x.xhtml"}},
        {"the spine's NCX over an item of id ncx",
         "<item id=\"ncx\" href=\"old.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
         "<item id=\"ncxtoc\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
         {{"OEBPS/toc.ncx", ncx(navPoint("1", "x.xhtml"))},
          {"OEBPS/old.ncx", ncx(navPoint("1", "old.xhtml"))}},
         {"OEBPS/x.xhtml"},
         "<spine toc=\"ncxtoc\"/>"},
        {"id ncx of another media type",
         "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"text/xml\"/>",
         {{"OEBPS/toc.ncx", ncx(navPoint("1", "x.xhtml"))}},
         {"OEBPS/x.xhtml"}},
    };
    for (const SourceCase &row : cases) {
        QStringList targets;
        for (const EPubContainer::TocEntry &entry : toc(row.manifest, row.files, row.spine))
            targets.append(entry.target);
        EXPECT_EQ(targets, row.targets) << row.name;
    }
    const auto map = toc(kNavItem, {{"OEBPS/nav.xhtml", nav}});
    EXPECT_EQ(map.value(2).title, "N2");
    EXPECT_EQ(map.value(2).level, 1);
}

TEST_F(EpubTocTest, AnEntryThatIsOnlyAPictureIsNamedByItsAltText)
{
    // The alt text may sit deeper than the link itself, as "Deep" does inside a span, and the
    // blank before that span must not become part of the title. An empty alt adds nothing to
    // "Words".
    const QByteArray nav
        = "<html><body><nav epub:type=\"toc\"><ol>"
          "<li><a href=\"a.xhtml\"><img src=\"a.png\" alt=\"Map of the bay\"/></a></li>"
          "<li><a href=\"b.xhtml\"><img src=\"b.png\" alt=\"\"/>Words</a></li>"
          "<li><a href=\"c.xhtml\"> <span><img src=\"c.png\" alt=\"Deep\"/></span></a></li>"
          "</ol></nav></body></html>";
    const auto map = toc(kNavItem, {{"OEBPS/nav.xhtml", nav}});
    QStringList titles;
    for (const EPubContainer::TocEntry &entry : map)
        titles.append(entry.title);
    EXPECT_EQ(titles, (QStringList {"Map of the bay", "Words", "Deep"}));
}

struct MisplacedCase
{
    const char *name;
    QByteArray link;
    // Hrefs put into the manifest. No such files are added to the archive, so the search has to
    // work from the manifest alone.
    QList<QByteArray> items;
    QString target;
};

TEST_F(EpubTocTest, LinksWithoutTheirDocumentsFolderFindTheOneNearestDocument)
{
    // A link that names no item may match the end of an item's path, by whole path parts:
    // ch1.xhtml fits guide/ch1.xhtml but not guide/xch1.xhtml. The match with the fewest extra
    // folders wins, so guide/ (one) beats de/guide/ (two). With a/ and b/ equally near, the link
    // stays as written.
    const std::vector<MisplacedCase> cases {
        {"the documents' folder left out",
         "ch1.xhtml#s2",
         {"guide/ch1.xhtml"},
         "OEBPS/guide/ch1.xhtml#s2"},
        {"a language's folder stands deeper",
         "ch1.xhtml",
         {"de/guide/ch1.xhtml", "guide/ch1.xhtml", "ru/guide/ch1.xhtml"},
         "OEBPS/guide/ch1.xhtml"},
        {"part of the path written",
         "Text/ch1.xhtml",
         {"book/Text/ch1.xhtml", "Text2/ch1.xhtml"},
         "OEBPS/book/Text/ch1.xhtml"},
        {"written as the manifest has it",
         "my%20ch.xhtml",
         {"guide/my%20ch.xhtml"},
         "OEBPS/guide/my%20ch.xhtml"},
        {"a link that names an item stays",
         "ch1.xhtml",
         {"ch1.xhtml", "guide/ch1.xhtml"},
         "OEBPS/ch1.xhtml"},
        {"two as near stay as written",
         "ch1.xhtml",
         {"a/ch1.xhtml", "b/ch1.xhtml"},
         "OEBPS/ch1.xhtml"},
        {"nothing outside the contents file's folder",
         "ch1.xhtml",
         {"../other/ch1.xhtml"},
         "OEBPS/ch1.xhtml"},
        {"only the same file name", "ch1.xhtml", {"guide/xch1.xhtml"}, "OEBPS/ch1.xhtml"},
    };
    for (const MisplacedCase &row : cases) {
        QByteArray manifest = kNcxItem;
        for (qsizetype i = 0; i < row.items.size(); ++i)
            manifest += "<item id=\"i" + QByteArray::number(i) + "\" href=\"" + row.items.at(i)
                + "\" media-type=\"application/xhtml+xml\"/>";
        const auto map = toc(manifest, {{"OEBPS/toc.ncx", ncx(navPoint("1", row.link))}});
        EXPECT_EQ(map.value(1).target, row.target) << row.name;
    }
}

} // namespace
