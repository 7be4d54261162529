#include "epub-test-support.h"

#include "epub/epubcontainer.h"

using namespace epubtest;

namespace {

class EpubTocTest : public EpubTest
{
protected:
    EPubContainer::TableOfContentsMap toc(const QByteArray &manifest,
                                          const QMap<QString, QByteArray> &files)
    {
        Book book;
        book.files.insert(QStringLiteral("mimetype"), "application/epub+zip");
        book.files.insert(QStringLiteral("META-INF/container.xml"),
                          containerXml({"OEBPS/content.opf"}));
        book.files.insert(QStringLiteral("OEBPS/content.opf"), package({}, manifest, "<spine/>"));
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            book.files.insert(it.key(), it.value());
        EPubContainer container;
        EXPECT_TRUE(container.open(zip(book, QStringLiteral("toc%1.epub").arg(++m_books))));
        return container.takeTableOfContents();
    }

    int m_books = 0;
};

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
    for (int depth = 24; depth >= 0; --depth)
        nested = navPoint(QByteArray::number(depth + 1), "c.xhtml", nested);
    qztest::CategoryLogCapture log("qz.epub.container");
    const auto map = toc(kNcxItem, {{"OEBPS/toc.ncx", ncx(nested)}});
    EXPECT_EQ(map.size(), EPubContainer::MaxTocDepth);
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
};

TEST_F(EpubTocTest, NcxComesBeforeTheNavigationDocument)
{
    const QByteArray nav = "<html><body><nav epub:type=\"toc\"><ol><li><a href=\"n1.xhtml\">N1</a>"
                           "<ol><li><span>x</span><a href=\"n2.xhtml\">N<b>2</b></a></li></ol></li>"
                           "</ol></nav><nav epub:type=\"landmarks\"><ol/></nav></body></html>";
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
        {"NCX of another id",
         "<item id=\"toc\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
         {{"OEBPS/toc.ncx", ncx(navPoint("1", "x.xhtml"))}},
         {}},
    };
    for (const SourceCase &row : cases) {
        QStringList targets;
        for (const EPubContainer::TocEntry &entry : toc(row.manifest, row.files))
            targets.append(entry.target);
        EXPECT_EQ(targets, row.targets) << row.name;
    }
    const auto map = toc(kNavItem, {{"OEBPS/nav.xhtml", nav}});
    EXPECT_EQ(map.value(2).title, "N2");
    EXPECT_EQ(map.value(2).level, 1);
}

} // namespace
