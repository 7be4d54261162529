#pragma once

// The steps a person takes on the program that tools/run started: the printed code typed
// into the wizard, a notebook made and named with the library's own button, a stroke drawn
// on its page, the document closed and the program quit from the keyboard. What the program
// did is read from the library folder of the home it was given.

#include "road-page-steps.h"
#include "road-program.h"

#include "testsupport/helper-process.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Last: they bring Xlib's macros.
#include "window-library.h"
#include "window-x11.h"

namespace windowtest {

inline QImage roadReference(const char *name)
{
    return QImage(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + QLatin1String(name))
        .convertToFormat(QImage::Format_RGB32);
}

// Types the code into the wizard's field, which has the focus when the wizard shows.
inline void typeCode(XInput &keyboard, const ShownWindow &window, const QString &code)
{
    keyboard.focus(window.id);
    keyboard.type(code);
    keyboard.pressReturn();
}

// Where things are in the window (window coordinates), as the committed pictures show them.
inline const QPoint kRoadNotebookButton(241, 63);
inline const QPoint kRoadFolderButton(349, 63);
// On a page just opened, well inside it.
inline const QPoint kRoadStrokeFrom(300, 300);
inline const QPoint kRoadStrokeTo(700, 340);
inline const QPoint kRoadOnStroke(500, 320);
// Inside the message bar at the window's foot, beside its text.
inline const QPoint kRoadNotificationBar(300, 850);
// The message bar at the window's foot, right of the sidebar.
inline const QRect kRoadNotificationBand(175, 827, 1095, 48);
// The picture of the first cell of "My files", inside its frame.
inline const QRect kFirstThumbnail(203, 174, 188, 268);

// Pixels of a card's picture dark enough to be a stroke; a blank page's picture has none. A
// stroke is too thin a share of the window for a comparison of whole pictures.
inline int inkInThumbnail(const QImage &window, const QRect &picture = kFirstThumbnail)
{
    int ink = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y) {
        for (int x = picture.left(); x <= picture.right(); ++x)
            ink += qGray(window.pixel(x, y)) < 160 ? 1 : 0;
    }
    return ink;
}

// Pixels of the area darker than the grey level `below` (0 black, 255 white).
inline int pixelsDarkerThan(const QImage &shown, const QRect &area, int below)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(shown.pixel(x, y)) < below ? 1 : 0;
    }
    return dark;
}

// One start of the program through tools/run on a home that may outlive it.
class RoadSession
{
public:
    RoadSession(XInput &x, const QString &home, std::optional<SharedCloud> cloud = std::nullopt)
        : m_x(x), m_home(home), m_cloud(std::move(cloud))
    { }
    ~RoadSession()
    {
        if (m_program && !m_ended)
            m_program->terminate();
    }

    // The window shown; false (with the script's output as the failure) otherwise.
    bool start()
    {
        QProcessEnvironment extra;
        if (qEnvironmentVariableIsSet("QZ_PROGRAM_LOG_RULES"))
            extra.insert(QStringLiteral("QT_LOGGING_RULES"),
                         qEnvironmentVariable("QZ_PROGRAM_LOG_RULES"));
        for (const QString &name : m_environment.keys())
            extra.insert(name, m_environment.value(name));
        m_program = std::make_unique<RoadProgram>(m_home, extra, m_cloud, m_unset);
        const auto shown = m_program->waitForWindow();
        if (!shown) {
            ADD_FAILURE() << "no window\n" << output();
            return false;
        }
        window = *shown;
        return true;
    }

    // Pairs with the code the script printed; true once the empty library shows, above the
    // bottom `leftOut` pixels of the window where that is given (where a notice stays, as
    // the one of a clock far off the cloud's).
    bool pair(int leftOut = 0)
    {
        const QString code = m_program->code();
        if (code.isEmpty()) {
            ADD_FAILURE() << "no code printed\n" << output();
            return false;
        }
        const auto above = [leftOut](const QImage &image) {
            return leftOut > 0 ? image.copy(0, 0, image.width(), image.height() - leftOut) : image;
        };
        const QImage empty = roadReference("main-window.png");
        typeCode(m_x, window, code);
        const bool shown = leftOut > 0
            ? windowtest::waitFor(
                [&] { return differingShare(above(grabWindow(window)), above(empty)) < 0.01; },
                30000)
            : differingShare(waitForLook(window, empty, 30000), empty) < 0.01;
        if (!shown) {
            ADD_FAILURE() << "the library did not show\n" << output();
            return false;
        }
        return true;
    }

    QPoint onScreen(QPoint inWindow) const { return window.position + inWindow; }
    QString root() const { return libraryRoot(m_home); }

    // The header's "Notebook" button, the name typed over the offered one; the new entry's
    // id once its metadata is on disk, empty otherwise.
    QString createNotebook(const QString &name) { return create(kRoadNotebookButton, name); }
    QString createFolder(const QString &name) { return create(kRoadFolderButton, name); }

    // A notebook made and named with the library's button, then opened; its id, empty when
    // it was not made or did not open.
    QString openNewNotebook(const QString &name)
    {
        const QString id = createNotebook(name);
        return !id.isEmpty() && open(kFirstCell, name) ? id : QString();
    }

    // Opens the entry of a cell with a double click; true once the title names it.
    bool open(QPoint cell, const QString &name)
    {
        if (!waitForCard(window, cell)) {
            ADD_FAILURE() << "no card to open " << name.toStdString() << "\n" << output();
            return false;
        }
        const QImage before = grabWindow(window);
        m_x.doubleClick(onScreen(cell));
        // A large book opens its stored layout first, on a slow build in many seconds.
        const QString wanted = QStringLiteral("Corvantine - ") + name;
        if (!waitForTitle(m_x, window.id, wanted, 30000)
            || waitForChange(window, before).isNull()) {
            ADD_FAILURE() << "did not open " << name.toStdString() << " (the title is \""
                          << m_x.title(window.id).toStdString() << "\")\n"
                          << output();
            return false;
        }
        // The page takes input once its tiles are drawn.
        if (waitForSteady(window, 1000).isNull()) {
            ADD_FAILURE() << name.toStdString() << " does not settle\n" << output();
            return false;
        }
        return true;
    }

    // Imports the book by its path and opens it once the library holds it under its title,
    // within `importMs`; true once it is open.
    bool importAndOpenBook(const QString &path, const QString &title, int importMs)
    {
        importByPath(path);
        if (!windowtest::waitFor([&] { return !roadsteps::storedEntryId(m_home, title).isEmpty(); },
                                 importMs)) {
            ADD_FAILURE() << "no " << title.toStdString() << " in the library\n" << output();
            return false;
        }
        // The cover comes with the thumbnail, in the background.
        if (waitForSteady(window, 1500).isNull() || !open(kFirstCell, title))
            return false;
        // A book is laid out after its window opens: on a loaded machine its paper, or the
        // ink on it, comes long after the window first stands still.
        const auto inked = [&] {
            const QImage shown = grabWindow(window);
            const QRect paper = roadsteps::paperOnScreen(shown);
            return !paper.isEmpty() && roadsteps::inkIn(shown, paper.adjusted(2, 2, -2, -2)) > 0;
        };
        if (!windowtest::waitFor(inked, 120000)) {
            ADD_FAILURE() << "no page of " << title.toStdString() << " is shown\n" << output();
            return false;
        }
        return true;
    }

    // The import dialog's path field takes the whole path, and Return imports it at once.
    void importByPath(const QString &path)
    {
        const QImage asking = openImportDialog(m_x, window);
        EXPECT_FALSE(asking.isNull()) << "no import dialog";
        // The program takes the click (which gives the field the keyboard) before the keys.
        m_x.click(onScreen(kImportPathField));
        m_x.pressChord({XK_Control_L}, XK_a);
        m_x.type(path);
        m_x.pressReturn();
        // Gone before the next click, which would otherwise land on the dialog as it closes.
        if (!asking.isNull()) {
            EXPECT_FALSE(waitForChange(window, asking, 0.2, 30000).isNull())
                << "the import dialog stays";
        }
    }

    // A stroke across the open page; true once it is drawn.
    bool drawStroke()
    {
        m_x.drag(onScreen(kRoadStrokeFrom), onScreen(kRoadStrokeTo));
        return showsStroke();
    }
    bool showsStroke()
    {
        return windowtest::waitFor([&] { return inkNear(grabWindow(window), kRoadOnStroke); },
                                   10000);
    }

    // Gives the selected card a new tag through the bar's tag popup; true once the tag
    // is on the entry's disk.
    bool tagSelected(const QString &id, const QString &tag)
    {
        const QImage tagging = clickAndSettle(m_x, window, kSecondBarButton);
        if (tagging.isNull()) {
            ADD_FAILURE() << "no tag popup";
            return false;
        }
        // The popup's field has the focus; Return adds the tag, "Done" gives it.
        m_x.type(tag);
        m_x.pressReturn();
        if (waitForChange(window, tagging, 0.0005, 10000).isNull()) {
            ADD_FAILURE() << "no tag added";
            return false;
        }
        m_x.click(onScreen(kTagPopupDone));
        const bool tagged
            = windowtest::waitFor([&] { return tagsOnDisk(root(), id).contains(tag); }, 10000);
        if (!tagged)
            ADD_FAILURE() << "tags on disk: " << tagsOnDisk(root(), id).join(u',').toStdString();
        return tagged;
    }

    // The document view's close button; true once the library is back.
    bool closeDocument()
    {
        const QImage page = grabWindow(window);
        m_x.click(onScreen(kCloseDocumentButton));
        const bool closed = waitForTitle(m_x, window.id, QStringLiteral("Corvantine"));
        return closed && !waitForChange(window, page).isNull();
    }

    // The window made `size` as a person drags its corner; its picture once the X server has
    // it at that size and the program has drawn it so, null otherwise.
    QImage resizeWindow(QSize size)
    {
        m_x.resize(window.id, size);
        const auto sizeNow = [&] {
            for (const XWindowInfo &shown : m_x.topLevelWindows()) {
                if (shown.id == window.id)
                    return shown.geometry.size();
            }
            return QSize();
        };
        if (!windowtest::waitFor([&] { return sizeNow() == size; }, 10000)) {
            ADD_FAILURE() << "the window stays at " << sizeNow().width() << "x"
                          << sizeNow().height();
            return {};
        }
        window.size = size;
        return waitForSteady(window, 1000);
    }

    // Ctrl+W in the library closes the window, and the program ends with it. The window
    // takes the focus first: another program's window may have had it.
    int quit()
    {
        m_x.focus(window.id);
        m_x.pressChord({XK_Control_L}, XK_w);
        m_ended = true;
        return m_program->waitForExit(30000);
    }
    int terminate()
    {
        m_ended = true;
        return m_program->terminate();
    }
    bool killProgram()
    {
        m_ended = true;
        return m_program->killProgram();
    }
    qint64 peakMemoryBytes() const { return m_program->peakMemoryBytes(); }

    // The message bar at the window's foot goes by itself after a few seconds.
    bool waitUntilNotificationGone(int timeoutMs = 10000)
    {
        return windowtest::waitFor(
            [&] { return qGray(grabWindow(window).pixel(kRoadNotificationBar)) > 128; }, timeoutMs);
    }

    // The window against the committed picture `name`, once it looks like it or after the
    // given time.
    ReferenceComparison compareWhenSettled(const QString &name, int timeoutMs = 10000)
    {
        return compareWhenShown(window, name, timeoutMs);
    }

    RoadProgram &program() { return *m_program; }
    // Variables for the program's environment, set or taken out before start.
    void setEnvironment(const QString &name, const QString &value)
    {
        m_environment.insert(name, value);
    }
    void unsetEnvironment(const QString &name) { m_unset.append(name); }
    std::string output() { return m_program->output().toStdString(); }

    ShownWindow window;

private:
    QString create(QPoint button, const QString &name)
    {
        const QImage asking = openModalDialog(m_x, window, button);
        if (asking.isNull()) {
            ADD_FAILURE() << "no naming dialog\n" << output();
            return {};
        }
        // The offered name is selected: typing replaces it.
        m_x.type(name);
        m_x.pressReturn();
        QString id;
        if (!windowtest::waitFor(
                [&] {
                    id = storedEntryId(root(), name);
                    return !id.isEmpty();
                },
                10000))
            ADD_FAILURE() << "no entry " << name.toStdString() << " on disk\n" << output();
        // The grid takes the new cell once the dialog has gone.
        else if (waitForChange(window, asking, 0.01, 10000).isNull())
            ADD_FAILURE() << "the naming dialog stays\n" << output();
        return id;
    }

    XInput &m_x;
    QString m_home;
    std::optional<SharedCloud> m_cloud;
    QProcessEnvironment m_environment;
    QStringList m_unset;
    std::unique_ptr<RoadProgram> m_program;
    bool m_ended = false;
};

// The export dialog's format rows from the top.
constexpr int kPdfFormatRow = 0;
constexpr int kPngFormatRow = 1;

// The files in a folder and its folders.
inline QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// Ctrl+E on the selected first card, the dialog's format row and its Export button: the
// file with the suffix that the export added to the documents folder, empty (with a
// failure) when none came.
inline QString exportFirstCard(XInput &x, RoadSession &road, const QString &documents, int row,
                               const QString &suffix)
{
    const QStringList before = filesUnder(documents);
    const QImage library = waitForSteady(road.window, 1000);
    x.click(road.onScreen(kFirstCell));
    x.pressChord({XK_Control_L}, XK_e);
    if (waitForChange(road.window, library, 0.2, 30000).isNull()) {
        ADD_FAILURE() << "no export dialog\n" << road.output();
        return {};
    }
    // The dialog opens with its first row chosen.
    if (row != kPdfFormatRow
        && clickAndSettle(x, road.window, exportFormatButton(row), 0.00005).isNull())
        ADD_FAILURE() << "the format row " << row << " was not chosen";
    x.click(road.onScreen(kExportButton));
    QString added;
    // The caller finds an empty path when the export did not come.
    (void)windowtest::waitFor(
        [&] {
            QStringList now = filesUnder(documents);
            now.removeIf([&](const QString &path) {
                return before.contains(path) || !path.endsWith(suffix);
            });
            added = now.size() == 1 ? now.first() : QString();
            return !added.isEmpty() && QFileInfo(added).size() > 0;
        },
        120000);
    if (added.isEmpty())
        ADD_FAILURE() << "no " << suffix.toStdString() << " exported\n" << road.output();
    // The dialog has gone once the library shows again.
    (void)waitForSteady(road.window, 1000);
    return added;
}

// The band `band` of the window once it looks like the committed picture `name` (or after
// a generous bound), or once the window holds still when the picture is being made.
inline ReferenceComparison bandWhenSettled(RoadSession &road, const QRect &band,
                                           const QString &name)
{
    const QImage reference = qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1
        ? QImage()
        : roadReference(name.toLatin1().constData());
    QImage shown;
    if (reference.isNull()
        || !windowtest::waitFor(
            [&] {
                shown = grabWindow(road.window).copy(band);
                return differingShare(shown, reference) < 0.01;
            },
            20000))
        shown = waitForSteady(road.window).copy(band);
    return compareWithReference(shown, name);
}

// A road from a fresh home of its own, on the X server's keyboard and mouse.
class RoadHome : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(x.isReady()) << "no X test extension"; }

    // The EPUB 3 book that pandoc writes of the Markdown into the home, named after `title`.
    QString pandocBook(const char *markdown, const QString &title)
    {
        const QString source = home.writeFile(QStringLiteral("book.md"), markdown);
        const QString book = QFileInfo(source).dir().filePath(title + QStringLiteral(".epub"));
        QProcess pandoc;
        qztest::tieToTest(pandoc);
        pandoc.start(QStringLiteral("pandoc"), {source, "-t", "epub3", "-o", book});
        EXPECT_TRUE(pandoc.waitForFinished(60000));
        EXPECT_EQ(pandoc.exitCode(), 0) << pandoc.readAllStandardError().toStdString();
        return book;
    }

    XInput x;
    qztest::TempDir home;
    // The test's readers of page files read through it.
    FileSystem fileSystem;
};

// The page files of a document, as the program stored them.
inline QStringList pageFiles(const QString &root, const QString &id)
{
    QStringList paths;
    const QDir folder(root + QLatin1Char('/') + id);
    for (const QString &name : folder.entryList({QStringLiteral("*.qz")}, QDir::Files))
        paths.append(folder.filePath(name));
    return paths;
}

// Strokes in all the page files of a document together; -1 while one cannot be read.
inline int documentStrokesOnDisk(const QString &root, const QString &id)
{
    int strokes = 0;
    for (const QString &path : pageFiles(root, id)) {
        const int onPage = strokesOnDisk(path);
        if (onPage < 0)
            return -1;
        strokes += onPage;
    }
    return strokes;
}

} // namespace windowtest
