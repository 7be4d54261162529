// Documents in the program's own window, as a person uses them: the program is paired with the
// local cloud by typing a one-time code, a notebook of the library is opened with a double
// click, strokes are drawn with the mouse and the document is closed; the page file on disk
// then holds the strokes. The document view matches the committed picture of it (checked by
// eye; QZ_UPDATE_REFERENCES=1 rewrites it). Documents that cannot be opened stay closed, a
// document in a window of its own is let go when that window closes, and an account without
// the right to edit gets a page that takes no ink.

#include "window-account.h"
#include "window-program.h"

#include "secret-service.h"

#include "worker/page/pageio.h"

#include "filesystem/file-system.h"

#include "scene/scene.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

// Last: it brings Xlib's macros.
#include "window-x11.h"

namespace {

using windowtest::ProgramRun;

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

QString libraryRoot(const QString &home)
{
    return home + QStringLiteral("/xdg_data_home/corvantine/desktop");
}

void writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QJsonDocument(object).toJson());
}

void storeDocument(const QString &root, const StoredDocument &document)
{
    QDir().mkpath(root + QLatin1Char('/') + document.id);
    writeJson(root + QLatin1Char('/') + document.id + QStringLiteral(".metadata"),
              {{"type", "DocumentType"},
               {"visibleName", document.name},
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

// Strokes in the page file, or -1 while there is no readable file.
int strokesOnDisk(const QString &path)
{
    if (!QFile::exists(path))
        return -1;
    Scene scene;
    if (!PageIO::readSceneFile(path, scene, 0).success)
        return -1;
    int strokes = 0;
    for (const auto &node : scene.tree().sortedNodes())
        strokes += static_cast<int>(node->items(SceneItem::Line).size());
    return strokes;
}

// Until two pictures of the window a moment apart agree and differ from `before` in more
// than the `least` share of their pixels.
QImage waitForChange(const windowtest::ShownWindow &window, const QImage &before,
                     double least = 0.01, int timeoutMs = 30000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QImage last = windowtest::grabWindow(window);
    while (elapsed.elapsed() < timeoutMs) {
        QTest::qWait(300);
        const QImage now = windowtest::grabWindow(window);
        if (windowtest::differingShare(now, before) > least
            && windowtest::differingShare(now, last) < 0.0005)
            return now;
        last = now;
    }
    return {};
}

// Dark pixels within a few pixels of a point.
bool inkNear(const QImage &image, QPoint at)
{
    for (int y = at.y() - 4; y <= at.y() + 4; ++y) {
        for (int x = at.x() - 4; x <= at.x() + 4; ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

bool waitForTitle(windowtest::XInput &x, unsigned long window, const QString &title,
                  int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return x.title(window) == title; }, timeoutMs);
}

// Where things are in the window (window coordinates), as the committed pictures show them.
const QPoint kFirstCell(260, 230);
const QPoint kSecondCell(470, 230);
const QPoint kThirdCell(680, 230);
const QPoint kCloseDocumentButton(40, 62);
const QPoint kPreviousPageButton(1057, 62);
const QPoint kNextPageButton(1211, 62);

// The program with a library of three documents, paired with a local cloud by a typed code.
class DocumentWindow : public ::testing::Test
{
protected:
    StoredDocument notes {QStringLiteral("Notes"), 1700000300000, 1, false, 2};
    StoredDocument future {QStringLiteral("Future"), 1700000200000, 99};
    StoredDocument locked {QStringLiteral("Locked"), 1700000100000, 1, true};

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
        QProcessEnvironment extra;
        if (qEnvironmentVariableIsSet("QZ_PROGRAM_LOG_RULES"))
            extra.insert(QStringLiteral("QT_LOGGING_RULES"),
                         qEnvironmentVariable("QZ_PROGRAM_LOG_RULES"));
        program = std::make_unique<ProgramRun>(home.path(), extra);
        const auto shown = program->waitForWindow();
        if (!shown) {
            ADD_FAILURE() << program->output().toStdString();
            return false;
        }
        window = *shown;
        QTest::qWait(500);
        const QImage wizard = windowtest::grabWindow(window);
        const QString code = cloud.newCode();
        x.focus(window.id);
        QTest::qWait(200);
        x.type(code);
        x.pressReturn();
        library = waitForChange(window, wizard);
        if (library.isNull()) {
            ADD_FAILURE() << "the library did not show\n" << program->output().toStdString();
            return false;
        }
        // The thumbnails come in the background.
        QTest::qWait(1500);
        library = windowtest::grabWindow(window);
        return true;
    }

    QPoint onScreen(QPoint inWindow) const { return window.position + inWindow; }
    QString pagePath(const StoredDocument &document) const
    {
        return libraryRoot(home.path()) + QLatin1Char('/') + document.id + QLatin1Char('/')
            + document.pageId + QStringLiteral(".qz");
    }

    // Opens the document of a cell of the grid and waits until its page is on screen.
    QImage openByDoubleClick(QPoint cell)
    {
        x.doubleClick(onScreen(cell));
        return waitForChange(window, library);
    }

    // The secret service keeps its keyring in this process's data folder: a test that runs
    // after another in the same process would find the account of the one before.
    struct FreshKeyring
    {
        FreshKeyring()
        {
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                 + QStringLiteral("/keyrings"))
                .removeRecursively();
        }
    } freshKeyring;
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

TEST_F(DocumentWindow, DrawsOnANotebookPageAndTheClosedDocumentHoldsTheStrokes)
{
    ASSERT_TRUE(signIn());
    EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine"));

    const QImage opened = openByDoubleClick(kFirstCell);
    ASSERT_FALSE(opened.isNull()) << program->output().toStdString();
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Notes")));
    // The page needs a moment to take input after its first tiles.
    QTest::qWait(1000);

    x.drag(onScreen({300, 300}), onScreen({700, 340}));
    x.drag(onScreen({320, 400}), onScreen({680, 380}));
    QTest::qWait(1500);

    const auto drawn = windowtest::compareWithReference(windowtest::grabWindow(window),
                                                        QStringLiteral("document-view.png"));
    EXPECT_LT(drawn.share, 0.01) << drawn.describe();

    // The next page is blank; back again, the strokes are still there.
    const QPoint onStroke(500, 320);
    ASSERT_TRUE(inkNear(drawn.shown, onStroke));
    x.click(onScreen(kNextPageButton));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !inkNear(windowtest::grabWindow(window), onStroke); }, 10000));
    x.click(onScreen(kPreviousPageButton));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return windowtest::differingShare(windowtest::grabWindow(window), drawn.shown) < 0.001;
        },
        10000));

    // Closing the document lets it go, and its page is stored.
    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return strokesOnDisk(pagePath(notes)) == 2; }, 20000))
        << "strokes on disk: " << strokesOnDisk(pagePath(notes)) << "\n"
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// Documents that cannot be opened as they are: the window says why or asks first, and the
// document stays closed (the title names no document) until the person says otherwise.
TEST_F(DocumentWindow, DocumentsThatCannotOpenAsTheyAreStayClosed)
{
    ASSERT_TRUE(signIn());
    const struct
    {
        const char *name;
        QPoint cell;
        const char *reference;
    } rows[] = {
        // A format newer than this program reads: the unsupported-version dialog.
        {"newer format", kSecondCell, "unsupported-version-dialog.png"},
        // A password-locked document asks for its password; Escape cancels.
        {"password", kThirdCell, "password-dialog.png"},
    };
    for (const auto &row : rows) {
        x.doubleClick(onScreen(row.cell));
        const QImage asked = waitForChange(window, library);
        ASSERT_FALSE(asked.isNull()) << row.name;
        const auto shown
            = windowtest::compareWithReference(asked, QString::fromLatin1(row.reference));
        EXPECT_LT(shown.share, 0.01) << row.name << ": " << shown.describe();
        EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine")) << row.name;

        x.pressEscape();
        const QImage after = waitForChange(window, asked);
        ASSERT_FALSE(after.isNull()) << row.name;
        // The library again, no longer dimmed by a dialog (the double click left the cell
        // selected, so the picture is not quite the one before).
        EXPECT_EQ(after.pixel(1200, 800), qRgb(255, 255, 255)) << row.name;
        EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine")) << row.name;
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A document in a window of its own holds the document open until that window closes: the
// stroke drawn there reaches the page file once Escape has closed the window, and the main
// window never showed the document.
TEST_F(DocumentWindow, ClosingTheDocumentsOwnWindowLetsTheDocumentGo)
{
    ASSERT_TRUE(signIn());
    x.click(onScreen(kFirstCell), 3);
    QTest::qWait(500);
    x.click(onScreen(kFirstCell + QPoint(30, 15)));

    const QString title = QStringLiteral("Corvantine - Notes");
    windowtest::XWindowInfo child;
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
    EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine"));
    QTest::qWait(2000);
    const QPoint origin = child.geometry.topLeft();
    x.drag(origin + QPoint(200, 300), origin + QPoint(600, 360));
    QTest::qWait(1000);
    // While the window is open the stroke waits for a quiet moment (ten seconds) before it
    // is stored; letting the document go stores it at once.
    EXPECT_NE(strokesOnDisk(pagePath(notes)), 1);

    x.focus(child.id);
    QTest::qWait(200);
    x.pressEscape();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &shown : x.topLevelWindows()) {
                if (shown.id == child.id)
                    return false;
            }
            return true;
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return strokesOnDisk(pagePath(notes)) == 1; }, 6000))
        << "strokes on disk: " << strokesOnDisk(pagePath(notes)) << "\n"
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// An account whose token lacks the editing scope opens documents to read: a drag over the
// page leaves it as it was, on screen and on disk.
TEST_F(DocumentWindow, WithoutTheEditScopeAPageTakesNoInk)
{
    localcloud::testing::ServerOptions options;
    options.scopes = QStringLiteral("sync:tortoise hws");
    ASSERT_TRUE(signIn(options));
    const QImage opened = openByDoubleClick(kFirstCell);
    ASSERT_FALSE(opened.isNull()) << program->output().toStdString();
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Notes")));
    QTest::qWait(1000);
    const QImage before = windowtest::grabWindow(window);

    x.drag(onScreen({300, 300}), onScreen({700, 340}));
    QTest::qWait(1500);
    EXPECT_LT(windowtest::differingShare(windowtest::grabWindow(window), before), 0.0005);

    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    QTest::qWait(2000);
    EXPECT_LE(strokesOnDisk(pagePath(notes)), 0);
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

} // namespace
