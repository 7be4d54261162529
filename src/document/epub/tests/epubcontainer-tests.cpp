/*
 * Checks how EPubContainer opens a book and what it then reports of its manifest, spine, metadata,
 * guide, cover and files. Each test builds a small book in memory, writes it into the fixture's
 * temporary folder as a zip or unpacked, opens it and compares the answers. Where a problem should
 * be reported, a log capture of the container's category has to exist before the call that logs
 * it.
 */
#include "epub-test-support.h"

#include "epub/epubcontainer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace epubtest;

namespace {

// Adds nothing to the shared fixture, but gives these tests a suite name of their own.
class EpubContainerTest : public EpubTest
{ };

// Holds just the three files needed for opening. Files that the manifest names are missing unless
// a test adds them, which is enough for tests that only look at paths and ids. The opf path goes
// into both container.xml and the file map, so the two agree.
Book bookWithPackage(const QByteArray &opf,
                     const QString &opfPath = QStringLiteral("OEBPS/content.opf"))
{
    Book book;
    book.files.insert(QStringLiteral("mimetype"), "application/epub+zip");
    book.files.insert(QStringLiteral("META-INF/container.xml"), containerXml({opfPath.toUtf8()}));
    book.files.insert(opfPath, opf);
    return book;
}

struct OpenCase
{
    const char *name;
    QByteArray mimetype; // empty: no mimetype file
    QList<QByteArray> rootfiles;
    bool opens;
    // Null means that the log isn't checked, not that it has to be empty.
    const char *warning;
};

// A stray line feed in the mimetype is only warned about, while a missing mimetype file stops the
// opening. A rootfile that is empty or missing is passed over for the next one, and opening fails
// when none is left.
TEST_F(EpubContainerTest, MimetypeAndRootfileRules)
{
    const QByteArray opf = package("<dc:title>T</dc:title>", {}, "<spine/>");
    const std::vector<OpenCase> cases {
        {"plain", "application/epub+zip", {"OEBPS/content.opf"}, true, nullptr},
        {"mimetype with line feed",
         "application/epub+zip\n",
         {"OEBPS/content.opf"},
         true,
         "Unexpected mimetype"},
        {"no mimetype", {}, {"OEBPS/content.opf"}, false, "Unable to find file"},
        {"first rootfile missing",
         "application/epub+zip",
         {"missing.opf", "OEBPS/content.opf"},
         true,
         "Unable to find"},
        {"empty rootfile",
         "application/epub+zip",
         {"", "OEBPS/content.opf"},
         true,
         "Invalid root file entry:"},
        {"no usable rootfile",
         "application/epub+zip",
         {"missing.opf"},
         false,
         "Unable to find and use any content files"},
    };
    for (const OpenCase &row : cases) {
        Book book;
        if (!row.mimetype.isEmpty())
            book.files.insert(QStringLiteral("mimetype"), row.mimetype);
        book.files.insert(QStringLiteral("META-INF/container.xml"), containerXml(row.rootfiles));
        book.files.insert(QStringLiteral("OEBPS/content.opf"), opf);
        qztest::CategoryLogCapture log("qz.epub.container");
        EPubContainer container;
        // The row's name makes the file name, so the books of all rows lie side by side in one
        // temporary folder.
        EXPECT_EQ(container.open(zip(book, QString::fromLatin1(row.name) + ".epub")), row.opens)
            << row.name;
        if (row.warning) {
            EXPECT_TRUE(logged(log, QString::fromLatin1(row.warning))) << row.name;
        }
    }
}

TEST_F(EpubContainerTest, ManifestPathsAreDecodedAndResolvedInsideTheBook)
{
    // Paths start from the package's folder, OEBPS: "../images/a.png" becomes "images/a.png", and
    // %20 becomes a space. "../../../etc/passwd" climbs above the book's root and must be refused.
    // That item is typed as CSS so that the empty list of style sheets shows it didn't get in
    // there either.
    const QByteArray opf = package(
        "<dc:title>T</dc:title>",
        "<item id=\"a\" href=\"Text/chapter%201.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"b\" href=\"../images/a.png\" media-type=\"image/png\"/>"
        "<item id=\"evil\" href=\"../../../etc/passwd\" media-type=\"text/css\"/>"
        "<item id=\"orphan\" href=\"o.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"\" href=\"x.xhtml\" media-type=\"application/xhtml+xml\"/>",
        "<spine><itemref idref=\"a\"/><itemref idref=\"gone\"/><itemref idref=\"b\"/></spine>");
    qztest::CategoryLogCapture log("qz.epub.container");
    EPubContainer container;
    ASSERT_TRUE(container.open(zip(bookWithPackage(opf))));
    EXPECT_EQ(container.items().value("a").path, "OEBPS/Text/chapter 1.xhtml");
    EXPECT_EQ(container.items().value("b").path, "images/a.png");
    EXPECT_FALSE(container.items().contains("evil"));
    EXPECT_TRUE(container.stylesheets().isEmpty());
    // "gone" is dropped because no item has that id, while "b" stays although it is a picture.
    // "orphan" is a document that the spine doesn't list, so it is reported apart.
    EXPECT_EQ(container.spine(), QStringList({"a", "b"}));
    EXPECT_EQ(container.orphanDocuments(), QSet<QString>({"orphan"}));
    EXPECT_TRUE(logged(log, "Unable to find \"gone\" in items"));
    EXPECT_TRUE(logged(log, "Invalid item at line"));
    EXPECT_TRUE(logged(log, "Refusing item outside the book"));
}

struct MetadataCase
{
    const char *name;
    QByteArray metadata;
    QString key;
    QString expected;
};

TEST_F(EpubContainerTest, TitleDateAndCreatorRules)
{
    // The first title holds unless a later one has the id "full-title" or "fulltitle". The first
    // plain date holds against a second plain one, but a publication date replaces it: 2001
    // followed by 2003 gives 2003. A date with another event is stored under the event's name.
    const std::vector<MetadataCase> cases {
        {"first title wins", "<dc:title>One</dc:title><dc:title>Two</dc:title>", "title", "One"},
        {"full title wins",
         "<dc:title>One</dc:title><dc:title id=\"full-title\">Two: all</dc:title>", "title",
         "Two: all"},
        {"fulltitle spelling", "<dc:title>One</dc:title><dc:title id=\"fulltitle\">B</dc:title>",
         "title", "B"},
        {"second plain date dropped", "<dc:date>2001</dc:date><dc:date>2002</dc:date>", "date",
         "2001"},
        {"publication date replaces",
         "<dc:date>2001</dc:date><opf:meta/><dc:date opf:event=\"publication\">2003</dc:date>",
         "date", "2003"},
        {"other event keyed by itself", "<dc:date opf:event=\"modification\">2004</dc:date>",
         "modification", "2004"},
        {"meta by name", "<meta name=\"cover\" content=\"img\"/>", "cover", "img"},
        {"unprefixed element ignored", "<title>No</title>", "title", ""},
    };
    for (const MetadataCase &row : cases) {
        EPubContainer container;
        ASSERT_TRUE(container.open(zip(bookWithPackage(package(row.metadata, {}, "<spine/>")),
                                       QString::fromLatin1(row.name) + ".epub")))
            << row.name;
        // value() gives an empty string for a key that isn't there, which is what the row with the
        // unprefixed title expects.
        EXPECT_EQ(container.metadata().value(row.key), row.expected) << row.name;
    }
    EPubContainer creators;
    ASSERT_TRUE(creators.open(zip(bookWithPackage(
        package("<dc:creator>A</dc:creator><dc:creator></dc:creator>", {}, "<spine/>")))));
    // A creator without text stays in the list as an empty string.
    EXPECT_EQ(creators.creators(), QStringList({"A", ""}));
}

TEST_F(EpubContainerTest, GuideAndCover)
{
    const QByteArray opf = package(
        {},
        "<item id=\"img\" href=\"c.png\" media-type=\"image/png\" properties=\"cover-image\"/>"
        "<item id=\"toc\" href=\"toc.xhtml\" media-type=\"application/xhtml+xml\"/>",
        "<spine toc=\"toc\"/>",
        "<reference type=\"cover\" title=\"Cover\" href=\"c.xhtml\"/>"
        "<reference type=\"toc\" title=\"Contents\" href=\"toc.xhtml\"/>"
        "<reference type=\"x-odd\" title=\"Odd\" href=\"o.xhtml\"/>"
        "<reference type=\"text\" href=\"t.xhtml\"/>");
    Book book = bookWithPackage(opf);
    book.files.insert(QStringLiteral("OEBPS/c.png"), pngBytes({4, 3}));
    // The same book is read as a zip and as a folder, and both must give the same answers.
    for (const QString &path : {zip(book), folder(book)}) {
        EPubContainer container;
        ASSERT_TRUE(container.open(path));
        // Guide pages come back as the href is written, without OEBPS/ in front. The text
        // reference has no title and is expected to give no page, and the unknown type x-odd is
        // found among the other pages under its own name.
        EXPECT_EQ(container.standardPage(EPubContainer::CoverPage), "c.xhtml");
        EXPECT_EQ(container.standardPage(EPubContainer::TableOfContents), "toc.xhtml");
        EXPECT_EQ(container.standardPage(EPubContainer::Text), "");
        EXPECT_EQ(container.otherPages().value("x-odd").title, "Odd");
        EXPECT_EQ(container.coverItemId(), "img");
        // The size matches the 4 by 3 picture put in above, so the image was really found and
        // decoded.
        EXPECT_EQ(container.getImage("img").size(), QSize(4, 3)) << path.toStdString();
    }
}

TEST_F(EpubContainerTest, CoverThatIsAPageIsNoImage)
{
    const QByteArray opf = package(
        {},
        "<item id=\"img\" href=\"c.png\" media-type=\"image/png\" properties=\"cover-image\"/>"
        "<item id=\"cover\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>",
        "<spine/>");
    qztest::CategoryLogCapture log("qz.epub.container");
    EPubContainer container;
    ASSERT_TRUE(container.open(zip(bookWithPackage(opf))));
    // The item whose id is "cover" wins over the one marked cover-image, although it comes later
    // in the manifest. It is a page, so asking for its image gives a null one and a message.
    EXPECT_EQ(container.coverItemId(), "cover");
    EXPECT_TRUE(container.getImage("cover").isNull());
    EXPECT_TRUE(logged(log, "Asked for unsupported type"));
}

TEST_F(EpubContainerTest, HostileUnpackedBookReadsNothingOutside)
{
    QFile secret(path("secret.txt"));
    // The file must exist and hold text: otherwise the empty reads below would prove nothing, as a
    // missing file reads as empty too.
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("outside");
    secret.close();
    Book book = bookWithPackage(
        package({},
                "<item id=\"s\" href=\"../../secret.txt\" media-type=\"text/css\"/>"
                "<item id=\"l\" href=\"link.css\" media-type=\"text/css\"/>",
                "<spine/>"));
    // The book lies two folders deep, so "../../secret.txt" from its root leads exactly to the
    // file made above.
    const QString dir = folder(book, QStringLiteral("books/hostile"));
    // The links can be made only after folder(), which creates OEBPS. One leads to the file
    // itself, the other to the folder that holds it, so "up/secret.txt" has no ".." in it and
    // still leads outside.
    ASSERT_TRUE(QFile::link(path("secret.txt"), dir + "/OEBPS/link.css"));
    ASSERT_TRUE(QFile::link(path("."), dir + "/up"));
    qztest::CategoryLogCapture log("qz.epub.container");
    EPubContainer container;
    ASSERT_TRUE(container.open(dir));
    EXPECT_FALSE(container.items().contains("s"));
    for (const QString &name :
         {QStringLiteral("../../secret.txt"), QStringLiteral("../hostile/../../secret.txt"),
          QStringLiteral("OEBPS/link.css"), QStringLiteral("up/secret.txt"),
          QStringLiteral("/") + path("secret.txt")}) {
        EXPECT_EQ(container.getFile(name), nullptr) << name.toStdString();
        EXPECT_TRUE(container.readFile(name).isEmpty()) << name.toStdString();
    }
    EXPECT_TRUE(logged(log, "Refusing"));
}

TEST_F(EpubContainerTest, FileAccessMessages)
{
    // The same calls are made on a zip and on a folder because their messages differ: an empty
    // path is passed over silently in a zip but logged in a folder.
    Book book = bookWithPackage(package({}, {}, "<spine/>"));
    {
        EPubContainer container;
        ASSERT_TRUE(container.open(zip(book)));
        // Captured only after opening, so that the check for an empty log sees just what getFile()
        // writes. The block ends this capture before the next one starts.
        qztest::CategoryLogCapture log("qz.epub.container");
        EXPECT_EQ(container.getFile(QString()), nullptr);
        EXPECT_TRUE(log.messages().empty());
        // A folder is not a file, so asking for OEBPS gives null. "mimetype/x" fails differently,
        // as it uses a file as a folder on the way.
        EXPECT_EQ(container.getFile(QStringLiteral("OEBPS")), nullptr);
        EXPECT_TRUE(logged(log, "Unable to find file"));
        EXPECT_EQ(container.getFile(QStringLiteral("mimetype/x")), nullptr);
        EXPECT_TRUE(logged(log, "to be a directory in path"));
    }
    EPubContainer container;
    ASSERT_TRUE(container.open(folder(book)));
    qztest::CategoryLogCapture log("qz.epub.container");
    EXPECT_EQ(container.getFile(QString()), nullptr);
    EXPECT_TRUE(logged(log, "Unable to open file"));
    EXPECT_EQ(container.readFile(QStringLiteral("mimetype")), "application/epub+zip");
}

} // namespace
