#pragma once

// The program with a small library of notebooks, paired with the local cloud by a one-time
// code typed into its login wizard, as a person starts it; and the helpers that read what the
// program left on disk.

#include "window-account.h"
#include "window-program.h"

#include "secret-service.h"

#include "worker/page/pageio.h"

#include "filesystem/file-system.h"

#include "entryfile/pagemap.h"

#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sys/stat.h>

// Last: it brings Xlib's macros.
#include "window-x11.h"

namespace windowtest {

// A document of the library as the program finds it on disk at its first start.
struct StoredDocument
{
    QString name;
    // Newest first in the grid.
    qint64 lastModified = 0;
    int formatVersion = 1;
    bool lockedByPassword = false;
    int pageCount = 1;
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The first page; the others get ids of their own.
    QString pageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

inline QString libraryRoot(const QString &home)
{
    return home + QStringLiteral("/xdg_data_home/corvantine/desktop");
}

// What of the program's data and cache folders of the home, the folders included, other
// users may read, write or enter: each with its modes in octal.
inline QStringList openToOtherUsers(const QString &home)
{
    QStringList open;
    const auto check = [&open](const QString &path) {
        struct stat status
        { };
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISLNK(status.st_mode)
            && (status.st_mode & 077) != 0)
            open.append(QStringLiteral("%1 %2").arg(path).arg(status.st_mode & 07777, 0, 8));
    };
    for (const char *folder : {"/xdg_data_home/corvantine", "/xdg_cache_home/corvantine"}) {
        const QString root = home + QString::fromLatin1(folder);
        if (!QFileInfo::exists(root))
            continue;
        check(root);
        QDirIterator entries(root,
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            check(entries.next());
    }
    return open;
}

inline void writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QJsonDocument(object).toJson());
}

// `parent` is the folder it lies in: empty for "My files", "trash" for the trash.
inline void storeDocument(const QString &root, const StoredDocument &document,
                          const QString &parent = QString())
{
    QDir().mkpath(root + QLatin1Char('/') + document.id);
    writeJson(root + QLatin1Char('/') + document.id + QStringLiteral(".metadata"),
              {{"type", "DocumentType"},
               {"visibleName", document.name},
               {"parent", parent},
               {"lastModified", QString::number(document.lastModified)}});
    QJsonArray pages {document.pageId};
    while (pages.size() < document.pageCount)
        pages.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QJsonObject content {{"fileType", "notebook"},
                         {"formatVersion", document.formatVersion},
                         {"pages", pages},
                         {"pageCount", document.pageCount}};
    if (document.lockedByPassword)
        content.insert("lockedByPassword", true);
    writeJson(root + QLatin1Char('/') + document.id + QStringLiteral(".content"), content);
}

inline void storeFolder(const QString &root, const QString &id, const QString &name)
{
    writeJson(root + QLatin1Char('/') + id + QStringLiteral(".metadata"),
              {{"type", "CollectionType"},
               {"visibleName", name},
               {"parent", QString()},
               {"lastModified", QStringLiteral("1700000000000")}});
    writeJson(root + QLatin1Char('/') + id + QStringLiteral(".content"), QJsonObject {});
}

// The metadata of an entry as it is on disk; empty without the file.
inline QJsonObject metadataOnDisk(const QString &root, const QString &id)
{
    QFile file(root + QLatin1Char('/') + id + QStringLiteral(".metadata"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The "parent" of an entry's metadata file as it is on disk; a null text without the file.
inline QString parentOnDisk(const QString &root, const QString &id)
{
    if (!QFile::exists(root + QLatin1Char('/') + id + QStringLiteral(".metadata")))
        return {};
    return metadataOnDisk(root, id).value("parent").toString(QStringLiteral(""));
}

// The names of the tags in an entry's content file as it is on disk.
inline QStringList tagsOnDisk(const QString &root, const QString &id)
{
    QFile file(root + QLatin1Char('/') + id + QStringLiteral(".content"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QJsonValue tag :
         QJsonDocument::fromJson(file.readAll()).object().value("tags").toArray())
        names.append(tag.toObject().value("name").toString());
    return names;
}

// Any file of the entry: its metadata, its content or its folder.
inline bool entryOnDisk(const QString &root, const QString &id)
{
    return QFile::exists(root + QLatin1Char('/') + id + QStringLiteral(".metadata"))
        || QFile::exists(root + QLatin1Char('/') + id + QStringLiteral(".content"))
        || QDir(root + QLatin1Char('/') + id).exists();
}

// The id of the entry with this visible name that is not marked deleted; empty without one.
inline QString storedEntryId(const QString &root, const QString &visibleName)
{
    const QDir folder(root);
    for (const QString &name : folder.entryList({QStringLiteral("*.metadata")}, QDir::Files)) {
        const QString id = name.chopped(int(sizeof(".metadata") - 1));
        const QJsonObject metadata = metadataOnDisk(root, id);
        if (metadata.value("visibleName").toString() == visibleName
            && !metadata.value("deleted").toBool())
            return id;
    }
    return {};
}

// Strokes in the page file, or -1 while there is no readable file.
inline int strokesOnDisk(const QString &path)
{
    if (!QFile::exists(path))
        return -1;
    Scene scene {scene::makeSceneHelpers};
    if (!PageIO::readSceneFile(path, scene, 0).success)
        return -1;
    int strokes = 0;
    for (const auto &node : scene.tree().sortedNodes())
        strokes += static_cast<int>(node->items(SceneItem::Line).size());
    return strokes;
}

// The typed text of the page file, paragraphs ending in line feeds; empty while there is no
// readable file or no text.
inline QString textOnDisk(const QString &path)
{
    Scene scene {scene::makeSceneHelpers};
    if (!QFile::exists(path) || !PageIO::readSceneFile(path, scene, 0).success || !scene.rootText())
        return {};
    return scene.rootText()->textAt(0, scene.rootText()->length());
}

// The page ids of the document's content file, in page order.
inline QStringList pagesOnDisk(const QString &root, const QString &documentId)
{
    QFile file(root + QLatin1Char('/') + documentId + QStringLiteral(".content"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject content = QJsonDocument::fromJson(file.readAll()).object();
    if (content.contains(QStringLiteral("cPages"))) {
        PageMap map;
        map.loadJson(content.value(QStringLiteral("cPages")).toObject());
        return map.pageIds();
    }
    QStringList ids;
    for (const QJsonValue &page : content.value(QStringLiteral("pages")).toArray())
        ids.append(page.toString());
    return ids;
}

// Dark pixels within a few pixels of a point.
inline bool inkNear(const QImage &image, QPoint at)
{
    for (int y = at.y() - 4; y <= at.y() + 4; ++y) {
        for (int x = at.x() - 4; x <= at.x() + 4; ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

// The columns of a straight stroke from `from` to `to` (window coordinates, 2 pixels wide
// or more) whose pixel nearest the centre line is not ink.
inline QList<int> unevenInk(const QImage &image, QPoint from, QPoint to)
{
    QList<int> columns;
    for (int x = from.x() + 6; x < to.x() - 6; ++x) {
        const double centre
            = from.y() + (x + 0.5 - from.x()) / (to.x() - from.x()) * (to.y() - from.y());
        if (qGray(image.pixel(x, static_cast<int>(std::floor(centre)))) >= 128)
            columns.append(x);
    }
    return columns;
}

// Clicks at a point of the window and waits until the window has changed in more than the
// `least` share of its pixels and settled (a menu or a dialog that opens, a selection); null
// when it did not. The window has settled before: the change is the click's.
// The bound is a loaded machine's: a dialog that opens in a moment took over 10 s beside two
// test runs; the wait ends as soon as the window has changed and settled.
inline QImage clickAndSettle(windowtest::XInput &x, const windowtest::ShownWindow &window,
                             QPoint inWindow, double least = 0.0005, int timeoutMs = 30000)
{
    const QImage before = windowtest::grabWindow(window);
    x.click(window.position + inWindow);
    return waitForChange(window, before, least, timeoutMs);
}

// Until the window's title is `title`: a document opens in a moment on an idle machine and
// in many seconds on one busy with other builds.
inline bool waitForTitle(windowtest::XInput &x, unsigned long window, const QString &title,
                         int timeoutMs = 60000)
{
    return windowtest::waitFor([&] { return x.title(window) == title; }, timeoutMs);
}

// Until the grid shows a card in the cell: the card with its frame and its name under it (a
// new notebook's page is blank). An entry whose metadata is on disk reaches the grid a moment
// later, and a double click on the empty cell before it would open nothing.
inline bool waitForCard(const ShownWindow &window, QPoint cell)
{
    const QRect around(cell - QPoint(70, 70), QSize(215, 330));
    const QImage empty = QImage(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/main-window.png"))
                             .convertToFormat(QImage::Format_RGB32)
                             .copy(around);
    return windowtest::waitFor(
        [&] { return differingShare(grabWindow(window).copy(around), empty) > 0.005; }, 60000);
}

// Where things are in the window (window coordinates), as the committed pictures show them.
inline const QPoint kFirstCell(260, 230);
inline const QPoint kSecondCell(470, 230);
inline const QPoint kThirdCell(680, 230);
inline const QPoint kCloseDocumentButton(40, 62);
inline const QPoint kPreviousPageButton(970, 62);
inline const QPoint kNextPageButton(1211, 62);
inline const QPoint kPagesButton(755, 62);
inline const QPoint kAddPageButton(863, 62);
inline const QPoint kAddPageCell(136, 631);
// The library's import button, and the import dialog's places: its first file row (after the
// folders of its home folder), the path field, the next rows and its import button.
inline const QPoint kImportButton(565, 63);
inline const QPoint kImportFileRow(443, 457);
inline const QPoint kImportPathField(690, 249);
inline const QPoint kImportSecondRow(443, 337);
inline const QPoint kImportThirdRow(443, 377);
inline const QPoint kImportDialogImportButton(818, 705);
inline const QRect kImportListRows(267, 280, 736, 400);
inline const QPoint kTrashFilter(30, 315);
// The buttons of the bar over the grid, from the left: "Empty trash" in the trash, "Cancel",
// "Tag" (or "Restore" in the trash) and the third ("Delete" in the trash) with a selection.
inline const QPoint kFirstBarButton(240, 63);
inline const QPoint kSecondBarButton(349, 63);
inline const QPoint kThirdBarButton(457, 63);
// "Rename" in the bar with one card selected, where the import button is without one.
inline const QPoint kRenameBarButton(565, 63);
// The tag popup's "Done", below a new tag.
inline const QPoint kTagPopupDone(357, 207);
// "Delete" of the confirmation to delete for good.
inline const QPoint kConfirmDeleteButton(591, 499);
// The export dialog's "Export" button, and its formats from the top: PDF, PNG, SVG, HTML and
// the document bundle.
inline const QPoint kExportButton(530, 653);
inline QPoint exportFormatButton(int row)
{
    return {444, 325 + 48 * row};
}
// The first cell of the library search's results, below its field and title.
inline const QPoint kFirstSearchResult(292, 245);
// With no folder row, as in the trash.
inline const QPoint kFirstTrashCell(297, 308);
// Below a row of one folder.
inline const QPoint kFolderTile(296, 197);
inline const QPoint kFirstCellBelowFolders(297, 400);

// Clicks a button that opens a modal dialog: the window once the dialog shows, null when it
// does not. The dialog dims the whole window, so a smaller change (the sync line after a
// pairing, a thumbnail drawn) is not taken for it: keys sent on such a change would reach the
// library, or a list of the dialog, instead of the field they are meant for.
inline QImage openModalDialog(windowtest::XInput &x, const windowtest::ShownWindow &window,
                              QPoint button)
{
    return clickAndSettle(x, window, button, 0.2, 30000);
}

inline QImage openImportDialog(windowtest::XInput &x, const windowtest::ShownWindow &window)
{
    return openModalDialog(x, window, kImportButton);
}

// The program with a library of three documents, paired with a local cloud by a typed code.
class LibraryWindow : public ::testing::Test
{
protected:
    StoredDocument notes {QStringLiteral("Notes"), 1700000300000, 1, false, 2};
    StoredDocument future {QStringLiteral("Future"), 1700000200000, 99};
    StoredDocument locked {QStringLiteral("Locked"), 1700000100000, 1, true};
    // Files handed to the program on its command line, which it imports.
    QStringList arguments;
    // Set in the program's environment besides the home's own.
    QProcessEnvironment environment;

    // The library is shown once this returns true.
    bool signIn(const localcloud::testing::ServerOptions &options = {})
    {
        if (!secrets.error().isEmpty()) {
            ADD_FAILURE() << secrets.error().toStdString();
            return false;
        }
        if (!cloud.start(options)) {
            ADD_FAILURE() << cloud.errorString().toStdString();
            return false;
        }
        windowtest::pointAtCloud(home.path(), cloud);
        const QString root = libraryRoot(home.path());
        for (const StoredDocument *document : {&notes, &future, &locked})
            storeDocument(root, *document);
        if (!x.isReady()) {
            ADD_FAILURE() << "no X test extension";
            return false;
        }
        QProcessEnvironment extra = environment;
        if (qEnvironmentVariableIsSet("QZ_PROGRAM_LOG_RULES"))
            extra.insert(QStringLiteral("QT_LOGGING_RULES"),
                         qEnvironmentVariable("QZ_PROGRAM_LOG_RULES"));
        program = std::make_unique<ProgramRun>(home.path(), extra, arguments);
        const auto shown = program->waitForWindow();
        if (!shown) {
            ADD_FAILURE() << program->output().toStdString();
            return false;
        }
        window = *shown;
        // The wizard's field has the keyboard once its first frame is up.
        const QImage wizard = windowtest::waitForSteady(window);
        const QString code = cloud.newCode();
        x.focus(window.id);
        x.type(code);
        x.pressReturn();
        library = waitForChange(window, wizard);
        if (library.isNull()) {
            ADD_FAILURE() << "the library did not show\n" << program->output().toStdString();
            return false;
        }
        // The thumbnails come in the background, one after another.
        library = windowtest::waitForSteady(window, 1500);
        if (library.isNull()) {
            ADD_FAILURE() << "the library does not settle\n" << program->output().toStdString();
            return false;
        }
        return true;
    }

    QPoint onScreen(QPoint inWindow) const { return window.position + inWindow; }
    QString pagePath(const StoredDocument &document) const
    {
        return libraryRoot(home.path()) + QLatin1Char('/') + document.id + QLatin1Char('/')
            + document.pageId + QStringLiteral(".qz");
    }

    // Replaces what the import dialog's path field holds with the path and takes it with
    // Return; the window once it shows what came of it: the dialog gone with the file, or the
    // rows of another folder, which the dialog reads in the background (and which change
    // little of the window) - or only the field, for the folder it shows already. The
    // program takes the events in the order they were made: the field has the keyboard
    // before the keys come.
    QImage typeIntoPathField(const QString &path, bool folderShown = false)
    {
        const QImage before = windowtest::grabWindow(window);
        x.click(onScreen(kImportPathField));
        x.pressChord({XK_Control_L}, XK_a);
        x.type(path);
        x.pressReturn();
        if (folderShown)
            return waitForChange(window, before, 0, 10000);
        const bool taken = windowtest::waitFor(
            [&] {
                const QImage now = windowtest::grabWindow(window);
                return windowtest::differingShare(now, before) > 0.01
                    || windowtest::differingShare(now.copy(kImportListRows),
                                                  before.copy(kImportListRows))
                    > 0.01;
            },
            10000);
        return taken ? windowtest::waitForSteady(window) : QImage();
    }

    QImage clickAndSettle(QPoint at, double least = 0.0005, int timeoutMs = 30000)
    {
        return windowtest::clickAndSettle(x, window, at, least, timeoutMs);
    }

    // Opens the document of a cell of the grid and waits until its page is on screen.
    QImage openByDoubleClick(QPoint cell)
    {
        x.doubleClick(onScreen(cell));
        return waitForChange(window, library);
    }

    // Opens the document of a cell, named in the title once open, and waits until its page
    // has settled: the page takes input once its tiles are drawn.
    QImage openForInput(QPoint cell, const QString &name)
    {
        if (openByDoubleClick(cell).isNull()
            || !waitForTitle(x, window.id, QStringLiteral("Corvantine - ") + name)) {
            ADD_FAILURE() << "did not open " << name.toStdString() << "\n"
                          << program->output().toStdString();
            return {};
        }
        return windowtest::waitForSteady(window, 1000);
    }

    FreshKeyring freshKeyring;
    // The page reader reads through it.
    FileSystem fileSystem;
    settingstest::PrivateSecretService secrets;
    localcloud::testing::Server cloud;
    qztest::TempDir home;
    windowtest::XInput x;
    std::unique_ptr<ProgramRun> program;
    windowtest::ShownWindow window;
    QImage library;
};

} // namespace windowtest
