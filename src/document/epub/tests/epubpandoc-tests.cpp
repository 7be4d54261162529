// Books made by a tool from elsewhere: pandoc writes EPUB 3 and EPUB 2 books from Markdown,
// with a table of contents, a picture, a cover and an embedded font.

#include "epub-test-support.h"

#include "epub/epubcontainer.h"
#include "epub/epubrenderer.h"

#include "testsupport/helper-process.h"

#include <QFile>
#include <QImage>
#include <QProcess>

using namespace epubtest;

namespace {

const char kMarkdown[] = "---\ntitle: The Harbour Book\nauthor: Ann Author\nlang: en\n---\n\n"
                         "# First chapter\n\nThe harbour at dawn. ![A picture](pic.png)\n\n"
                         "# Second chapter\n\nLights over the water.\n";
const char kCss[] = "@font-face { font-family: 'Harbour Mono'; "
                    "src: url('../fonts/LiberationMono-Bold.ttf'); }\n"
                    "p { font-family: 'Harbour Mono'; }\n";
const char kFont[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf";

class PandocBookTest : public EpubTest, public ::testing::WithParamInterface<const char *>
{
protected:
    QString makeBook()
    {
        const auto write = [&](const QString &name, const QByteArray &data) {
            QFile file(path(name));
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        EXPECT_TRUE(write("book.md", kMarkdown));
        EXPECT_TRUE(write("book.css", kCss));
        EXPECT_TRUE(write("pic.png", pngBytes({40, 30})));
        EXPECT_TRUE(write("cover.png", pngBytes({60, 80})));
        const QString book = path(QStringLiteral("book-%1.epub").arg(GetParam()));
        QProcess pandoc;
        pandoc.setWorkingDirectory(m_dir.path());
        qztest::tieToTest(pandoc);
        pandoc.start(QStringLiteral("pandoc"),
                     {"book.md", "-t", GetParam(), "-o", book, "--toc", "--css=book.css",
                      "--epub-cover-image=cover.png",
                      QStringLiteral("--epub-embed-font=%1").arg(kFont)});
        EXPECT_TRUE(pandoc.waitForFinished(60000));
        EXPECT_EQ(pandoc.exitCode(), 0) << pandoc.readAllStandardError().toStdString();
        return book;
    }
};

TEST_P(PandocBookTest, IsReadLaidOutAndGivesItsCover)
{
    const QString book = makeBook();
    EPubRenderer renderer;
    renderer.setSourcePath(book);
    ASSERT_TRUE(renderer.initialize());
    EXPECT_EQ(renderer.metadata().value("title").toString(), "The Harbour Book");
    EXPECT_EQ(renderer.metadata().value("authors").toStringList(), QStringList({"Ann Author"}));
    QStringList names;
    int lastPage = -1;
    for (const DocumentChapter &chapter : renderer.chapters()) {
        names.append(chapter.name);
        EXPECT_GE(chapter.page, lastPage) << chapter.name.toStdString();
        lastPage = chapter.page;
    }
    EXPECT_TRUE(names.contains("First chapter")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Second chapter")) << names.join(", ").toStdString();
    EXPECT_GE(renderer.pageCount(), 3);
    int hits = 0;
    for (int page = 0; page < renderer.pageCount(); ++page)
        hits += int(renderer.search(page, QStringLiteral("over the water")).results.size());
    EXPECT_EQ(hits, 1);
    ASSERT_EQ(renderer.context()->fonts().size(), 1);
    EXPECT_EQ(renderer.context()->fonts().at(0).family, "\"Liberation Mono\"");
    EXPECT_TRUE(
        renderer.context()->styleSheets().join("\n").contains("font-family: \"Liberation Mono\";"));

    const QString thumbnail = path("thumbnails/cover.png");
    const auto cover = EPubContext::extractAndStoreCoverArtwork(book, thumbnail, {});
    // An EPUB 2 book names its cover only through a "cover" meta element, which chooses no
    // item: its first page, the cover page, is its thumbnail instead.
    if (GetParam() == std::string("epub2")) {
        EXPECT_FALSE(cover.has_value());
        return;
    }
    ASSERT_TRUE(cover.has_value());
    EXPECT_EQ(QImage(thumbnail).size(), QSize(60, 80));
    // The thumbnail folder is made one level deep only.
    const auto deep = EPubContext::extractAndStoreCoverArtwork(book, path("a/b/cover.png"), {});
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.unwrap_error_as(),
              "failed creating thumbnail directory: " + path("a/b").toStdString());
    // An existing thumbnail is kept, even for a book that is gone.
    EXPECT_TRUE(EPubContext::extractAndStoreCoverArtwork(path("gone.epub"), thumbnail, [] {
                    return false;
                }).has_value());
}

INSTANTIATE_TEST_SUITE_P(Versions, PandocBookTest, ::testing::Values("epub3", "epub2"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(EpubTest, CoverErrors)
{
    Book noCover = Book::simple({"<p>x</p>"});
    const QString book = zip(noCover);
    struct Row
    {
        const char *name;
        QString epub;
        QString thumbnail;
        std::function<bool()> space;
        std::string error;
    };
    const std::vector<Row> rows {
        {"no space", book, path("t/cover.png"), [] { return false; },
         "not enough space to save thumbnail: " + path("t/cover.png").toStdString()},
        {"no book",
         path("none.epub"),
         path("t/cover.png"),
         {},
         "failed loading epub " + path("none.epub").toStdString()},
        {"no cover",
         book,
         path("t/cover.png"),
         {},
         "got null cover image for " + book.toStdString()},
    };
    for (const Row &row : rows) {
        const auto result
            = EPubContext::extractAndStoreCoverArtwork(row.epub, row.thumbnail, row.space);
        ASSERT_FALSE(result.has_value()) << row.name;
        EXPECT_EQ(result.unwrap_error_as(), row.error) << row.name;
    }
}

} // namespace
