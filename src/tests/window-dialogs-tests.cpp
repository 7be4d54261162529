// The main window's dialogs and the library's header as a person uses them: folders and
// notebooks are named in the naming dialog before they exist, files chosen in the import
// dialog join the library, the export dialog writes the selected document in the format
// picked, the help menu's about and what's-new notes show (the note is read once closed), a
// document that has a window of its own comes forward there when it is opened again, and the
// app-stores nudge shows only under its test switch. Pictures are committed beside the tests
// (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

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
const QPoint kImportButton(565, 63);
const QPoint kImportFileRow(443, 408);
const QPoint kHelpMenu(335, 19);
const QPoint kAboutItem(380, 60);
const QPoint kWhatsNewItem(380, 140);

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
        return QTest::qWaitFor(
            [&] { return storedEntry(visibleName).value("type").toString() == type; }, 10000);
    }
    void saveForLooking(const QImage &image, const QString &name) const
    {
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    }
    QImage settled() { return waitForChange(window, QImage(), 0, 5000); }

    void press(std::initializer_list<KeySym> modifiers, KeySym key)
    {
        x.pressChord(modifiers, key);
        QTest::qWait(700);
    }
};

// The header's "Folder" and "Notebook" buttons and their shortcuts ask for a name first: the
// dialog offers a free one, Escape makes nothing, Return takes the name typed.
TEST_F(WindowDialogs, FoldersAndNotebooksAreNamedBeforeTheyAreMade)
{
    ASSERT_TRUE(signIn());
    saveForLooking(library, QStringLiteral("corvantine-dialogs-library.png"));

    x.click(onScreen(kFolderButton));
    QTest::qWait(700);
    const auto asked
        = compareWithReference(grabWindow(window), QStringLiteral("naming-dialog.png"));
    EXPECT_LT(asked.share, 0.01) << asked.describe();
    x.pressEscape();
    QTest::qWait(500);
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
        if (row.key)
            press({XK_Control_L}, row.key);
        else
            x.click(onScreen(row.button));
        QTest::qWait(700);
        // The offered name is selected: typing replaces it.
        if (!row.typed.isEmpty())
            x.type(row.typed);
        x.pressReturn();
        const QString name = row.typed.isEmpty() ? QStringLiteral("Folder") : row.typed;
        EXPECT_TRUE(waitForEntry(name, row.type)) << row.name << "\n"
                                                  << program->output().toStdString();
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
    } rows[] = {
        {"Ctrl+E", false, QStringLiteral("pdf"), "export-dialog.png"},
        {"Ctrl+Shift+E", true, QStringLiteral("qzdoc"), nullptr},
    };
    for (const auto &row : rows) {
        x.click(onScreen(kFirstCell));
        QTest::qWait(500);
        if (row.shifted)
            press({XK_Control_L, XK_Shift_L}, XK_e);
        else
            press({XK_Control_L}, XK_e);
        if (row.reference) {
            const auto shown
                = compareWithReference(grabWindow(window), QString::fromLatin1(row.reference));
            EXPECT_LT(shown.share, 0.01) << shown.describe();
        }
        saveForLooking(grabWindow(window),
                       QStringLiteral("corvantine-export-%1.png").arg(row.suffix));
        x.click(onScreen(kExportButton));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !QDir(folder)
                            .entryList({QStringLiteral("*.") + row.suffix}, QDir::Files)
                            .isEmpty();
            },
            20000))
            << row.name << ": " << QDir(folder).entryList().join(u' ').toStdString() << "\n"
            << program->output().toStdString();
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The help menu's notes: the about dialog with the version and the licence notes, and the
// what's-new note, whose version is recorded as read once it is closed. The update entry is
// in the menu: this build offers it (though the system's packages bring the updates).
TEST_F(WindowDialogs, TheHelpMenuShowsTheAboutAndWhatsNewNotes)
{
    ASSERT_TRUE(signIn());
    const struct
    {
        const char *name;
        QPoint item;
        const char *reference;
    } rows[] = {
        {"about", kAboutItem, "about-dialog.png"},
        {"what's new", kWhatsNewItem, "whats-new-dialog.png"},
    };
    for (const auto &row : rows) {
        x.click(onScreen(kHelpMenu));
        QTest::qWait(500);
        const auto menu = compareWithReference(grabWindow(window), QStringLiteral("help-menu.png"));
        EXPECT_LT(menu.share, 0.01) << menu.describe();
        x.click(onScreen(row.item));
        QTest::qWait(1000);
        const auto shown
            = compareWithReference(grabWindow(window), QString::fromLatin1(row.reference));
        EXPECT_LT(shown.share, 0.01) << row.name << ": " << shown.describe();
        x.pressEscape();
        QTest::qWait(500);
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
    QSettings settings(home.path() + QStringLiteral("/xdg_config_home/corvantine/desktop.conf"),
                       QSettings::IniFormat);
    EXPECT_EQ(settings.value("WhatsNewVersionRead").toString(), QStringLiteral("3.28"));
}

// Opening a document that has a window of its own brings that window forward instead of
// opening the document a second time in the main window. While a document is shown, the
// library's search shortcut does nothing.
TEST_F(WindowDialogs, ADocumentWithAWindowOfItsOwnComesForwardThere)
{
    ASSERT_TRUE(signIn());
    x.click(onScreen(kFirstCell), 3);
    QTest::qWait(500);
    x.click(onScreen(kFirstCell + QPoint(30, 15)));
    const QString title = QStringLiteral("Corvantine - Notes");
    XWindowInfo child;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &shown : x.topLevelWindows()) {
                if (shown.title == title && shown.id != window.id)
                    child = shown;
            }
            return child.id != 0;
        },
        10000))
        << program->output().toStdString();
    // Out of the way of the first cell.
    x.move(child.id, {600, 500});
    x.focus(window.id);
    QTest::qWait(500);
    ASSERT_EQ(x.focusedWindow(), window.id);

    x.doubleClick(onScreen(kFirstCell));
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.focusedWindow() == child.id; }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine"));

    // The second document opens in the main window; Ctrl+F there opens no library search
    // that would show once the document is closed.
    x.focus(window.id);
    QTest::qWait(300);
    const QImage before = grabWindow(window);
    x.doubleClick(onScreen(kSecondCell));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Sketch")));
    QTest::qWait(1000);
    x.pressChord({XK_Control_L}, XK_f);
    QTest::qWait(500);
    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    QTest::qWait(1000);
    const QImage after = grabWindow(window);
    saveForLooking(after, QStringLiteral("corvantine-after-search-key.png"));
    // Only the selection marks differ.
    EXPECT_LT(differingShare(after, before), 0.02);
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
        QTest::qWait(1000);
        const auto compared
            = compareWithReference(grabWindow(*shown), QString::fromLatin1(row.reference));
        EXPECT_LT(compared.share, 0.01) << row.name << ": " << compared.describe();
        EXPECT_EQ(run.terminate(), 0) << run.output().toStdString();
    }
}

} // namespace
