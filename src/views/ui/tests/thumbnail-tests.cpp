/*
 * Checks how a page's thumbnail gets from a document to the screen: the provider turns the
 * document's file path, page and colour mode into an image URL, and the image provider parses such
 * ids, reads the file and fits it to the requested size. The image provider is tested through its
 * static functions alone, without a QML engine. The provider is driven by a fake document, whose
 * path the tests set and whose signals they emit by hand.
 */
#include "ui/thumbnailimageprovider.h"
#include "ui/thumbnailprovider.h"

#include "filesystem/file-system.h"

#include "testsupport/qstring-print.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One case for fitThumbnail. A default-constructed `requested` is an invalid QSize and stands for
// a request without a size.
struct FitRow
{
    const char *name;
    QSize image;
    QSize requested;
    bool mono;
    QSize expected;
};

TEST(ThumbnailImageProvider, CutsAndScales)
{
    // 384x512 scaled to 300 wide would be 400 high, so the portrait row reaches 300x300 only by a
    // cut. The landscape row is scaled whole: 384 * 300 / 512 = 225. An image smaller than the
    // request is enlarged only in mono, here by two.
    const std::vector<FitRow> rows = {
        {"portrait_cut_then_scaled", {384, 512}, {300, 300}, false, {300, 300}},
        {"landscape_scaled", {512, 384}, {300, 300}, false, {300, 225}},
        {"small_colour_unchanged", {200, 150}, {400, 300}, false, {200, 150}},
        {"small_mono_enlarged", {200, 150}, {400, 300}, true, {400, 300}},
        {"no_requested_size", {200, 150}, {}, true, {200, 150}},
    };
    for (const FitRow &row : rows) {
        QImage image(row.image, QImage::Format_RGB32);
        image.fill(Qt::white);
        // A black bottom row shows whether the portrait cut kept the top.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, image.height() - 1, qRgb(0, 0, 0));
        const QImage fitted = ThumbnailImageProvider::fitThumbnail(image, row.requested, row.mono);
        EXPECT_EQ(fitted.size(), row.expected) << row.name;
        // The mono flag also decides the pixel format, even in the row whose size stays as it was.
        EXPECT_EQ(fitted.format() == QImage::Format_Mono, row.mono) << row.name;
        // Row 299 is the last of the result. Had the cut kept the bottom of the page, its black
        // line would end up here.
        if (std::string(row.name) == "portrait_cut_then_scaled") {
            EXPECT_EQ(fitted.pixelColor(150, 299), QColor(Qt::white)) << row.name;
        }
    }
}

TEST(ThumbnailImageProvider, ReadsTheFileNamedInTheId)
{
    FileSystem fileSystem;
    QTemporaryDir dir;
    const QString path = dir.filePath("page.png");
    QImage image(384, 512, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(path));
    // The id is JSON, so its braces and quotes are percent-encoded and imageForFileId has to
    // decode them. The encoded form is plain ASCII, so fromLatin1 loses nothing of the path.
    const QString id = QString::fromLatin1(
        QUrl::toPercentEncoding(ThumbnailProvider::thumbnailId(path, 1, 2, 0, false)));
    EXPECT_EQ(ThumbnailImageProvider::imageForFileId(id, QSize(300, 300)).size(), QSize(300, 300));
    // Well-formed JSON that is no object names no file and gives a null image.
    EXPECT_TRUE(ThumbnailImageProvider::imageForFileId("[1,2]", QSize(300, 300)).isNull());
}

TEST(ThumbnailImageProvider, PageIds)
{
    using PageId = ThumbnailImageProvider::PageId;
    // An id is a non-empty document id, a page from 0 up, an optional "mono" and at most one more
    // segment of digits, dots and dashes. That last segment is checked but left out of the result:
    // "doc/3/mono/7" gives page 3 in mono. The order counts, so "doc/3/7/mono" is refused.
    const struct
    {
        const char *id;
        std::optional<PageId> expected;
    } rows[] = {
        {"doc/0", PageId {"doc", 0, false}},
        {"doc/12/mono", PageId {"doc", 12, true}},
        {"doc/3/7", PageId {"doc", 3, false}},
        {"doc/3/mono/7", PageId {"doc", 3, true}},
        {"doc/3/8839.1700000000123.5120-2", PageId {"doc", 3, false}},
        {"doc/0/mono/0.17-0", PageId {"doc", 0, true}},
        {"doc", std::nullopt},
        {"/3", std::nullopt},
        {"doc/-1", std::nullopt},
        {"doc/x", std::nullopt},
        {"doc/3/colour", std::nullopt},
        {"doc/3/1.2 3", std::nullopt},
        {"doc/3/", std::nullopt},
        {"doc/3/7/mono", std::nullopt},
        {"doc/3/mono/7/8", std::nullopt},
        {"%7B%22file%22%3A%22a.png%22%7D", std::nullopt},
    };
    for (const auto &row : rows) {
        const std::optional<PageId> parsed = ThumbnailImageProvider::parsePageId(row.id);
        // Past this line both optionals are set or both are empty, so testing `parsed` alone also
        // guards the reads of `expected`.
        ASSERT_EQ(parsed.has_value(), row.expected.has_value()) << row.id;
        if (parsed) {
            EXPECT_EQ(parsed->documentId, row.expected->documentId) << row.id;
            EXPECT_EQ(parsed->page, row.expected->page) << row.id;
            EXPECT_EQ(parsed->mono, row.expected->mono) << row.id;
        }
    }
}

// Gives the same path for every page. Assigning `path` notifies nobody, so a test emits the
// matching signal itself.
class FakeThumbnailDocument : public ThumbnailDocument
{
public:
    QString path;
    QString thumbnailPathForPage(int) override { return path; }
};

TEST(ThumbnailProvider, EveryRewriteGivesANewSource)
{
    FileSystem fileSystem;
    QTemporaryDir dir;
    FakeThumbnailDocument document;
    document.path = dir.filePath("0.png");
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(document.path));
    ThumbnailProvider provider;
    provider.setDocument(&document);
    const QString first = provider.source();
    ASSERT_TRUE(first.startsWith("image://Thumbnail/{"));
    // Two writes of the same size within one clock tick: the notice alone must change the URL.
    QSignalSpy sourceChanged(&provider, &ThumbnailProvider::sourceChanged);
    ASSERT_TRUE(image.save(document.path));
    // No page was set on the provider, so its reaction to a notice for page 0 also shows that it
    // starts there.
    Q_EMIT document.thumbnailUpdated(0);
    ASSERT_TRUE(image.save(document.path));
    Q_EMIT document.thumbnailUpdated(0);
    EXPECT_EQ(sourceChanged.count(), 2);
    EXPECT_NE(provider.source(), first);
    // Another page's notice leaves the source alone.
    Q_EMIT document.thumbnailUpdated(3);
    EXPECT_EQ(sourceChanged.count(), 2);
}

TEST(ThumbnailProvider, MonochromeWaitsForTheNextRebuild)
{
    FileSystem fileSystem;
    QTemporaryDir dir;
    FakeThumbnailDocument document;
    document.path = dir.filePath("0.png");
    QImage image(10, 10, QImage::Format_RGB32);
    ASSERT_TRUE(image.save(document.path));
    ThumbnailProvider provider;
    provider.setDocument(&document);
    const QString colour = provider.source();
    provider.setMonochrome(true);
    // The flag alone leaves the URL as it is; the page change below causes the rebuild that takes
    // it up.
    EXPECT_EQ(provider.source(), colour);
    provider.setPage(1);
    EXPECT_TRUE(provider.source().contains("\"mono\": true")) << provider.source().toStdString();
    QSignalSpy documentChanged(&provider, &ThumbnailProvider::documentChanged);
    // Setting the document it already has is no change and must not be announced.
    provider.setDocument(&document);
    EXPECT_EQ(documentChanged.count(), 0);
    document.path = dir.filePath("missing.png");
    // Makes the provider ask for the path again. With no file there, the source turns empty
    // instead of naming a picture that cannot load.
    Q_EMIT document.pageMapChanged();
    EXPECT_TRUE(provider.source().isEmpty());
}

TEST(ThumbnailProvider, CreationRebuildsOnceWithAllProperties)
{
    FileSystem fileSystem;
    QTemporaryDir dir;
    FakeThumbnailDocument document;
    document.path = dir.filePath("0.png");
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(document.path));
    ThumbnailProvider provider;
    QSignalSpy sourceChanged(&provider, &ThumbnailProvider::sourceChanged);
    // The QML engine makes this call before it assigns the initial properties and
    // componentComplete after them. In between, the setters only record their values, so three
    // assignments end in one rebuild. Without the pair, as in the tests above, the provider works
    // at once.
    provider.classBegin();
    provider.setDocument(&document);
    provider.setMonochrome(true);
    provider.setPage(2);
    EXPECT_EQ(sourceChanged.count(), 0);
    provider.componentComplete();
    EXPECT_EQ(sourceChanged.count(), 1);
    EXPECT_TRUE(provider.source().contains("\"mono\": true"));
}

} // namespace
