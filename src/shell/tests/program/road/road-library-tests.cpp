// A person's roads through the library of the program that tools/run started from a fresh
// home and paired with the printed code: a notebook made, named and written in that is still
// there after the program was quit and started again; a notebook tagged, moved into a folder,
// trashed, restored and deleted for good; and a notebook exported in every format the export
// dialog offers. Only the window's mouse and keyboard are used; what the program did is read
// from the library folder and the exported files. The window at each road's end is a
// committed picture (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites it).

#include "archive/zip.h"
#include "pdf-test-files.h"

#include "scene/model/sceneitem-line.h"

#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

// Where things are in the window, as the committed pictures show them.
const QPoint kMyFilesFilter(40, 75);

// Where the first stroke of the page file passes through its middle point, as a share of the
// page's width and height (page coordinates run from -702 to 702 across and 0 to 1872 down);
// null without a stroke.
std::optional<QPointF> strokeMiddleOnPage(const QString &pagePath)
{
    Scene scene {scene::makeSceneHelpers};
    if (!PageIO::readSceneFile(pagePath, scene, 0).success)
        return std::nullopt;
    for (const auto &node : scene.tree().sortedNodes()) {
        for (const SceneItemPtr &item : node->items(SceneItem::Line)) {
            const auto line = std::dynamic_pointer_cast<SceneLineItem>(item);
            if (!line || line->line.points.isEmpty())
                continue;
            const LinePoint &middle = line->line.points.at(line->line.points.size() / 2);
            return QPointF((middle.x + 702.0) / 1404.0, middle.y / 1872.0);
        }
    }
    return std::nullopt;
}

// Dark pixels within a few pixels of the point at this share of the picture's size.
bool inkAtShare(const QImage &image, QPointF share, int reach = 6)
{
    const QPoint at(qRound(share.x() * image.width()), qRound(share.y() * image.height()));
    for (int y = at.y() - reach; y <= at.y() + reach; ++y) {
        for (int x = at.x() - reach; x <= at.x() + reach; ++x) {
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

// The output of a program of the system's that reads the exported files.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    qztest::tieToTest(process);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What the export added to the folder: a file, or a folder with the files in it.
struct Exported
{
    QString path;
    QStringList files;
};

// Just after the document was closed the first cell's picture shows the stroke that the
// steps drew, and it keeps it once the document's last work is done.
void expectTheFirstThumbnailShowsTheStroke(RoadSession &road, const QString &id)
{
    const auto inked = [&] { return inkInThumbnail(grabWindow(road.window)) > 20; };
    EXPECT_TRUE(windowtest::waitFor(inked, 10000));
    // The last work: the page stored, and the thumbnail made from it shown.
    EXPECT_TRUE(
        windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 1; }, 20000));
    const QImage last = waitForSteady(road.window, 2000);
    ASSERT_FALSE(last.isNull());
    EXPECT_GT(inkInThumbnail(last), 20);
}

class RoadLibrary : public RoadHome
{ };

// Made, named and written in, quit from the keyboard and started again: the account, the
// notebook's name and its stroke are all still there.
TEST_F(RoadLibrary, ANotebookWrittenInIsThereAfterTheProgramIsStartedAgain)
{
    const QString name = QStringLiteral("Road notes");
    QString id;
    {
        RoadSession first(x, home.path());
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.pair());
        id = first.createNotebook(name);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(first.open(kFirstCell, name));
        ASSERT_TRUE(first.drawStroke()) << first.output();
        ASSERT_TRUE(first.closeDocument()) << first.output();
        expectTheFirstThumbnailShowsTheStroke(first, id);
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return documentStrokesOnDisk(first.root(), id) == 1; }, 20000))
            << "strokes on disk: " << documentStrokesOnDisk(first.root(), id) << "\n"
            << first.output();
        EXPECT_EQ(first.quit(), 0) << first.output();
    }

    RoadSession second(x, home.path());
    ASSERT_TRUE(second.start());
    // Signed in from the first frame on: the wizard never shows.
    const QImage wizard = roadReference("login-window.png");
    EXPECT_GT(differingShare(grabWindow(second.window), wizard), 0.01);
    const auto library = second.compareWhenSettled(QStringLiteral("road-notebook-restarted.png"));
    EXPECT_LT(library.share, 0.01) << library.describe();
    EXPECT_EQ(metadataOnDisk(second.root(), id).value("visibleName").toString(), name);
    ASSERT_TRUE(second.open(kFirstCell, name));
    EXPECT_TRUE(second.showsStroke());
    EXPECT_EQ(documentStrokesOnDisk(second.root(), id), 1);
    const auto end = second.compareWhenSettled(QStringLiteral("road-notebook-reopened.png"));
    EXPECT_LT(end.share, 0.01) << end.describe();
    EXPECT_EQ(second.terminate(), 0) << second.output();
}

// The top of My files: its title, the folders' row and the first row of cards below it.
const QRect kMyFilesTop(175, 90, 1095, 420);

// A folder of My files is in view, the grid at its top with its scroll bar, when it is made,
// after the program is started again and after a click on My files: the block of folder tiles
// grew above the grid's top after the grid had placed itself there, and the folders' row lay
// out of sight.
TEST_F(RoadLibrary, TheFoldersRowIsInViewWhenMadeAfterARestartAndBackInMyFiles)
{
    // More cards than the window holds: only a grid that can scroll showed the fault.
    const qztest::TempDir files;
    QStringList pdfs;
    for (int index = 0; index < 12; ++index)
        pdfs.append(
            files.writeFile(QStringLiteral("paper-%1.pdf").arg(index, 2, 10, QLatin1Char('0')),
                            pdftest::simpleDocument()));
    {
        RoadSession first(x, home.path());
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.pair());
        // Handed over by a second start, as a file manager opens files with the program.
        ProgramRun handOver(home.path(), QProcessEnvironment(), pdfs);
        EXPECT_EQ(handOver.waitForExit(30000), 0) << handOver.output().toStdString();
        ASSERT_TRUE(windowtest::waitFor(
            [&] { return QDir(first.root()).entryList({QStringLiteral("*.pdf")}).size() == 12; },
            60000))
            << first.output();
        ASSERT_FALSE(first.createFolder(QStringLiteral("Archive")).isEmpty());
        const auto made
            = bandWhenSettled(first, kMyFilesTop, QStringLiteral("road-folder-made.png"));
        EXPECT_LT(made.share, 0.01) << made.describe();
        EXPECT_EQ(first.quit(), 0) << first.output();
    }
    RoadSession second(x, home.path());
    ASSERT_TRUE(second.start());
    const auto restarted
        = bandWhenSettled(second, kMyFilesTop, QStringLiteral("road-folder-restarted.png"));
    EXPECT_LT(restarted.share, 0.01) << restarted.describe();

    const QImage myFiles = waitForSteady(second.window);
    x.click(second.onScreen(kTrashFilter));
    ASSERT_FALSE(waitForChange(second.window, myFiles).isNull()) << "the trash is not shown";
    x.click(second.onScreen(kMyFilesFilter));
    const auto back
        = bandWhenSettled(second, kMyFilesTop, QStringLiteral("road-folder-restarted.png"));
    EXPECT_LT(back.share, 0.01) << back.describe();
    EXPECT_EQ(second.terminate(), 0) << second.output();
}

// A result of the library's search opens with a double click and with Return after a click,
// as a card of My files does: the search once closed and selected whichever card of My files
// lay under the pointer instead.
TEST_F(RoadLibrary, ASearchResultOpensWithADoubleClickAndWithReturn)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ASSERT_FALSE(road.createNotebook(QStringLiteral("Harbour log")).isEmpty());
    ASSERT_FALSE(road.createNotebook(QStringLiteral("Tide notes")).isEmpty());
    const struct
    {
        const char *term;
        const char *name;
        bool doubleClick;
    } rows[] = {
        {"harbour", "Harbour log", true},
        {"tide", "Tide notes", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.term);
        const QImage library = grabWindow(road.window);
        x.focus(road.window.id);
        x.pressChord({XK_Control_L}, XK_f);
        ASSERT_FALSE(waitForChange(road.window, library).isNull()) << "no search\n"
                                                                   << road.output();
        x.type(QString::fromLatin1(row.term));
        const auto found = road.compareWhenSettled(
            QStringLiteral("road-library-search-%1.png").arg(QString::fromLatin1(row.term)));
        EXPECT_LT(found.share, 0.01) << found.describe();
        if (row.doubleClick) {
            x.doubleClick(road.onScreen(kFirstSearchResult));
        } else {
            x.click(road.onScreen(kFirstSearchResult));
            x.pressReturn();
        }
        ASSERT_TRUE(waitForTitle(x, road.window.id,
                                 QStringLiteral("Corvantine - ") + QString::fromLatin1(row.name),
                                 30000))
            << "the title is \"" << x.title(road.window.id).toStdString() << "\"\n"
            << road.output();
        ASSERT_TRUE(road.closeDocument()) << road.output();
    }
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A card picked with a click, and another added with Ctrl, each show as picked: a dark frame
// around the cover, where a card not picked has a light one.
TEST_F(RoadLibrary, PickedCardsAreFramed)
{
    RoadSession session(x, home.path());
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(session.pair());
    ASSERT_FALSE(session.createNotebook(QStringLiteral("Older")).isEmpty());
    ASSERT_FALSE(session.createNotebook(QStringLiteral("Newer")).isEmpty());
    // Along the left edge of the first and the second cover.
    const QRect firstFrame(200, 200, 4, 200);
    const QRect secondFrame(412, 200, 4, 200);
    const QPoint secondCell = kFirstCell + QPoint(212, 0);
    const auto framed = [&](const QImage &shown, const QRect &edge) {
        return pixelsDarkerThan(shown, edge, 80) > edge.width() * edge.height() / 2;
    };
    const QImage none = waitForSteady(session.window, 1000);
    ASSERT_FALSE(none.isNull());
    EXPECT_FALSE(framed(none, firstFrame));
    EXPECT_FALSE(framed(none, secondFrame));

    x.click(session.onScreen(kFirstCell));
    const QImage one = waitForChange(session.window, none, 0.0005, 10000);
    ASSERT_FALSE(one.isNull()) << "nothing changed on the click";
    const QImage picked = waitForSteady(session.window, 500);
    picked.save(QDir(QCoreApplication::applicationDirPath())
                    .filePath(QStringLiteral("corvantine-road-card-picked.png")));
    EXPECT_TRUE(framed(picked, firstFrame)) << "the picked card shows no mark";
    EXPECT_FALSE(framed(picked, secondFrame));

    x.clickWith({XK_Control_L}, session.onScreen(secondCell));
    ASSERT_FALSE(waitForChange(session.window, picked, 0.0005, 10000).isNull());
    const QImage both = waitForSteady(session.window, 500);
    EXPECT_TRUE(framed(both, firstFrame));
    EXPECT_TRUE(framed(both, secondFrame)) << "the card added with Ctrl shows no mark";
    EXPECT_EQ(session.quit(), 0) << session.output();
}

// Opening a notebook is what "Last opened" sorts by: its time is stored when it opens.
TEST_F(RoadLibrary, ANotebookOpenedStoresWhenItWasOpened)
{
    RoadSession session(x, home.path());
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(session.pair());
    const QString name = QStringLiteral("Opened notes");
    const QString id = session.createNotebook(name);
    ASSERT_FALSE(id.isEmpty());
    const auto lastOpened = [&] {
        return metadataOnDisk(session.root(), id).value("lastOpened").toString().toLongLong();
    };
    const qint64 beforeOpening = QDateTime::currentMSecsSinceEpoch();
    ASSERT_GT(beforeOpening, lastOpened());
    ASSERT_TRUE(session.open(kFirstCell, name));
    ASSERT_TRUE(session.closeDocument()) << session.output();
    EXPECT_TRUE(windowtest::waitFor([&] { return lastOpened() >= beforeOpening; }, 20000))
        << "last opened " << lastOpened() << ", opened after " << beforeOpening;
    EXPECT_EQ(session.quit(), 0) << session.output();
}

// Tagged with a new tag, cut and pasted into a folder, trashed, restored (into "My files",
// where restored entries go), trashed again and deleted for good after the confirmation;
// then the folder trashed and the trash emptied.
TEST_F(RoadLibrary, ANotebookIsTaggedMovedTrashedRestoredAndDeletedForGood)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString id = road.createNotebook(QStringLiteral("Trip"));
    ASSERT_FALSE(id.isEmpty());
    const QString folder = road.createFolder(QStringLiteral("Archive"));
    ASSERT_FALSE(folder.isEmpty());
    const QString root = road.root();
    const auto parentBecomes = [&](const QString &entry, const QString &parent) {
        const bool became
            = windowtest::waitFor([&] { return parentOnDisk(root, entry) == parent; }, 10000);
        if (!became)
            ADD_FAILURE() << "parent on disk: " << parentOnDisk(root, entry).toStdString()
                          << ", expected " << parent.toStdString() << "\n"
                          << road.output();
        // The grid takes the change.
        EXPECT_FALSE(waitForSteady(road.window, 1000).isNull());
        return became;
    };
    const auto select = [&](QPoint cell) { clickAndSettle(x, road.window, cell); };
    const auto show = [&](QPoint filter) {
        EXPECT_FALSE(clickAndSettle(x, road.window, filter, 0.01).isNull()) << "not shown";
    };
    // "Delete" in the trash's bar, or "Empty trash" without a selection, then "Delete" of
    // the confirmation; true once the entry's files are gone, all but the tombstone that
    // tells sync of the removal.
    const auto deleteForGood = [&](QPoint barButton, const QString &entry) {
        EXPECT_FALSE(clickAndSettle(x, road.window, barButton).isNull()) << "no confirmation";
        x.click(road.onScreen(kConfirmDeleteButton));
        const auto left = [&] {
            QStringList files = QDir(root).entryList({entry + QLatin1Char('*')},
                                                     QDir::AllEntries | QDir::NoDotAndDotDot);
            files.removeAll(entry + QStringLiteral(".tombstone"));
            return files;
        };
        const bool gone = windowtest::waitFor([&] { return left().isEmpty(); }, 10000);
        if (!gone)
            ADD_FAILURE() << "still on disk: " << left().join(u' ').toStdString() << "\n"
                          << road.output();
        return gone;
    };

    select(kFirstCellBelowFolders);
    ASSERT_TRUE(road.tagSelected(id, QStringLiteral("travel")));
    EXPECT_EQ(tagsOnDisk(root, id), QStringList {"travel"});
    ASSERT_FALSE(waitForSteady(road.window, 1000).isNull());

    // The tags given, the selection is gone: the notebook is selected again to be cut. The
    // program takes the cut before the double click.
    select(kFirstCellBelowFolders);
    x.pressChord({XK_Control_L}, XK_x);
    const QImage cut = waitForSteady(road.window);
    x.doubleClick(road.onScreen(kFolderTile));
    ASSERT_FALSE(waitForChange(road.window, cut).isNull()) << "the folder did not open";
    x.pressChord({XK_Control_L}, XK_v);
    ASSERT_TRUE(parentBecomes(id, folder));

    select(kFirstCell);
    x.pressKey(XK_Delete);
    ASSERT_TRUE(parentBecomes(id, QStringLiteral("trash")));
    show(kTrashFilter);
    select(kFirstTrashCell);
    x.click(road.onScreen(kSecondBarButton));
    ASSERT_TRUE(parentBecomes(id, QStringLiteral("")));
    // The tag came back with it.
    EXPECT_EQ(tagsOnDisk(root, id), QStringList {"travel"});

    show(kMyFilesFilter);
    select(kFirstCellBelowFolders);
    x.pressKey(XK_Delete);
    ASSERT_TRUE(parentBecomes(id, QStringLiteral("trash")));
    show(kTrashFilter);
    select(kFirstTrashCell);
    EXPECT_TRUE(deleteForGood(kThirdBarButton, id));
    EXPECT_TRUE(entryOnDisk(root, folder));

    show(kMyFilesFilter);
    select(kFolderTile);
    x.pressKey(XK_Delete);
    ASSERT_TRUE(parentBecomes(folder, QStringLiteral("trash")));
    show(kTrashFilter);
    EXPECT_TRUE(deleteForGood(kFirstBarButton, folder));

    ASSERT_TRUE(road.waitUntilNotificationGone());
    const auto end = road.compareWhenSettled(QStringLiteral("road-library-trash-emptied.png"));
    EXPECT_LT(end.share, 0.01) << end.describe();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A notebook with a stroke, exported from the export dialog in each format it offers into the
// documents folder of the new home, which the first export makes: each file read back by
// the system's readers or the project's own, the stroke found where the page has it.
TEST_F(RoadLibrary, ANotebookWithAStrokeIsExportedInEveryFormatOfTheDialog)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Road sketch");
    const QString id = road.createNotebook(name);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(road.open(kFirstCell, name));
    ASSERT_TRUE(road.drawStroke());
    ASSERT_TRUE(road.closeDocument());
    expectTheFirstThumbnailShowsTheStroke(road, id);
    ASSERT_TRUE(
        windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 1; }, 20000));
    const QString pagePath = pageFiles(road.root(), id).value(0);
    const std::optional<QPointF> stroke = strokeMiddleOnPage(pagePath);
    ASSERT_TRUE(stroke);
    const QDir documents(home.filePath(QStringLiteral("Documents")));
    ASSERT_FALSE(documents.exists());

    // Exports in the format of the dialog's row; what it added to the documents folder once
    // the export reported.
    const auto exportAs = [&](int format) -> std::optional<Exported> {
        const QStringList before = documents.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The program takes the click (which selects) before the shortcut.
        const QImage library = grabWindow(road.window);
        x.click(road.onScreen(kFirstCell));
        x.pressChord({XK_Control_L}, XK_e);
        // The modal dialog dims the whole window; the selection alone changes less of it.
        const QImage asking = waitForChange(road.window, library, 0.2, 30000);
        if (asking.isNull()) {
            ADD_FAILURE() << "no export dialog\n" << road.output();
            return std::nullopt;
        }
        x.click(road.onScreen(exportFormatButton(format)));
        // The first row is chosen already: no change to wait for there.
        if (format != 0 && waitForChange(road.window, asking, 0.0001, 10000).isNull()) {
            ADD_FAILURE() << "format " << format << " not chosen\n" << road.output();
            return std::nullopt;
        }
        x.click(road.onScreen(kExportButton));
        // The export reports at the window's foot.
        if (!windowtest::waitFor(
                [&] { return qGray(grabWindow(road.window).pixel(kRoadNotificationBar)) < 128; },
                20000)) {
            ADD_FAILURE() << "no report of the export\n" << road.output();
            return std::nullopt;
        }
        // The export ended the selection, as the other actions on a selection do: the bar
        // over the grid is the library's again.
        const QRect bar(175, 40, 1095, 50);
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                return differingShare(grabWindow(road.window).copy(bar), library.copy(bar)) < 0.001;
            },
            10000))
            << "the selection stayed after the export";
        QStringList added = documents.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        added.removeIf([&](const QString &entry) { return before.contains(entry); });
        if (added.size() != 1)
            return Exported {};
        Exported exported {documents.filePath(added.first()), {}};
        const QDir folder(exported.path);
        if (folder.exists()) {
            for (const QString &file : folder.entryList(QDir::Files))
                exported.files.append(folder.filePath(file));
        }
        return exported;
    };

    // A picture of the page: ink where the stroke is, and the far corner white.
    const auto expectTheStrokeOnly = [&](const QImage &page) {
        ASSERT_FALSE(page.isNull());
        EXPECT_TRUE(inkAtShare(page, *stroke));
        EXPECT_FALSE(inkAtShare(page, {0.95, 0.95}));
    };
    const struct
    {
        const char *name;
        int format;
        std::function<void(const Exported &)> check;
    } rows[] = {
        {"PDF", 0,
         [&](const Exported &pdf) {
             EXPECT_EQ(pdf.path, documents.filePath(name + QStringLiteral(".pdf")));
             EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf.path})
                             .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
             const QString png = home.filePath(QStringLiteral("page"));
             run(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                  QStringLiteral("-singlefile"), pdf.path, png});
             expectTheStrokeOnly(QImage(png + QStringLiteral(".png")));
         }},
        {"PNG", 1,
         [&](const Exported &png) {
             ASSERT_EQ(png.files.size(), 1) << png.path.toStdString();
             EXPECT_TRUE(png.files.first().endsWith(QStringLiteral(".png")));
             expectTheStrokeOnly(QImage(png.files.first()));
         }},
        {"SVG", 2,
         [&](const Exported &svg) {
             ASSERT_EQ(svg.files.size(), 1) << svg.path.toStdString();
             QFile file(svg.files.first());
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QByteArray text = file.readAll();
             EXPECT_TRUE(text.contains("<svg"));
             EXPECT_TRUE(text.contains("<path"));
         }},
        {"document bundle", 4,
         [&](const Exported &bundle) {
             EXPECT_EQ(bundle.path, documents.filePath(name + QStringLiteral(".qzdoc")));
             archive::ZipArchive zip(bundle.path);
             ASSERT_TRUE(zip.open(QIODevice::ReadOnly)) << zip.errorString().toStdString();
             const archive::Directory *top = zip.directory();
             for (const QString &member :
                  {id + QStringLiteral(".metadata"), id + QStringLiteral(".content")})
                 EXPECT_TRUE(top->file(member)) << member.toStdString();
             const QString page = id + QLatin1Char('/') + QFileInfo(pagePath).fileName();
             const archive::FileEntry *pageFile = top->file(page);
             ASSERT_TRUE(pageFile) << page.toStdString();
             QFile stored(pagePath);
             ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
             const auto packed = pageFile->data(1 << 20);
             ASSERT_TRUE(packed) << packed.unwrap_error_as().toStdString();
             EXPECT_EQ(packed.unwrap_as(), stored.readAll());
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Exported> exported = exportAs(row.format);
        ASSERT_TRUE(exported);
        ASSERT_FALSE(exported->path.isEmpty())
            << "not one new entry in " << documents.path().toStdString();
        row.check(*exported);
        ASSERT_TRUE(road.waitUntilNotificationGone());
    }
    // The exports leave the cell's picture as it was.
    EXPECT_GT(inkInThumbnail(grabWindow(road.window)), 20);
    const auto end = road.compareWhenSettled(QStringLiteral("road-export-library.png"));
    EXPECT_LT(end.share, 0.01) << end.describe();

    // HTML holds the typed text only, and this notebook has none: nothing to export, which
    // the export reports as a failure rather than as finished, and leaves no folder behind.
    const std::optional<Exported> html = exportAs(3);
    ASSERT_TRUE(html);
    for (const QString &file : html->files)
        EXPECT_FALSE(file.endsWith(QStringLiteral(".html"))) << file.toStdString();
    EXPECT_TRUE(html->path.isEmpty()) << "the HTML export of a notebook without text left "
                                      << html->path.toStdString() << " behind";
    // The spot that exportAs watches may darken a frame before the report shows (the
    // dialog's dimming goes with it): the band is compared once it looks like the report, or
    // after the bound.
    const QImage noText = roadReference("road-export-html-no-text.png");
    (void)windowtest::waitFor(
        [&] {
            return differingShare(grabWindow(road.window).copy(kRoadNotificationBand), noText)
                < 0.01;
        },
        10000);
    const auto report = compareWithReference(grabWindow(road.window).copy(kRoadNotificationBand),
                                             QStringLiteral("road-export-html-no-text.png"));
    EXPECT_LT(report.share, 0.01) << report.describe();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
