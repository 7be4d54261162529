/*
 * Checks when PageRenders stores a page's thumbnail, when it takes a cover picture in its place,
 * and when it returns no picture at all. StandInHost supplies the answers PageRenders asks its
 * host for and notes the updates it is told. Each table row sets up a host, a page and, if wanted,
 * the global coverExtractor, then compares the files on disk and the recorded updates. A page must
 * be locked, given a scene and set to Ready before it is drawn.
 */
#include "docworker/pagerenders.h"

#include "worker/page/page.h"
#include "worker/registries.h"

#include "../page/page-test-support.h"

#include "scene/render/interrupter.h"

#include "filesystem/file-system.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// The worker as the pictures see it: a notebook page without a document file beneath it.
class StandInHost : public PageRenders::Host
{
public:
    explicit StandInHost(const entry::Files &files) : m_files(files) { }

    const entry::Files &files() const override { return m_files; }
    const DocumentWorkerSettings &settings() const override { return workerSettings; }
    // No renderer, no backing document and a page index of -1 belong together: all three say that
    // the page has only its own content to draw.
    DocumentRenderer *renderer() override { return nullptr; }
    bool hasBackingDocument() const override { return false; }
    int documentPageIndex(int) override { return -1; }
    QString templateAt(int) const override { return QStringLiteral("Blank"); }
    bool isPageLandscape(int) override { return false; }
    const std::function<bool(bool)> &documentLockHook() const override { return m_lockHook; }
    std::shared_ptr<Interrupter> jobInterrupter() const override { return nullptr; }
    // The interrupted render is played through this flag alone; jobInterrupter() gives no
    // interrupter to set.
    bool renderInterrupted() const override { return interrupted; }
    QString coverSource() override { return cover; }
    void thumbnailUpdated(int index) override { updated.push_back(index); }

    DocumentWorkerSettings workerSettings;
    bool interrupted = false;
    QString cover;
    std::vector<int> updated;

private:
    entry::Files m_files;
    std::function<bool(bool)> m_lockHook;
};

// Rows name only what differs from the defaults. Designated initializers must follow the order of
// declaration, so moving a field here means reordering the rows.
struct ThumbnailRow
{
    const char *name;
    int index = 0;
    bool hasSpace = true;
    bool interrupted = false;
    // The host's cover source; the extractor, when set, succeeds unless coverFails.
    QString cover = {};
    bool extractor = false;
    bool coverFails = false;
    // What is expected: the extractor asked, the page's own picture stored, the update told.
    bool coverAsked = false;
    // This concerns the page's own thumbnail path. A cover that was taken goes to another path, so
    // that row has told set but not stored.
    bool stored = false;
    bool told = false;
};

// The first page of a kind with a cover picture is that picture, unless it cannot be taken;
// a picture that is not the page's whole (an interrupted render) or no room for it is never
// stored, and only what was stored is told.
TEST(PageRenders, aThumbnailIsStoredAndToldOnlyWhenItIsThePagesWholePictureOrItsCover)
{
    const std::vector<ThumbnailRow> rows {
        {.name = "drawn page", .stored = true, .told = true},
        {.name = "interrupted render", .interrupted = true},
        {.name = "no room", .hasSpace = false},
        {.name = "no room, cover",
         .hasSpace = false,
         .cover = QStringLiteral("book"),
         .extractor = true},
        {.name = "cover of the first page",
         .cover = QStringLiteral("book"),
         .extractor = true,
         .coverAsked = true,
         .told = true},
        {.name = "cover that cannot be taken",
         .cover = QStringLiteral("book"),
         .extractor = true,
         .coverFails = true,
         .coverAsked = true,
         .stored = true,
         .told = true},
        {.name = "cover, second page",
         .index = 1,
         .cover = QStringLiteral("book"),
         .extractor = true,
         .stored = true,
         .told = true},
        {.name = "no cover source", .extractor = true, .stored = true, .told = true},
        {.name = "cover source, no extractor",
         .cover = QStringLiteral("book"),
         .stored = true,
         .told = true},
    };
    for (const ThumbnailRow &row : rows) {
        pagetest::LibraryFixture library;
        StandInHost host(library.files);
        host.workerSettings.thumbnailSize = QSize(30, 40);
        host.workerSettings.hasSpaceForThumbnails = [&row] { return row.hasSpace; };
        host.interrupted = row.interrupted;
        // The text in the row serves only as a switch: whatever it says, the host gives the
        // library's epub path.
        host.cover = row.cover.isEmpty() ? QString() : library.files.epubPath();
        QStringList asked;
        // coverExtractor is a global hook. Left unset, it stands for a build or a worker without
        // cover support, and the page is drawn as usual.
        if (row.extractor) {
            coverExtractor
                = [&](const QString &source, const QString &thumbnail,
                      const std::function<bool()> &) -> pestd::expected<QString, std::string> {
                asked.append(source);
                // The failure makes storeThumbnail() fall back to drawing the page, which is why
                // that row expects both a question to the extractor and a stored picture.
                if (row.coverFails)
                    return pestd::make_unexpected(std::string("no cover"));
                EXPECT_EQ(thumbnail, library.files.coverThumbnailPath()) << row.name;
                return thumbnail;
            };
        }
        Page page;
        page.lock();
        page.ensureScene(library.files, library.pageId);
        // Nothing is loaded here, so the status is set by hand; without Ready the render would
        // give a null image and no row could store one.
        page.setStatus({Page::StatusCode::Ready, {}});
        PageRenders renders(host);
        renders.storeThumbnail(page, row.index, library.pageId);
        page.unlock();
        // The lambda refers to asked, row and library, which end with this pass of the loop, and
        // the next row may need the hook to be absent.
        coverExtractor = nullptr;

        EXPECT_EQ(!asked.isEmpty(), row.coverAsked) << row.name;
        if (row.coverAsked) {
            // The whole list is compared, so a second question for the same thumbnail would fail
            // too.
            EXPECT_EQ(asked, QStringList {library.files.epubPath()}) << row.name;
        }
        const QString path = library.files.pageThumbnailPath(library.pageId);
        EXPECT_EQ(FileSystem::instance().exists(path), row.stored) << row.name;
        if (row.stored) {
            const QImage stored(path);
            EXPECT_EQ(stored.size(), QSize(30, 40)) << row.name;
        }
        EXPECT_EQ(host.updated, row.told ? std::vector<int> {row.index} : std::vector<int> {})
            << row.name;
    }
}

// A page still loading, or whose load failed, has no picture to give a tile.
TEST(PageRenders, aPageThatIsNotReadyHasNoPicture)
{
    pagetest::LibraryFixture library;
    StandInHost host(library.files);
    PageRenders renders(host);
    Page page;
    page.lock();
    page.ensureScene(library.files, library.pageId);
    DocumentWorkerTileRequest request;
    request.size = QSize(20, 20);
    // Having a scene is not enough: the page has not been set to Ready, and the result is null,
    // not a blank picture of the requested size.
    EXPECT_TRUE(renders.render(page, 0, request, false).isNull());
    page.setStatus({Page::StatusCode::Ready, {}});
    const QImage image = renders.render(page, 0, request, false);
    page.unlock();
    EXPECT_EQ(image.size(), QSize(20, 20));
}

} // namespace
