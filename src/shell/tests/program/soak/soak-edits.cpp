/*
 * Makes one edit at a time through the program's window, as a person would, and then judges from
 * the library's files whether it was stored. make() first brings the window back to its library,
 * records what the disk held, and opens or selects the first document if the kind needs one. It
 * then gives the input and either kills the program or finishes the edit in the window. The
 * recorded state is shared between make() and acknowledged(), which compares the disk with it, so
 * it must be taken before the input. Pictures of the window are kept when a step fails.
 */
#include "soak-edits.h"

#include "soak-library.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

// Last: they bring Xlib's macros.
#include "road-steps.h"

namespace soak {

namespace {

using windowtest::clickAndSettle;
using windowtest::grabWindow;
using windowtest::waitForChange;
using windowtest::waitForSteady;

// Where things are in the window of a library whose "My files" holds one folder, as the
// committed pictures show them: the folder's tile in the row above the documents, the
// first document (the one changed last) below it, the sidebar's "My files", and with a
// selection the bar's "Tag" and "Rename".
const QPoint kFolderTile = windowtest::kFolderTile;
const QPoint kFirstDocument = windowtest::kFirstCellBelowFolders;
const QPoint kMyFilesFilter(40, 75);
const QPoint kTagButton = windowtest::kSecondBarButton;
const QPoint kRenameButton(560, 63);
// Where strokes go on an open page, fitted to the window's width.
const QRect kStrokeArea(150, 250, 950, 550);

constexpr int kAcknowledgedWithinMs = 30000;
// The window's title tells the two views apart: exactly this text at the library, and the longer
// prefix below, followed by the document's name, with a document open.
const QString kLibraryTitle = QStringLiteral("Corvantine");
const QString kDocumentTitle = QStringLiteral("Corvantine - ");

} // namespace

// The names serve the report and, with spaces turned into hyphens, the file names of pictures:
// "new notebook" becomes "new-notebook". A name with a slash would break the picture's path.
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Notebook:
        return "new notebook";
    case Kind::Stroke:
        return "stroke";
    case Kind::Text:
        return "typed text";
    case Kind::Rename:
        return "rename";
    case Kind::Move:
        return "move into the folder";
    case Kind::Tag:
        return "tag";
    case Kind::Trash:
        return "trash";
    case Kind::Import:
        return "PDF import";
    }
    return "?";
}

// Parts that do not apply are left out: no entry while none was found, no value if empty, and no
// kill while killedAfterMs is negative.
std::string Edit::describe() const
{
    QString text
        = QStringLiteral("#%1 %2 in %3").arg(number).arg(QLatin1String(kindName(kind)), home);
    if (!entry.isEmpty())
        text += QStringLiteral(" of %1").arg(entry);
    if (!value.isEmpty() && kind != Kind::Stroke)
        text += QStringLiteral(" (%1)").arg(value);
    if (offline)
        text += QStringLiteral(", cloud stopped");
    if (killedAfterMs >= 0)
        text += QStringLiteral(", program killed %1 ms after the input").arg(killedAfterMs);
    return text.toStdString();
}

Editor::Editor(XInput &x, std::mt19937_64 &random, QStringList pdfs, QString shotsFolder)
    : m_x(x), m_random(random), m_pdfs(std::move(pdfs)), m_shots(std::move(shotsFolder))
{ }

// Each letter takes one draw from the shared generator, so a change in the number or order of
// draws changes every random choice that follows.
QString Editor::randomLetters(int count)
{
    QString letters;
    for (int i = 0; i < count; ++i)
        letters.append(QLatin1Char(char('a' + m_random() % 26)));
    return letters;
}

// The running number, padded to three digits, keeps the pictures in order and apart, as in
// "007-home-input.png". With the program not running there is no window to grab, so nothing is
// saved and the path is empty.
QString Editor::keepShot(Home &home, const QString &what)
{
    if (!home.isRunning())
        return {};
    QDir().mkpath(m_shots);
    const QString path = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(m_shots)
                             .arg(++m_shotCount, 3, 10, QLatin1Char('0'))
                             .arg(home.name(), what);
    grabWindow(home.session().window).save(path);
    return path;
}

// A new notebook needs nothing, and an import only a PDF to choose. The other kinds act on the
// first document at a fixed place below the row of folders, so they need both the folder and a
// document in "My files"; otherwise that click would land elsewhere.
QList<Kind> Editor::possible(Home &home) const
{
    QList<Kind> kinds {Kind::Notebook};
    if (!m_pdfs.isEmpty())
        kinds.append(Kind::Import);
    const QString root = home.root();
    // The folder's row is above the documents once the folder is in this library.
    if (m_folder.isEmpty() || !storedEntries(root).contains(m_folder)
        || documentsInMyFiles(root) == 0)
        return kinds;
    kinds << Kind::Stroke << Kind::Text << Kind::Rename << Kind::Move << Kind::Tag << Kind::Trash;
    return kinds;
}

// Works from whatever state an earlier edit left behind, a failed one included. Results of the
// single steps are not looked at, as the title read at the end decides.
bool Editor::backToLibrary(Home &home)
{
    if (!home.isRunning())
        return false;
    RoadSession &session = home.session();
    m_x.focus(session.window.id);
    const QString title = m_x.title(session.window.id);
    if (title.startsWith(kDocumentTitle)) {
        m_x.click(session.onScreen(windowtest::kCloseDocumentButton));
        windowtest::waitForTitle(m_x, session.window.id, kLibraryTitle);
    }
    // Closes a popup or a rename, or clears a selection.
    m_x.pressEscape();
    waitForSteady(session.window, 600, 10000);
    return m_x.title(session.window.id) == kLibraryTitle;
}

// The window tells only the name of the document it opened, and several entries may share a name.
// So all ids stored under it are returned as candidates, and acknowledged() later finds the one
// that changed. The list is empty if no document's title shows within ten seconds.
QStringList Editor::openFirst(Home &home, QString &name)
{
    RoadSession &session = home.session();
    // Taken before the double click, so that the wait below can tell the drawn document from the
    // library; the title alone may change earlier than the picture.
    const QImage library = grabWindow(session.window);
    m_x.doubleClick(session.onScreen(kFirstDocument));
    QString title;
    if (!windowtest::waitFor(
            [&] {
                title = m_x.title(session.window.id);
                return title.startsWith(kDocumentTitle);
            },
            10000))
        return {};
    name = title.mid(kDocumentTitle.size());
    waitForChange(session.window, library, 0.01, 10000);
    // The page takes input once its tiles are drawn.
    waitForSteady(session.window, 1000, 15000);
    return storedEntryIds(home.root(), name);
}

// Returns the window after the change, or a null image if neither of the two clicks changed at
// least the share `least` of it.
QImage Editor::clickForChange(Home &home, QPoint at, double least)
{
    // A click that arrives while the window redraws for a sync may go unseen: once the
    // window stands still again it is given once more, as a person clicks again.
    const windowtest::ShownWindow &window = home.session().window;
    for (int attempt = 0; attempt < 2; ++attempt) {
        waitForSteady(window, 600, 10000);
        const QImage changed = clickAndSettle(m_x, window, at, least);
        if (!changed.isNull())
            return changed;
    }
    return {};
}

// Success means only that the window changed, not which document is selected. That is why
// acknowledged() searches all entries for renames, moves, tags and trashing.
bool Editor::selectFirst(Home &home)
{
    return !clickForChange(home, kFirstDocument).isNull();
}

// A negative killAfterMs lets the edit run to its end; zero or more kills the program that long
// after the input step returns. An edit that fails before its input returns early with a note and
// still uses up its number.
Edit Editor::make(Home &home, Kind kind, int killAfterMs)
{
    Edit edit;
    edit.number = ++m_count;
    edit.kind = kind;
    edit.home = home.name();
    if (!backToLibrary(home)) {
        edit.note = QStringLiteral("the window was not at its library: ")
            + keepShot(home, QStringLiteral("not-library"));
        return edit;
    }
    const QString root = home.root();
    // What was recorded for the previous edit must go, or acknowledged() would compare this one
    // with an outdated state.
    m_candidates.clear();
    m_parentsBefore.clear();
    m_idsBefore.clear();
    m_strokesBefore.clear();
    // This switches on the kind asked for, while everything after it uses edit.kind, which may
    // have turned from Text to Stroke when the first document is no notebook.
    switch (kind) {
    case Kind::Stroke:
    case Kind::Text: {
        QString name;
        m_candidates = openFirst(home, name);
        if (m_candidates.isEmpty()) {
            edit.note = QStringLiteral("the first document did not open: ")
                + keepShot(home, QStringLiteral("not-opened"));
            backToLibrary(home);
            return edit;
        }
        // Typed text goes into notebooks; a PDF takes a stroke instead.
        if (kind == Kind::Text
            && fileTypeOnDisk(root, m_candidates.first()) != QStringLiteral("notebook"))
            edit.kind = Kind::Stroke;
        break;
    }
    case Kind::Rename:
    case Kind::Move:
    case Kind::Tag:
    case Kind::Trash:
        for (const StoredEntry &entry : storedEntries(root))
            m_parentsBefore.insert(entry.id, entry.parent);
        if (!selectFirst(home)) {
            edit.note = QStringLiteral("the first document was not selected: ")
                + keepShot(home, QStringLiteral("not-selected"));
            backToLibrary(home);
            return edit;
        }
        break;
    case Kind::Import:
        // The same PDF can be drawn again for a later import, so ids already stored are what tells
        // the new copy from older ones.
        m_idsBefore = storedEntries(root).keys();
        break;
    case Kind::Notebook:
        break;
    }
    // Counted with the document open but before the input, so that one more stroke is enough to
    // recognise the edit. For kinds that open no document the list is empty and nothing is
    // counted.
    for (const QString &id : m_candidates)
        m_strokesBefore.insert(id, windowtest::documentStrokesOnDisk(root, id));

    const bool given = input(home, edit);
    if (!given)
        edit.note += keepShot(home, QStringLiteral("input"));
    else if (qEnvironmentVariableIntValue("QZ_SOAK_PICTURES") == 1)
        keepShot(
            home,
            QString::fromLatin1(kindName(edit.kind)).replace(QLatin1Char(' '), QLatin1Char('-')));
    // finish() is skipped here, so an open document is not closed first. The disk is looked at
    // once, after the kill, since no program is left to write anything later, and there is no
    // window to bring back to its library.
    if (killAfterMs >= 0) {
        QTest::qWait(killAfterMs);
        edit.killedAfterMs = killAfterMs;
        home.kill();
        edit.outcome = acknowledged(home, edit) ? Edit::Outcome::Acknowledged
                                                : Edit::Outcome::Unacknowledged;
        return edit;
    }
    finish(home, edit);
    // Input that seemed to fail may still have reached the program, so the disk is asked in that
    // case too, but only for three seconds. Found there, the edit counts as acknowledged despite
    // the failed input; not found, it counts as not made.
    const bool stored = windowtest::waitFor([&] { return acknowledged(home, edit); },
                                            given ? kAcknowledgedWithinMs : 3000);
    edit.outcome = stored ? Edit::Outcome::Acknowledged
        : given           ? Edit::Outcome::Unacknowledged
                          : Edit::Outcome::NotMade;
    if (!stored && given)
        edit.note = QStringLiteral("not stored within %1 s: ").arg(kAcknowledgedWithinMs / 1000)
            + keepShot(home, QStringLiteral("not-stored"));
    // A move ends inside the folder it opened, and backToLibrary() has no step that leaves a
    // folder.
    if (edit.kind == Kind::Move)
        clickAndSettle(m_x, home.session().window, kMyFilesFilter, 0.01, 5000);
    backToLibrary(home);
    return edit;
}

// Expects the state make() prepared: the document open for a stroke or text, the first document
// selected for a rename, tag, move or trashing. True means that the input was given, not that it
// was stored. edit.value is set to what acknowledged() will look for.
bool Editor::input(Home &home, Edit &edit)
{
    RoadSession &session = home.session();
    // The note ends in a colon because make() appends the path of the picture it keeps.
    const auto fail = [&](const char *why) {
        edit.note = QLatin1String(why) + QStringLiteral(": ");
        return false;
    };
    switch (edit.kind) {
    case Kind::Notebook: {
        edit.value = QStringLiteral("Notes ") + randomLetters(5);
        if (clickForChange(home, windowtest::kRoadNotebookButton, 0.01).isNull())
            return fail("no naming dialog");
        // The offered name is selected: typing replaces it.
        m_x.type(edit.value);
        m_x.pressReturn();
        return true;
    }
    case Kind::Stroke: {
        // The start lies anywhere in the area, x from 150 to 1099 and y from 250 to 799. The end
        // lies up to 250 across and 100 down or up from it, clamped to the area.
        const QPoint from(kStrokeArea.left() + int(m_random() % kStrokeArea.width()),
                          kStrokeArea.top() + int(m_random() % kStrokeArea.height()));
        const QPoint to(std::clamp(from.x() + int(m_random() % 500) - 250, kStrokeArea.left(),
                                   kStrokeArea.right()),
                        std::clamp(from.y() + int(m_random() % 200) - 100, kStrokeArea.top(),
                                   kStrokeArea.bottom()));
        // Too short a stroke is replaced by a longer one: from (400, 300) to (420, 310) is 20 + 10
        // = 30, under 60, so it ends at (520, 340) instead.
        const QPoint end = (to - from).manhattanLength() < 60 ? from + QPoint(120, 40) : to;
        m_x.drag(session.onScreen(from), session.onScreen(end));
        if (!windowtest::waitFor(
                [&] { return windowtest::inkNear(grabWindow(session.window), (from + end) / 2); },
                10000))
            return fail("no ink shown where the stroke went");
        return true;
    }
    case Kind::Text: {
        edit.value = randomLetters(8);
        // Grabbed before typing; a short word changes few pixels, hence the small share asked for
        // below.
        const QImage before = grabWindow(session.window);
        m_x.type(edit.value);
        m_x.pressReturn();
        if (waitForChange(session.window, before, 0.0002, 10000).isNull())
            return fail("the typed word did not show");
        return true;
    }
    case Kind::Rename: {
        edit.value = QStringLiteral("Renamed ") + randomLetters(5);
        if (clickForChange(home, kRenameButton).isNull())
            return fail("no rename field");
        // The field holds the name, selected: typing replaces it.
        m_x.type(edit.value);
        m_x.pressReturn();
        return true;
    }
    case Kind::Tag: {
        edit.value = randomLetters(6);
        const QImage tagging = clickForChange(home, kTagButton);
        if (tagging.isNull())
            return fail("no tag popup");
        // The popup's field has the keyboard; Return adds the tag, "Done" gives it. The
        // popup grows with the library's tags: Tab reaches "Done" wherever it is (the field
        // is empty again, so "Add" is off and skipped), and Space presses it.
        m_x.type(edit.value);
        m_x.pressReturn();
        const QImage added = waitForChange(session.window, tagging, 0.0005, 10000);
        if (added.isNull())
            return fail("the tag was not added in the popup");
        m_x.pressKey(XK_Tab);
        // Gives the focus time to move before Space is pressed. The result is not checked, so a
        // change too small to notice costs up to five seconds but does not fail the edit.
        waitForChange(session.window, added, 0.00005, 5000);
        m_x.pressKey(XK_space);
        return true;
    }
    case Kind::Move: {
        edit.value = m_folder;
        // The cut has to come before the folder opens, while the document is still selected. The
        // steady picture after it is also what the opened folder is compared with.
        m_x.pressChord({XK_Control_L}, XK_x);
        const QImage cut = waitForSteady(session.window);
        m_x.doubleClick(session.onScreen(kFolderTile));
        if (waitForChange(session.window, cut.isNull() ? grabWindow(session.window) : cut).isNull())
            return fail("the folder did not open");
        m_x.pressChord({XK_Control_L}, XK_v);
        return true;
    }
    case Kind::Trash:
        edit.value = QStringLiteral("trash");
        m_x.pressKey(XK_Delete);
        return true;
    case Kind::Import: {
        edit.value = m_pdfs.at(int(m_random() % m_pdfs.size()));
        if (clickForChange(home, windowtest::kImportButton).isNull())
            return fail("no import dialog");
        // The program takes the click (which gives the field the keyboard) before the keys.
        m_x.click(session.onScreen(windowtest::kImportPathField));
        m_x.pressChord({XK_Control_L}, XK_a);
        m_x.type(edit.value);
        m_x.pressReturn();
        return true;
    }
    }
    return false;
}

// Closes the document after a stroke or text; the other kinds just let the window come to rest.
// Whether closing worked is not checked here, as the files decide.
void Editor::finish(Home &home, Edit &edit)
{
    RoadSession &session = home.session();
    switch (edit.kind) {
    case Kind::Stroke:
    case Kind::Text:
        session.closeDocument();
        break;
    default:
        waitForSteady(session.window, 600, 10000);
        break;
    }
}

// Reads only the library's files, so it works with the program running or killed, and can be asked
// repeatedly while waiting. edit.entry is set only when a match is found.
bool Editor::acknowledged(Home &home, Edit &edit)
{
    const QString root = home.root();
    const auto found = [&](const QString &id) {
        edit.entry = id;
        return true;
    };
    switch (edit.kind) {
    case Kind::Notebook:
    case Kind::Rename: {
        const QStringList ids = storedEntryIds(root, edit.value);
        return !ids.isEmpty() && found(ids.first());
    }
    case Kind::Stroke:
        for (const QString &id : m_candidates) {
            // Compared per candidate, as documents of the same name have their own counts: with 3
            // and 5 strokes before, 3 and 6 now pick the second.
            const int before = m_strokesBefore.value(id);
            if (windowtest::documentStrokesOnDisk(root, id) > before) {
                edit.strokesBefore = before;
                return found(id);
            }
        }
        return false;
    case Kind::Text:
        for (const QString &id : m_candidates) {
            if (documentTextOnDisk(root, id).contains(edit.value))
                return found(id);
        }
        return false;
    case Kind::Tag:
        for (const StoredEntry &entry : storedEntries(root)) {
            if (windowtest::tagsOnDisk(root, entry.id).contains(edit.value))
                return found(entry.id);
        }
        return false;
    case Kind::Move:
    case Kind::Trash:
        // For a move the value is the folder's id, for trashing the parent "trash", so one check
        // serves both. An entry counts only if it was known before under another parent, which
        // leaves out those already there.
        for (const StoredEntry &entry : storedEntries(root)) {
            if (entry.parent == edit.value && m_parentsBefore.contains(entry.id)
                && m_parentsBefore.value(entry.id) != edit.value)
                return found(entry.id);
        }
        return false;
    case Kind::Import: {
        // Only the last suffix is dropped: "tide.v2.pdf" is looked for as "tide.v2". The name
        // alone is not enough: the entry must also be new and its stored PDF equal to the source
        // byte for byte, so a partly written copy does not count.
        const QString name = QFileInfo(edit.value).completeBaseName();
        const QByteArray bytes = qztest::readFile(edit.value);
        for (const StoredEntry &entry : storedEntries(root)) {
            if (entry.name == name && !m_idsBefore.contains(entry.id)
                && qztest::readFile(root + QLatin1Char('/') + entry.id + QStringLiteral(".pdf"))
                    == bytes)
                return found(entry.id);
        }
        return false;
    }
    }
    return false;
}

} // namespace soak
