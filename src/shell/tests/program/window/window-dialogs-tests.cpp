// The main window's dialogs and the library's header as a person uses them: folders and
// notebooks are named in the naming dialog before they exist, files chosen in the import
// dialog join the library, the export dialog writes the selected document in the format
// picked, the help menu's about and what's-new notes show (the note is read once closed), a
// document that has a window of its own comes forward there when it is opened again, a
// downgraded document is told at start-up, and the app-stores nudge shows only under its test
// switch. Pictures are committed beside the tests
// (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSettings>

// Last: it brings Xlib's macros.
#include "window-library.h"

namespace {

using namespace windowtest;

// Where things are in the window (window coordinates), as the committed pictures show them.
const QPoint kNotebookButton(241, 63);
const QPoint kFolderButton(349, 63);
const QPoint kHtmlFormat(445, 469);
const QPoint kNotificationBar(300, 850);
const QPoint kHelpMenu(335, 19);
const QPoint kAboutItem(380, 60);
const QPoint kWhatsNewItem(380, 140);
const QPoint kCheckForUpdatesItem(380, 220);

class WindowDialogs : public LibraryWindow
{
protected:
    // A second notebook that opens.
    WindowDialogs() { future = {QStringLiteral("Sketch"), 1700000200000}; }

    // The entry of the library with this visible name, as the program stored it.
    QJsonObject storedEntry(const QString &visibleName) const
    {
        const QString root = libraryRoot(home.path());
        return metadataOnDisk(root, storedEntryId(root, visibleName));
    }
    bool waitForEntry(const QString &visibleName, const QString &type)
    {
        return windowtest::waitFor(
            [&] { return storedEntry(visibleName).value("type").toString() == type; }, 30000);
    }
    void saveForLooking(const QImage &image, const QString &name) const
    {
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    }

    static void writePdf(const QString &path)
    {
        QPdfWriter pdf(path);
        QPainter painter(&pdf);
        painter.drawText(QPointF(200, 400), QFileInfo(path).baseName());
    }
    // A shortcut that opens a dialog; the window once it shows.
    QImage press(std::initializer_list<KeySym> modifiers, KeySym key)
    {
        const QImage before = grabWindow(window);
        x.pressChord(modifiers, key);
        return waitForChange(window, before, 0.01, 30000);
    }
};

// The header's "Folder" and "Notebook" buttons and their shortcuts ask for a name first: the
// dialog offers a free one, Escape makes nothing, Return takes the name typed.
TEST_F(WindowDialogs, FoldersAndNotebooksAreNamedBeforeTheyAreMade)
{
    ASSERT_TRUE(signIn());
    saveForLooking(library, QStringLiteral("corvantine-dialogs-library.png"));

    x.click(onScreen(kFolderButton));
    const auto asked = compareWhenShown(window, QStringLiteral("naming-dialog.png"));
    EXPECT_LT(asked.share, 0.01) << asked.describe();
    x.pressEscape();
    ASSERT_FALSE(waitForChange(window, asked.shown).isNull()) << "the dialog stays";
    EXPECT_TRUE(storedEntry(QStringLiteral("Folder")).isEmpty());

    const struct
    {
        const char *name;
        KeySym key;
        QPoint button;
        QString typed;
        QString type;
    } rows[] = {
        {"folder button", 0, kFolderButton, QString(), QStringLiteral("CollectionType")},
        {"notebook button", 0, kNotebookButton, QStringLiteral("Plans"),
         QStringLiteral("DocumentType")},
        {"Ctrl+N", XK_n, {}, QStringLiteral("Sketches"), QStringLiteral("DocumentType")},
    };
    for (const auto &row : rows) {
        const QImage asking = row.key ? press({XK_Control_L}, row.key) : clickAndSettle(row.button);
        ASSERT_FALSE(asking.isNull()) << row.name << ": no dialog";
        // The offered name is selected: typing replaces it.
        if (!row.typed.isEmpty())
            x.type(row.typed);
        x.pressReturn();
        const QString name = row.typed.isEmpty() ? QStringLiteral("Folder") : row.typed;
        EXPECT_TRUE(waitForEntry(name, row.type)) << row.name << "\n"
                                                  << program->output().toStdString();
        // The next row's shortcut would go to the dialog while it is still there.
        ASSERT_FALSE(waitForChange(window, asking).isNull()) << row.name << ": the dialog stays";
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The import dialog starts in the home folder; the PDF chosen there joins the library under
// its file's name.
TEST_F(WindowDialogs, TheFileChosenInTheImportDialogJoinsTheLibrary)
{
    {
        QPdfWriter pdf(home.path() + QStringLiteral("/Travel plan.pdf"));
        QPainter painter(&pdf);
        painter.drawText(QPointF(200, 400), QStringLiteral("Day one"));
    }
    ASSERT_TRUE(signIn());
    x.click(onScreen(kImportButton));
    const QImage dialog = waitForChange(window, library);
    ASSERT_FALSE(dialog.isNull());
    saveForLooking(dialog, QStringLiteral("corvantine-import-dialog.png"));
    x.doubleClick(onScreen(kImportFileRow));
    EXPECT_TRUE(waitForEntry(QStringLiteral("Travel plan"), QStringLiteral("DocumentType")))
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A path typed into the import dialog's field is taken: a file is imported at once, a folder
// is shown, and letters typed into its list pick the first name that starts with them.
// Several files are picked with Ctrl+click.
TEST_F(WindowDialogs, TheImportDialogTakesATypedPathAndTypeAhead)
{
    const QString papers = home.path() + QStringLiteral("/papers");
    ASSERT_TRUE(QDir().mkpath(papers));
    for (const QString &name : {QStringLiteral("Report.pdf"), QStringLiteral("Timetable.pdf"),
                                QStringLiteral("Travel.pdf"), QStringLiteral("Tide tables.pdf")})
        writePdf(papers + QLatin1Char('/') + name);
    ASSERT_TRUE(signIn());
    const struct
    {
        const char *name;
        QString typedPath;
        // Typed into the list after the path, when the path is a folder.
        QString typedInList;
        QString imported;
        const char *reference;
    } rows[] = {
        {"a file", papers + QStringLiteral("/Report.pdf"), QString(), QStringLiteral("Report"),
         nullptr},
        {"a folder, then a name's first letters", QStringLiteral("~/papers"), QStringLiteral("tr"),
         QStringLiteral("Travel"), "import-dialog-folder.png"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(clickAndSettle(kImportButton).isNull()) << "no import dialog";
        // The second opens on the folder it names: only the field changes.
        ASSERT_FALSE(typeIntoPathField(row.typedPath, !row.typedInList.isEmpty()).isNull())
            << "the path was not taken";
        if (!row.typedInList.isEmpty()) {
            x.type(row.typedInList);
            const auto shown = compareWhenShown(window, QString::fromLatin1(row.reference));
            EXPECT_LT(shown.share, 0.01) << shown.describe();
            x.pressReturn();
        }
        EXPECT_TRUE(waitForEntry(row.imported, QStringLiteral("DocumentType")))
            << program->output().toStdString();
        // The dialog has gone and the library holds the new document.
        ASSERT_FALSE(waitForSteady(window).isNull());
    }

    // The dialog opens on the folder it showed last; a click and a Ctrl+click pick two of its
    // files and the Import button takes both.
    ASSERT_FALSE(clickAndSettle(kImportButton).isNull()) << "no import dialog";
    // The folder's rows are listed after the dialog shows, on a loaded machine well after:
    // a click before them picks nothing.
    const auto thirdRowListed = [&] {
        const QImage now = grabWindow(window);
        for (int left = kImportListRows.left(); left < kImportListRows.right(); left += 8) {
            if (inkNear(now, QPoint(left + 4, kImportThirdRow.y())))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(windowtest::waitFor(thirdRowListed, 60000)) << "the folder is not listed";
    const QImage reopened = waitForSteady(window);
    ASSERT_FALSE(reopened.isNull());
    x.click(onScreen(kImportSecondRow));
    x.clickWith({XK_Control_L}, onScreen(kImportThirdRow));
    saveForLooking(waitForChange(window, reopened, 0.0005, 30000),
                   QStringLiteral("corvantine-import-dialog-picked.png"));
    x.click(onScreen(kImportDialogImportButton));
    for (const QString &name : {QStringLiteral("Tide tables"), QStringLiteral("Timetable")})
        EXPECT_TRUE(waitForEntry(name, QStringLiteral("DocumentType")))
            << name.toStdString() << "\n"
            << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The rows shown picked are the files imported: the dialog opens with its first row picked,
// Ctrl+click adds a row or drops one, a plain click picks its row alone. The first row, shown
// picked, was once left out when another was Ctrl+clicked, and a row a plain click moved to
// was left out of what had been Ctrl+clicked before it.
TEST_F(WindowDialogs, TheImportDialogImportsTheRowsShownPicked)
{
    const QPoint firstRow = kImportSecondRow - (kImportThirdRow - kImportSecondRow);
    const struct
    {
        const char *name;
        QString folder;
        // Clicked in order, with the key held where one is given.
        std::vector<std::pair<QPoint, KeySym>> clicks;
        QStringList imported;
        QStringList left;
        const char *reference;
    } rows[] = {
        {"Ctrl+click adds to the row picked at the start",
         QStringLiteral("shelf-a"),
         {{kImportSecondRow, XK_Control_L}},
         {QStringLiteral("Atlas"), QStringLiteral("Birds")},
         {QStringLiteral("Coasts")},
         "import-dialog-added.png"},
        {"a click picks its row alone",
         QStringLiteral("shelf-b"),
         {{kImportSecondRow, XK_Control_L}, {kImportThirdRow, 0}},
         {QStringLiteral("Cliffs")},
         {QStringLiteral("Almanac"), QStringLiteral("Bays")},
         nullptr},
        {"Ctrl+click drops a picked row",
         QStringLiteral("shelf-c"),
         {{firstRow, XK_Control_L}, {kImportThirdRow, XK_Control_L}},
         {QStringLiteral("Canals")},
         {QStringLiteral("Abbeys"), QStringLiteral("Bridges")},
         nullptr},
        {"Shift+click picks the rows from the one clicked before",
         QStringLiteral("shelf-d"),
         {{kImportSecondRow, 0}, {kImportThirdRow, XK_Shift_L}},
         {QStringLiteral("Bogs"), QStringLiteral("Cays")},
         {QStringLiteral("Alps")},
         nullptr},
    };
    for (const auto &row : rows) {
        const QString folder = home.path() + QLatin1Char('/') + row.folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString &name : row.imported + row.left)
            writePdf(folder + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    }
    ASSERT_TRUE(signIn());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(clickAndSettle(kImportButton).isNull()) << "no import dialog";
        const QImage listed = typeIntoPathField(home.path() + QLatin1Char('/') + row.folder);
        ASSERT_FALSE(listed.isNull()) << "the folder is not listed";
        QImage shown = listed;
        for (const auto &[at, held] : row.clicks) {
            if (held != 0)
                x.clickWith({held}, onScreen(at));
            else
                x.click(onScreen(at));
            shown = windowtest::waitForChange(window, shown, 0.0005, 30000);
            ASSERT_FALSE(shown.isNull()) << "the click did not show";
        }
        if (row.reference) {
            const auto picked = compareWhenShown(window, QString::fromLatin1(row.reference));
            EXPECT_LT(picked.share, 0.01) << picked.describe();
        }
        x.click(onScreen(kImportDialogImportButton));
        for (const QString &name : row.imported)
            EXPECT_TRUE(waitForEntry(name, QStringLiteral("DocumentType")))
                << name.toStdString() << "\n"
                << program->output().toStdString();
        // The files are handed over together: once the library has settled with those
        // taken, it has whatever else was.
        ASSERT_FALSE(waitForSteady(window, 1500).isNull());
        for (const QString &name : row.left)
            EXPECT_TRUE(storedEntry(name).isEmpty()) << name.toStdString() << " was imported";
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// Files that come into the folder shown leave the list where it was: the row picked stays
// picked and in its place on screen, and Return imports it.
TEST_F(WindowDialogs, TheImportListKeepsItsPlaceWhenTheFolderChanges)
{
    const QString many = home.path() + QStringLiteral("/many");
    ASSERT_TRUE(QDir().mkpath(many));
    for (int i = 0; i < 40; ++i)
        writePdf(QStringLiteral("%1/file-%2.pdf").arg(many).arg(i, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(signIn());
    ASSERT_FALSE(clickAndSettle(kImportButton).isNull()) << "no import dialog";
    const QImage listed = typeIntoPathField(many);
    ASSERT_FALSE(listed.isNull()) << "the folder is not listed";
    x.type(QStringLiteral("file-30"));
    // The keys come one by one: the list may show a first match before the last key.
    ASSERT_FALSE(waitForChange(window, listed, 0.0005, 30000).isNull()) << "no row picked";
    const QImage picked = waitForSteady(window, 1000);
    ASSERT_FALSE(picked.isNull());
    saveForLooking(picked, QStringLiteral("corvantine-import-list-picked.png"));

    // One name sorts before every row, one after them.
    writePdf(many + QStringLiteral("/aaa.pdf"));
    writePdf(many + QStringLiteral("/zzz.pdf"));
    // The list takes them in once the folder's watcher tells it, which shows at most in the
    // scroll bar's handle; whether it did is seen below.
    const QImage after = waitForSteady(window, 1500);
    ASSERT_FALSE(after.isNull());
    saveForLooking(after, QStringLiteral("corvantine-import-list-after.png"));
    // The scroll bar's handle shrinks a little; the rows stay.
    EXPECT_LT(differingShare(picked, after), 0.002);

    x.pressReturn();
    EXPECT_TRUE(waitForEntry(QStringLiteral("file-30"), QStringLiteral("DocumentType")))
        << program->output().toStdString();

    // The list did take the new files in: the dialog opens on the same folder again, and the
    // last of them is there to pick.
    ASSERT_FALSE(waitForSteady(window).isNull());
    ASSERT_FALSE(clickAndSettle(kImportButton).isNull()) << "no import dialog";
    x.type(QStringLiteral("zz"));
    x.pressReturn();
    EXPECT_TRUE(waitForEntry(QStringLiteral("zzz"), QStringLiteral("DocumentType")))
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The selected notebook, exported with Ctrl+E as a PDF and with Ctrl+Shift+E as a document
// bundle, lands in the documents folder.
TEST_F(WindowDialogs, TheExportDialogWritesTheSelectedDocument)
{
    const QString folder = home.path() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(signIn());
    const struct
    {
        const char *name;
        bool shifted;
        QString suffix;
        const char *reference;
        // Opened rather than selected: the export is of the document viewed.
        bool viewed = false;
    } rows[] = {
        {"Ctrl+E", false, QStringLiteral("pdf"), "export-dialog.png"},
        {"Ctrl+Shift+E", true, QStringLiteral("qzdoc"), nullptr},
        {"Ctrl+E on the page", false, QStringLiteral("pdf"), nullptr, true},
    };
    for (const auto &row : rows) {
        ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
        if (row.viewed)
            ASSERT_FALSE(openForInput(kFirstCell, notes.name).isNull());
        else
            // The program takes the click (which selects) before the shortcut.
            x.click(onScreen(kFirstCell));
        const QImage asking
            = row.shifted ? press({XK_Control_L, XK_Shift_L}, XK_e) : press({XK_Control_L}, XK_e);
        ASSERT_FALSE(asking.isNull()) << row.name << ": no export dialog";
        if (row.reference) {
            const auto shown = compareWhenShown(window, QString::fromLatin1(row.reference));
            EXPECT_LT(shown.share, 0.01) << shown.describe();
        }
        saveForLooking(grabWindow(window),
                       QStringLiteral("corvantine-export-%1.png").arg(row.suffix));
        x.click(onScreen(kExportButton));
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                return !QDir(folder)
                            .entryList({QStringLiteral("*.") + row.suffix}, QDir::Files)
                            .isEmpty();
            },
            60000))
            << row.name << ": " << QDir(folder).entryList().join(u' ').toStdString() << "\n"
            << program->output().toStdString();
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// An HTML export of a notebook without typed text has nothing to write: the person is told
// so, and the documents folder is left as it was, without an empty folder in it.
TEST_F(WindowDialogs, AnHtmlExportWithoutTextSaysSoAndLeavesNoFolder)
{
    const QString folder = home.path() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(signIn());
    x.click(onScreen(kFirstCell));
    // Each click once the dialog shows what the last one did: a loaded machine is slow to.
    QImage before = press({XK_Control_L}, XK_e);
    ASSERT_FALSE(before.isNull()) << "no export dialog";
    x.click(onScreen(kHtmlFormat));
    ASSERT_FALSE(waitForChange(window, before, 0.0001).isNull()) << "HTML not chosen";
    x.click(onScreen(kExportButton));
    // The notification bar at the foot of the window says what came of it.
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return qGray(grabWindow(window).pixel(kNotificationBar)) < 40; }, 20000))
        << program->output().toStdString();
    const auto shown = compareWhenShown(window, QStringLiteral("export-no-text.png"));
    EXPECT_LT(shown.share, 0.01) << shown.describe();
    EXPECT_TRUE(QDir(folder).isEmpty())
        << QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The help menu's notes: the about dialog with the version and the licence notes, and the
// what's-new note, whose version is recorded as read once it is closed. The update entry is
// in the menu, and says that the system's packages bring the updates.
TEST_F(WindowDialogs, TheHelpMenuShowsTheAboutAndWhatsNewNotesAndWhoUpdates)
{
    ASSERT_TRUE(signIn());
    const struct
    {
        const char *name;
        QPoint item;
        const char *reference;
        // A dialog closes with Escape; the bar at the window's foot goes by itself.
        bool dialog;
    } rows[] = {
        {"about", kAboutItem, "about-dialog.png", true},
        {"what's new", kWhatsNewItem, "whats-new-dialog.png", true},
        // The package manager updates this build: the window says so.
        {"check for updates", kCheckForUpdatesItem, "check-for-updates.png", false},
    };
    for (const auto &row : rows) {
        x.click(onScreen(kHelpMenu));
        const auto menu = compareWhenShown(window, QStringLiteral("help-menu.png"));
        EXPECT_LT(menu.share, 0.01) << menu.describe();
        x.click(onScreen(row.item));
        const auto shown = compareWhenShown(window, QString::fromLatin1(row.reference));
        EXPECT_LT(shown.share, 0.01) << row.name << ": " << shown.describe();
        if (!row.dialog)
            continue;
        x.pressEscape();
        EXPECT_FALSE(waitForChange(window, shown.shown).isNull()) << row.name << " stays";
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
    QSettings settings(home.path() + QStringLiteral("/xdg_config_home/corvantine/desktop.conf"),
                       QSettings::IniFormat);
    EXPECT_EQ(settings.value("WhatsNewVersionRead").toString(), QStringLiteral("3.28"));
}

// A document that an older version of the program wrote back after this one had (its content
// of the old format, this computer's record of the new one) is told in a dialog as soon as the
// library has loaded, over the pairing wizard; Escape closes it.
TEST_F(WindowDialogs, ADowngradedDocumentIsToldAtStartUp)
{
    const QString root = libraryRoot(home.path());
    storeDocument(root, notes);
    writeJson(root + QLatin1Char('/') + notes.id + QStringLiteral(".local"),
              {{"contentFormatVersion", 2}});
    ASSERT_TRUE(x.isReady());
    ProgramRun run(home.path());
    const auto shown = run.waitForWindow();
    ASSERT_TRUE(shown) << run.output().toStdString();
    const auto told = compareWhenShown(*shown, QStringLiteral("downgrade-dialog.png"));
    EXPECT_LT(told.share, 0.01) << told.describe();
    x.focus(shown->id);
    x.pressEscape();
    const QImage closed = waitForChange(*shown, told.shown, 0.01, 30000);
    EXPECT_FALSE(closed.isNull()) << "the dialog stays";
    EXPECT_EQ(run.terminate(), 0) << run.output().toStdString();
}

// Opening a document that has a window of its own brings that window forward instead of
// opening the document a second time in the main window. While a document is shown, the
// library's search shortcut does nothing.
TEST_F(WindowDialogs, ADocumentWithAWindowOfItsOwnComesForwardThere)
{
    ASSERT_TRUE(signIn());
    const QImage before = grabWindow(window);
    x.click(onScreen(kFirstCell), 3);
    // The context menu, whose first item opens the document in a window of its own.
    ASSERT_FALSE(waitForChange(window, before, 0.001, 30000).isNull()) << "no context menu";
    x.click(onScreen(kFirstCell + QPoint(30, 15)));
    const QString title = QStringLiteral("Corvantine - Notes");
    XWindowInfo child;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            for (const auto &shown : x.topLevelWindows()) {
                if (shown.title == title && shown.id != window.id)
                    child = shown;
            }
            return child.id != 0;
        },
        30000))
        << program->output().toStdString();
    // Out of the way of the first cell.
    x.move(child.id, {600, 500});
    x.focus(window.id);
    ASSERT_EQ(x.focusedWindow(), window.id);

    x.doubleClick(onScreen(kFirstCell));
    EXPECT_TRUE(windowtest::waitFor([&] { return x.focusedWindow() == child.id; }, 30000));
    EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine"));

    // The second document opens in the main window; Ctrl+F there opens no library search
    // that would show once the document is closed.
    x.focus(window.id);
    const QImage inLibrary = waitForSteady(window);
    x.doubleClick(onScreen(kSecondCell));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Sketch")));
    const QImage page = waitForChange(window, inLibrary);
    ASSERT_FALSE(page.isNull()) << "the page is not shown";
    x.pressChord({XK_Control_L}, XK_f);
    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    const QImage after = waitForChange(window, page);
    saveForLooking(after, QStringLiteral("corvantine-after-search-key.png"));
    // Only the selection marks differ.
    EXPECT_LT(differingShare(after, inLibrary), 0.02);
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The app-stores nudge is for platforms whose updates come from a store: here it shows only
// under its test switch, and never while the switch that turns it off is set.
TEST_F(WindowDialogs, TheAppStoresNudgeShowsOnlyUnderItsTestSwitch)
{
    const struct
    {
        const char *name;
        QStringList variables;
        const char *reference;
    } rows[] = {
        {"no switch", {}, "login-window.png"},
        {"test switch", {QStringLiteral("QZ_TEST_APPSTORES_NUDGE")}, "app-stores-nudge.png"},
        {"both switches",
         {QStringLiteral("QZ_TEST_APPSTORES_NUDGE"), QStringLiteral("QZ_DISABLE_APPSTORES_NUDGE")},
         "login-window.png"},
    };
    for (const auto &row : rows) {
        qztest::TempDir clean;
        QProcessEnvironment extra;
        for (const QString &variable : row.variables)
            extra.insert(variable, QStringLiteral("1"));
        ProgramRun run(clean.path(), extra);
        const auto shown = run.waitForWindow();
        ASSERT_TRUE(shown) << run.output().toStdString();
        const auto compared = compareWhenShown(*shown, QString::fromLatin1(row.reference));
        EXPECT_LT(compared.share, 0.01) << row.name << ": " << compared.describe();
        EXPECT_EQ(run.terminate(), 0) << run.output().toStdString();
    }
}

} // namespace
