#include "platformhelpers.h"

#include "displaysleepinhibitor.h"
#include "export-responder.h"
#include "private-bus.h"

#include "library-test-support.h"

#include "library/documentimporter.h"
#include "localization/languagesettings.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using entrytest::FakeDocumentWorker;
using entrytest::FakeWorkerFactory;

// Stands in for the desktop's screen-saver service.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // Both kinds of call go into one list in order of arrival, so comparing it checks the order of
    // calls as well as their number.
    QStringList calls;

public Q_SLOTS:
    // Reached over the bus through ExportAllSlots, so the slot's name is the D-Bus method name and
    // the returned number is the reply the client gets.
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(QStringLiteral("Inhibit %1: %2").arg(application, reason));
        // Counts up before returning: the first request gets 41, the second 42. As no two cookies
        // are alike, a recorded UnInhibit shows which request it ends.
        return ++m_cookie;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }

private:
    uint m_cookie = 40;
};

namespace {

// Only the exact lower-case texts "true" and "false" turn into booleans. The first check needs a
// store without a window width, since it expects the caller's default of 1270 to come back.
TEST(PlatformHelpersSettings, StoredBooleanTextsComeBackAsBooleans)
{
    PlatformHelpers *helpers = PlatformHelpers::instance();
    EXPECT_EQ(helpers->getValue(PlatformHelpers::WindowWidth, 1270), QVariant(1270));
    helpers->setValue(PlatformHelpers::WindowWidth, 900);
    // Compared through toInt(), so it does not matter whether the store hands back a number or its
    // text.
    EXPECT_EQ(helpers->getValue(PlatformHelpers::WindowWidth, 1270).toInt(), 900);
    const std::vector<std::pair<QVariant, QVariant>> rows = {
        {QStringLiteral("true"), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("True"), QStringLiteral("True")},
        {QStringLiteral("1"), QStringLiteral("1")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.first.toString().toStdString());
        helpers->setValue(PlatformHelpers::Uninstalled, row.first);
        const QVariant value = helpers->getValue(PlatformHelpers::Uninstalled);
        // The type is checked apart from the value because QVariant can call numbers of different
        // types equal; a stored "true" has to come back as a real bool.
        EXPECT_EQ(value.typeId(), row.second.typeId());
        EXPECT_EQ(value, row.second);
    }
    // Empties the default settings store, so that values set here do not reach later tests.
    QSettings().clear();
}

// An empty variable counts as present for hasEnvironmentVariable() but not as set for
// envVariableIsSet().
TEST(PlatformHelpersEnvironment, TellsSetAndEmptyApart)
{
    // On Unix this leaves the variable present with an empty value; on Windows qputenv() would
    // remove it, and the two answers could not differ.
    qputenv("QZ_HELPERS_TEST_EMPTY", "");
    qputenv("QZ_HELPERS_TEST_SET", "1");
    PlatformHelpers *helpers = PlatformHelpers::instance();
    EXPECT_FALSE(helpers->envVariableIsSet(QStringLiteral("QZ_HELPERS_TEST_EMPTY")));
    EXPECT_TRUE(helpers->hasEnvironmentVariable(QStringLiteral("QZ_HELPERS_TEST_EMPTY")));
    EXPECT_TRUE(helpers->envVariableIsSet(QStringLiteral("QZ_HELPERS_TEST_SET")));
    EXPECT_FALSE(helpers->envVariableIsSet(QStringLiteral("QZ_HELPERS_TEST_UNSET")));
    qunsetenv("QZ_HELPERS_TEST_EMPTY");
    qunsetenv("QZ_HELPERS_TEST_SET");
}

TEST(PlatformHelpersAbout, IsThePreambleFollowedByTheLicences)
{
    const QString text = PlatformHelpers::instance()->aboutText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Corvantine is built on open-source software")));
    EXPECT_TRUE(text.contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
}

// The list's own remarks between the notices are in the person's language; the licence texts
// stay as their authors wrote them.
TEST(PlatformHelpersAbout, TheLicenceListsRemarksAreInTheChosenLanguage)
{
    // The expected texts are narrow literals that QString reads as UTF-8, so this source has to
    // stay in UTF-8 for the accented letters to match.
    struct Row
    {
        const char *language;
        QString fullTextBelow;
        QString sansFont;
    };
    const std::vector<Row> rows = {
        {"de", "LGPL-3 (vollständiger Text unten)", "Lato (die serifenlose Schrift der Seiten)"},
        {"fr", "LGPL-3 (texte complet ci-dessous)", "Lato (la police sans empattement des pages)"},
        {"es", "LGPL-3 (texto completo más abajo)", "Lato (la fuente sin serifa de las páginas)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.language);
        // Has to exist before aboutText() is called, as it sets the language the text is put
        // together in. It lasts for one row only.
        pefm::libs::localization::LanguageSettings settings(QString::fromLatin1(row.language));
        const QString text = PlatformHelpers::instance()->aboutText();
        EXPECT_TRUE(text.contains(row.fullTextBelow));
        EXPECT_TRUE(text.contains(row.sansFont));
        // Covers the serif and icon font remarks too, for which the rows give no translation: none
        // of them may be left in English.
        for (const char *english : {"(full text below)", "(the page sans font)",
                                    "(the page serif font)", "(the icon font)"})
            EXPECT_FALSE(text.contains(QLatin1String(english))) << english;
        EXPECT_TRUE(text.contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
    }
    // The default locale belongs to the whole process; without this the last row's Spanish could
    // carry over into later tests.
    QLocale::setDefault(QLocale::system());
}

class PlatformHelpersLibrary : public librarytest::LibraryTest
{
protected:
    void SetUp() override
    {
        shelltest::answerExports(workers, {}, &exports);
        // Both entries are written before loadLibrary(), so the library already knows them when a
        // test begins.
        folder = writeFolder(QStringLiteral("Folder"));
        document = writeDocument(QStringLiteral("Notes"));
        library = loadLibrary();
        importer = std::make_unique<pefm::libs::library::DocumentImporter>(library.get());
    }
    void TearDown() override
    {
        // The helpers outlive the fixture, so they let go first, while the library and importer
        // still exist. The importer goes next, before the library it was built on.
        helpers->shutDown();
        importer.reset();
    }

    PlatformHelpers *helpers = PlatformHelpers::instance();
    FakeWorkerFactory workers;
    std::vector<DocumentWorkerExportSettings> exports;
    entry::Id folder;
    entry::Id document;
    std::unique_ptr<pefm::libs::library::Library> library;
    std::unique_ptr<pefm::libs::library::DocumentImporter> importer;
};

// Each refusal has to happen inside the call, since nothing here waits. What the user can act on
// comes as errorMessage; a missing library only leaves a warning in the log.
TEST_F(PlatformHelpersLibrary, ExportRefusesWhatItCannotExport)
{
    struct Row
    {
        const char *name;
        QString path;
        entry::Id id;
        bool withLibrary;
        QStringList messages;
        QStringList warnings;
    };
    // exportFile() takes the text of a file URL, which is why the bare path in the first row is
    // refused.
    const QString target = QUrl::fromLocalFile(path(QStringLiteral("out"))).toString();
    const std::vector<Row> rows = {
        {"a plain path",
         QStringLiteral("C:\\Users\\me\\out.pdf"),
         document,
         true,
         {QStringLiteral("'C:\\Users\\me\\out.pdf' is not a local file.")},
         {}},
        {"a folder",
         target,
         folder,
         true,
         {QStringLiteral("'%1' is not a document.").arg(folder.toString())},
         {}},
        {"an unknown id",
         target,
         entry::Id(QStringLiteral("nothing")),
         true,
         {QStringLiteral("'nothing' is not a document.")},
         {}},
        {"no library", target, document, false, {}, {QStringLiteral("Library not set")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row because the helpers keep the last library given to them; null
        // stands for none.
        helpers->setLibrary(row.withLibrary ? library.get() : nullptr);
        QSignalSpy messages(helpers, &PlatformHelpers::errorMessage);
        qztest::CategoryLogCapture log("qz.peapp");
        helpers->exportFile(row.path, row.id, PlatformHelpers::ExportPdf);
        QStringList texts;
        for (const QList<QVariant> &message : messages)
            texts.append(message.at(0).toString());
        EXPECT_EQ(texts, row.messages);
        EXPECT_EQ(log.messages(QtWarningMsg), row.warnings);
        // The count runs over the whole table, so zero also shows that no earlier row started a
        // worker late.
        EXPECT_EQ(workers.created(), 0);
        EXPECT_TRUE(helpers->exportQueue().pendingTasks().empty());
    }
}

// The export dialog's folder is made before anything is exported into it; what stands in
// its way is reported.
TEST_F(PlatformHelpersLibrary, TheExportFolderIsMadeWhereItIsMissing)
{
    makeDir(QStringLiteral("there"));
    {
        QFile inTheWay(path(QStringLiteral("a file")));
        // Opening for writing is enough to create the empty file; the end of the block closes it.
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    struct Row
    {
        const char *name;
        QUrl folder;
        // Also true for a folder that was there before: the result says whether the folder can be
        // used, not whether it is new.
        bool made;
        QStringList messages;
    };
    // The message names a local folder by its path but a remote one by its full URL, as
    // toLocalFile() gives an empty text for a URL that is not a file.
    const QUrl file = QUrl::fromLocalFile(path(QStringLiteral("a file")));
    const QUrl remote(QStringLiteral("https://127.0.0.1/out"));
    const std::vector<Row> rows = {
        {"missing, with its parent",
         QUrl::fromLocalFile(path(QStringLiteral("new/Documents"))),
         true,
         {}},
        {"there already", QUrl::fromLocalFile(path(QStringLiteral("there"))), true, {}},
        {"a file of that name",
         file,
         false,
         {QStringLiteral("Unable to create '%1'").arg(file.toLocalFile())}},
        {"not a local file",
         remote,
         false,
         {QStringLiteral("Unable to create '%1'").arg(remote.toString())}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QSignalSpy messages(helpers, &PlatformHelpers::errorMessage);
        EXPECT_EQ(helpers->ensureFolder(row.folder), row.made);
        QStringList texts;
        for (const QList<QVariant> &message : messages)
            texts.append(message.at(0).toString());
        EXPECT_EQ(texts, row.messages);
        if (row.made) {
            EXPECT_TRUE(QFileInfo(row.folder.toLocalFile()).isDir());
        }
    }
}

TEST_F(PlatformHelpersLibrary, ExportRunsAsATaskAndReportsItsMessages)
{
    helpers->setLibrary(library.get());
    QSignalSpy messages(helpers, &PlatformHelpers::errorMessage);
    makeDir(QStringLiteral("out"));
    const QString target = QUrl::fromLocalFile(path(QStringLiteral("out"))).toString();
    struct Row
    {
        const char *name;
        QString password;
        bool keepPassword;
        QList<int> pages;
        // Differs from keepPassword in the first row: false is passed without a password, yet true
        // reaches the worker. With a password the caller's false goes through.
        bool expectedKeep;
        // An empty page list means no selection was made, so the flag is false; {2, 0} sets it.
        bool expectedSelection;
    };
    for (const Row &row : {
             // Without a password the keep flag stays at its default.
             Row {"no password", QString(), false, {}, true, false},
             Row {"a password", QStringLiteral("secret"), false, {2, 0}, false, true},
         }) {
        SCOPED_TRACE(row.name);
        // The spy serves both rows. With the first row's message still in it, the next wait would
        // end at once and read the old text.
        messages.clear();
        helpers->exportFile(target, document, PlatformHelpers::ExportPdf, row.password,
                            row.keepPassword, row.pages);
        ASSERT_TRUE(entrytest::waitUntil([&] { return messages.size() == 1; }));
        // Stops the test here, as back() on an empty vector is undefined.
        ASSERT_FALSE(exports.empty());
        const DocumentWorkerExportSettings settings = exports.back();
        EXPECT_EQ(settings.type, DocumentWorkerExportSettings::Type::Pdf);
        EXPECT_EQ(settings.password, row.password);
        EXPECT_EQ(settings.keepPassword, row.expectedKeep);
        // The pages must arrive in the order given: {2, 0} is not sorted into {0, 2}.
        EXPECT_EQ(settings.pages, row.pages);
        EXPECT_EQ(settings.hasPageSelection, row.expectedSelection);
        // The file takes the document's visible name inside the target folder. Only the start of
        // the message is compared, which leaves the rest of the file name open.
        EXPECT_TRUE(messages.at(0).at(0).toString().startsWith(
            QStringLiteral("Finished exporting 'Notes' to '%1/Notes").arg(path("out"))))
            << messages.at(0).at(0).toString().toStdString();
    }
}

TEST_F(PlatformHelpersLibrary, HandedOverFilesWaitForTheLibrary)
{
    // Without a library or importer nothing is imported.
    {
        // Relies on the helpers starting with neither importer nor library. The first call stops
        // at the missing importer, the second gets past it and stops at the missing library.
        qztest::CategoryLogCapture log("qz.peapp");
        helpers->openFile(QUrl::fromLocalFile(QStringLiteral("/x.pdf")));
        helpers->setDocumentImporter(importer.get());
        helpers->openFile(QUrl::fromLocalFile(QStringLiteral("/x.pdf")));
        EXPECT_EQ(log.messages(QtWarningMsg),
                  QStringList({"No document importer set, ignoring", "No library set, ignoring"}));
    }

    // A library that is not loaded yet takes the files once it is, in the order they came.
    auto loading = makeLibrary();
    pefm::libs::library::DocumentImporter waitingImporter(loading.get());
    helpers->setLibrary(loading.get());
    helpers->setDocumentImporter(&waitingImporter);
    QSignalSpy started(&waitingImporter, &pefm::libs::library::DocumentImporter::started);
    const QUrl first = QUrl::fromLocalFile(path(QStringLiteral("first.pdf")));
    const QUrl second = QUrl::fromLocalFile(path(QStringLiteral("second.pdf")));
    helpers->openFile(first);
    // Emitted from here as if a person had accepted the import. It must line up behind the file
    // from openFile(), though it came by another way.
    Q_EMIT helpers->documentAccepted(second, QStringLiteral("Second"), folder, false, false);
    // Gives an import that starts too early the chance to show itself before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(started.size(), 0);
    ASSERT_TRUE(loading->init());
    ASSERT_TRUE(entrytest::waitUntil([&] { return started.size() == 2; }));
    EXPECT_EQ(started.at(0).at(1).toUrl(), first);
    EXPECT_EQ(started.at(1).at(1).toUrl(), second);
    EXPECT_EQ(started.at(1).at(0).toString(), QStringLiteral("Second"));
    // The loading library and its importer are locals of this test, so the helpers must drop them
    // before they go out of scope.
    helpers->shutDown();
}

// Requests are not counted: two calls to inhibit are ended by a single restore.
TEST(DisplaySleep, TheLastRequestWinsOnTheScreenSaverService)
{
    shelltest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Service and client have a connection each, so the calls really cross the bus. Both live in
    // this thread, so the service answers only while the event loop runs.
    QDBusConnection service = bus.connect(QStringLiteral("screensaver-service"));
    FakeScreenSaver screenSaver;
    // The object is registered before the name, so whoever sees the name on the bus also finds the
    // object.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    DisplaySleepInhibitor inhibitor(bus.connect(QStringLiteral("screensaver-client")));
    QSignalSpy changes(&inhibitor, &DisplaySleepInhibitor::stateChanged);
    qztest::CategoryLogCapture log("qz.peapp");
    inhibitor.setInhibited(true, QStringLiteral("ScreenShare client active"));
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_TRUE(inhibitor.isInhibited());
    // A second caller asking for the same thing holds nothing more.
    inhibitor.setInhibited(true, QStringLiteral("ScreenShare client active"));
    // Another caller's restore ends it, whoever inhibited.
    inhibitor.setInhibited(false, QString());
    // The state changes at once, before the service has recorded the UnInhibit.
    EXPECT_FALSE(inhibitor.isInhibited());
    // Had the repeated request been sent too, the list would hold a second Inhibit and the
    // comparison below would fail.
    ASSERT_TRUE(entrytest::waitUntil([&] { return screenSaver.calls.size() == 2; }));
    const QString application = QCoreApplication::applicationName();
    EXPECT_EQ(
        screenSaver.calls,
        QStringList({"Inhibit " + application + ": ScreenShare client active", "UnInhibit 41"}));

    // A restore asked for before the service answered is carried out after its answer.
    screenSaver.calls.clear();
    changes.clear();
    // No events run between these two calls, so the cookie is not known yet when the restore is
    // asked for. UnInhibit has to wait for the answer, 42.
    inhibitor.setInhibited(true, QStringLiteral("again"));
    inhibitor.setInhibited(false, QString());
    ASSERT_TRUE(entrytest::waitUntil([&] { return screenSaver.calls.size() == 2; }));
    EXPECT_EQ(screenSaver.calls,
              QStringList({"Inhibit " + application + ": again", "UnInhibit 42"}));
    EXPECT_FALSE(inhibitor.isInhibited());
    // Success is logged at warning level as well, so a warning here does not mean a failure.
    EXPECT_EQ(log.messages(QtWarningMsg).first(),
              QStringLiteral("Succeeded to inhibit display sleep"));
}

// Nobody owns the screen-saver name on this bus, so the request fails. stateChanged still comes,
// which is how a caller learns that the attempt is over.
TEST(DisplaySleep, WithoutAServiceNothingIsHeld)
{
    shelltest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    DisplaySleepInhibitor inhibitor(bus.connect(QStringLiteral("lonely-client")));
    QSignalSpy changes(&inhibitor, &DisplaySleepInhibitor::stateChanged);
    qztest::CategoryLogCapture log("qz.peapp");
    inhibitor.setInhibited(true, QStringLiteral("ScreenShare client active"));
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_FALSE(inhibitor.isInhibited());
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList({"Failed to inhibit display sleep"}));
}

} // namespace

#include "platformhelpers-tests.moc"
