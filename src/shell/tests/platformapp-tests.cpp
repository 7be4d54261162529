#include "platformapp.h"

#include "clientid.h"
#include "platformhelpers.h"

#include "filesystem/file-system.h"
#include "http/manager.h"
#include "library/library.h"
#include "linkprovider/linkprovider.h"
#include "logout/logouthandler.h"
#include "network/authentication.h"
#include "scene/actions/editlock.h"
#include "user/userinfo.h"
#include "worker/registries.h"

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/server.h"

#include "failing-file-system.h"
#include "secret-service.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtQml>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<QString> servicesNamed(const qztest::CategoryLogCapture &log, const QString &verb)
{
    std::vector<QString> names;
    for (const QString &message : log.messages()) {
        if (message.startsWith(verb))
            names.push_back(message.mid(verb.size()));
    }
    return names;
}

PlatformApp *newApplication()
{
    return new PlatformApp(PeApp::Desktop, QStringLiteral("3.28.0"), QStringLiteral("1656"));
}

// The application fonts of one family: their ids are given out from 0 up, and an id that was
// never given (or whose font went) names no family.
int applicationFontsOf(const QString &family)
{
    int count = 0;
    for (int id = 0; id < 200; ++id)
        count += QFontDatabase::applicationFontFamilies(id).contains(family) ? 1 : 0;
    return count;
}

class PlatformAppTest : public testing::Test
{
protected:
    // The account keeps its tokens in the secret service: one of these tests' own, started
    // for them alone so that the death tests of this executable start without it. It stays
    // until the application object goes: the keychain's GLib connection to that bus ends the
    // whole process with SIGTERM when the bus closes while the event loop still runs.
    static void SetUpTestSuite()
    {
        secretService = new settingstest::PrivateSecretService();
        qAddPostRoutine([] {
            delete secretService;
            secretService = nullptr;
        });
    }
    void SetUp() override
    {
        ASSERT_TRUE(secretService->error().isEmpty()) << secretService->error().toStdString();
    }
    static inline settingstest::PrivateSecretService *secretService = nullptr;

    void TearDown() override
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }
};

// The services start in the order in which they build on each other and go in the reverse
// of their declaration; the engine goes before every service, since QML still binds to them.
TEST_F(PlatformAppTest, StartsAndStopsTheServicesInOrder)
{
    qztest::CategoryLogCapture log("qz.peapp");
    {
        std::unique_ptr<PlatformApp> application(newApplication());
        application->start();
        ASSERT_NE(application->engine(), nullptr);
        EXPECT_EQ(application->engine()->property("PeApp").value<PeApp *>(), application.get());
        EXPECT_EQ(application->clientId().size(), 36);
        EXPECT_TRUE(application->canUpdateThroughSparkle());
        EXPECT_TRUE(application->sparkleEnabled());
        // Without a signed-in account that may edit, documents open read-only.
        EXPECT_TRUE(scene::editLock.load());
        // Workers find a maker for every file type the program renders or exports.
        EXPECT_TRUE(rendererRegistry.contains(QStringLiteral("pdf")));
        for (const char *type : {"pdf", "svg", "png", "html", "qzdoc"})
            EXPECT_TRUE(exporterRegistry.contains(QString::fromLatin1(type))) << type;
        EXPECT_EQ(application->library()->basePath(),
                  QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                      + QLatin1Char('/'));
        EXPECT_TRUE(QFileInfo(application->libraryFolder()).isDir());
    }
    // Shutting down drops them before the services go.
    EXPECT_FALSE(rendererRegistry.contains(QStringLiteral("pdf")));
    EXPECT_FALSE(exporterRegistry.contains(QStringLiteral("pdf")));
    const std::vector<QString> created = {
        "Settings",
        "UserInfo",
        "NetworkClient",
        "HttpManager",
        "Authentication",
        "FileSystem",
        "DocumentWorkerSettings",
        "Library",
        "DocumentSelection",
        "LibraryController",
        "DocumentController",
        "DocumentImporter",
        "Templates",
        "Recognizer",
        "SyncInterface",
        "HandwritingLanguageModel",
        "Clipboard",
        "LogoutHandler",
        "LinkProvider",
        "LinkProviderWrapper",
        "Notifications",
        "ScreenShareClient",
        "TextColumn",
        "LanguageSettings",
        "Updater",
    };
    EXPECT_EQ(servicesNamed(log, QStringLiteral("Creating ")), created);
    const std::vector<QString> destroyed = {
        "Updater",
        "LinkProviderWrapper",
        "LinkProvider",
        "LanguageSettings",
        "Recognizer",
        "DocumentSelection",
        "DocumentController",
        "LibraryController",
        "Library",
        "DocumentImporter",
        "Settings",
        "LogoutHandler",
        "Clipboard",
        "SyncInterface",
        "HandwritingLanguageModel",
        "UserInfo",
        "TextColumn",
        "Notifications",
        "NetworkClient",
        "Templates",
        "Authentication",
        "HttpManager",
        "DocumentWorkerSettings",
        "FileSystem",
    };
    EXPECT_EQ(servicesNamed(log, QStringLiteral("Destroying ")), destroyed);
    const auto messages = log.messages();
    const auto engineGone
        = std::find(messages.begin(), messages.end(), QStringLiteral("Deleting the QML engine"));
    const auto firstDestroyed
        = std::find_if(messages.begin(), messages.end(), [](const QString &m) {
              return m.startsWith(QStringLiteral("Destroying "));
          });
    EXPECT_LT(engineGone, firstDestroyed);
    // The id outlives the run.
    EXPECT_TRUE(QFile::exists(shell::clientIdFilePath()));
}

// An application that never started holds nothing, and taking it down releases nothing.
TEST_F(PlatformAppTest, AnApplicationThatNeverStartedGoesQuietly)
{
    qztest::CategoryLogCapture log("qz.peapp");
    delete newApplication();
    EXPECT_TRUE(servicesNamed(log, QStringLiteral("Destroying ")).empty());
    EXPECT_TRUE(log.messages(QtWarningMsg).isEmpty());
}

// A library left behind by an uninstalled copy goes before the first load, once.
TEST_F(PlatformAppTest, ALeftoverLibraryIsRemovedAfterAnUninstall)
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(qztest::writeFile(root + QStringLiteral("/leftover"), "x"));
    PlatformHelpers::instance()->setValue(PlatformHelpers::Uninstalled, true);
    {
        std::unique_ptr<PlatformApp> application(newApplication());
        application->start();
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/leftover")));
        EXPECT_TRUE(QFileInfo(root).isDir());
        EXPECT_EQ(PlatformHelpers::instance()->getValue(PlatformHelpers::Uninstalled), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return application->library()->isReady(); }, 10000));
    }
    // Without the mark the next start keeps what the library holds.
    ASSERT_TRUE(qztest::writeFile(root + QStringLiteral("/kept"), "x"));
    std::unique_ptr<PlatformApp> application(newApplication());
    application->start();
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/kept")));
}

// A network that is there, whatever this machine's is.
class OnlineLink : public LinkProvider
{
public:
    Availability availability() const override { return Online; }
};

// GUI tests hold the requests offline whatever the network does; the QML face still shows
// the network as it is.
TEST_F(PlatformAppTest, TheNetworkCanBeHeldOfflineForGuiTests)
{
    const std::vector<std::pair<const char *, bool>> rows
        = {{nullptr, true}, {"1", true}, {"0", false}};
    for (const auto &[value, requestsGo] : rows) {
        if (value)
            qputenv("SQUISH_NETWORK_ONLINE", value);
        std::unique_ptr<PlatformApp> application(newApplication());
        application->linkProvider() = std::make_shared<OnlineLink>();
        application->start();
        EXPECT_EQ(application->httpManager()->networkAvailable(), requestsGo)
            << (value ? value : "unset");
        QObject *shown = application->engine()->singletonInstance<QObject *>(
            qmlTypeId("com.corvantine", 1, 0, "LinkProvider"));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->property("isOnline").toBool()) << (value ? value : "unset");
        application.reset();
        qunsetenv("SQUISH_NETWORK_ONLINE");
    }
}

// The language settings of a started application, as QML reaches them.
QObject *languageSettingsOf(PlatformApp &application)
{
    return application.engine()->singletonInstance<QObject *>(
        qmlTypeId("com.corvantine", 1, 0, "LanguageSettings"));
}

// The language chosen last is the one the next start begins with.
TEST_F(PlatformAppTest, TheChosenLanguageIsKeptForTheNextStart)
{
    PlatformHelpers::instance()->setValue(PlatformHelpers::LanguageCode, QStringLiteral("de"));
    {
        std::unique_ptr<PlatformApp> application(newApplication());
        application->start();
        QObject *language = languageSettingsOf(*application);
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(language->property("languageCode").toString(), QStringLiteral("de"));
        ASSERT_TRUE(language->setProperty("languageCode", QStringLiteral("fr")));
        EXPECT_EQ(PlatformHelpers::instance()->getValue(PlatformHelpers::LanguageCode),
                  QStringLiteral("fr"));
    }
    std::unique_ptr<PlatformApp> application(newApplication());
    application->start();
    EXPECT_EQ(languageSettingsOf(*application)->property("languageCode").toString(),
              QStringLiteral("fr"));
    application.reset();
    // The next test's program starts in the system's language again.
    PlatformHelpers::instance()->setValue(PlatformHelpers::LanguageCode, QString());
}

TEST_F(PlatformAppTest, BlockedUpdatesLeaveNoUpdater)
{
    qputenv("QZ_BLOCK_UPDATES", "1");
    {
        std::unique_ptr<PlatformApp> application(newApplication());
        application->start();
        EXPECT_FALSE(application->canUpdateThroughSparkle());
        EXPECT_TRUE(application->sparkleEnabled());
        qztest::CategoryLogCapture log("qz.peapp");
        application->checkForUpdate();
        EXPECT_TRUE(log.records().empty());
    }
    qunsetenv("QZ_BLOCK_UPDATES");
}

// A sync interface whose sync is still running when the account logs out.
class RunningSync : public pefm::libs::logout::LogoutSyncSource
{
public:
    bool isSyncing() const override { return syncing; }
    bool hasFailure() const override { return false; }
    void requestLogoutSync() override { }
    void finish()
    {
        syncing = false;
        Q_EMIT isSyncingChanged(false);
    }
    bool syncing = true;
};

// The library folder goes only once sync has stopped, or a sync still writing would put
// files back into it; the account is logged out at once all the same.
TEST_F(PlatformAppTest, LogoutRemovesTheLibraryFolderOnceSyncHasStopped)
{
    RunningSync sync;
    std::unique_ptr<PlatformApp> application(newApplication());
    application->syncInterface() = DependencyWrapper<pefm::libs::logout::LogoutSyncSource>(&sync);
    application->start();
    const QString folder = application->libraryFolder();
    EXPECT_EQ(application->trashedLibraryFolder(), folder + QStringLiteral(".trashed"));
    ASSERT_TRUE(FileSystem::instance().writeFile(folder + QStringLiteral("/note"), "x"));
    QSignalSpy removed(application.get(), &PlatformApp::libraryRemoved);

    qztest::CategoryLogCapture log("qz.logout");
    application->logout();
    EXPECT_EQ(log.messages(QtInfoMsg), QStringList {QStringLiteral("Logout requested")});
    QTest::qWait(50);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/note")));
    EXPECT_EQ(removed.count(), 0);

    sync.finish();
    ASSERT_TRUE(removed.wait(5000));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(application->trashedLibraryFolder()));
    application.reset();
}

// A library that cannot be moved aside stays whole, and the user hears of it.
TEST_F(PlatformAppTest, LogoutKeepsTheLibraryWhenItCannotBeMoved)
{
    fstest::FailingFileSystem fileSystem;
    std::unique_ptr<PlatformApp> application(newApplication());
    application->fileSystem() = DependencyWrapper<FileSystem>(&fileSystem);
    application->start();
    const QString folder = application->libraryFolder();
    ASSERT_TRUE(fileSystem.writeFile(folder + QStringLiteral("/note"), "x"));
    fileSystem.fail(fstest::FailingFileSystem::Operation::Rename);
    QSignalSpy failed(application.get(), &PlatformApp::libraryRemovalFailed);
    QSignalSpy removed(application.get(), &PlatformApp::libraryRemoved);

    qztest::CategoryLogCapture log("qz.peapp");
    application->logout();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), folder);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/note")));
    EXPECT_FALSE(QFileInfo::exists(application->trashedLibraryFolder()));
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 1)
        << log.messages(QtWarningMsg).join('\n').toStdString();

    // The next login finds the library again.
    fileSystem.heal(fstest::FailingFileSystem::Operation::Rename);
    application->login();
    EXPECT_TRUE(QTest::qWaitFor([&] { return application->library()->isReady(); }, 10000));
    application.reset();
}

// Pairing with the cloud fills the user information from the token and unlocks editing
// when the account may edit; logging out locks it again and removes the library folder.
TEST_F(PlatformAppTest, TheAccountFollowsTheCloudsTokens)
{
    localcloud::testing::Server cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
    {
        localcloud::testing::pointRequestsAt(cloud);
    }
    std::unique_ptr<PlatformApp> application(newApplication());
    application->start();
    EXPECT_TRUE(application->userInfo()->id().isEmpty());
    EXPECT_TRUE(scene::editLock.load());

    application->authentication()->legacyLogin(cloud.newCode());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !application->userInfo()->id().isEmpty(); }, 15000))
        << cloud.log().toStdString();
    EXPECT_TRUE(application->authentication()->loggedIn());
    EXPECT_FALSE(scene::editLock.load());

    QSignalSpy removed(application.get(), &PlatformApp::libraryRemoved);
    application->logout();
    // The login's first sync may still be running: the folder goes once it has stopped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return removed.count() == 1; }, 10000));
    EXPECT_FALSE(application->authentication()->loggedIn());
    EXPECT_TRUE(application->userInfo()->id().isEmpty());
    EXPECT_TRUE(scene::editLock.load());
    application.reset();
    QSettings().clear();
}

// The books' serif (upright and italic) is in the font database before the first book is laid
// out: opening, importing or exporting a book makes its renderer through the maker the start
// registers. It is added once, however many books follow. This machine may have a system
// font of the same family; only the program's own files count here.
TEST_F(PlatformAppTest, TheBooksSerifIsThereForTheFirstBook)
{
    const QString family = QStringLiteral("EB Garamond");
    std::unique_ptr<PlatformApp> application(newApplication());
    application->start();
    ASSERT_TRUE(rendererRegistry.contains(QStringLiteral("epub")));
    EXPECT_NE(rendererRegistry.create(QStringLiteral("epub")), nullptr);
    EXPECT_EQ(applicationFontsOf(family), 2);
    EXPECT_NE(rendererRegistry.create(QStringLiteral("epub")), nullptr);
    EXPECT_EQ(applicationFontsOf(family), 2);
}

// What QML may create, what it may only use, and the value types that travel through
// queued signals and QVariant, once the application has registered them.
TEST_F(PlatformAppTest, RegistersItsTypesForQml)
{
    std::unique_ptr<PlatformApp> application(newApplication());
    application->start();
    for (const char *name :
         {"QAbstractSocket::SocketError", "SceneParticipant::SelectionMode",
          "std::shared_ptr<Document>", "QVector<std::shared_ptr<SceneItem>>", "Page::StatusCode",
          "Page::Status", "QList<Scene::LayerState>", "SceneParticipant::TextCursorState",
          "DocumentIO::LoadErrorType", "Line", "QList<PageSearchResult>", "QList<DocumentChapter>",
          "std::vector<SceneLink>", "SceneKeyHandlerAction", "qsizetype"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;

    struct Row
    {
        const char *type;
        // Empty when QML may create it.
        const char *refusal;
    };
    const std::vector<Row> rows = {
        {"DocumentIO", "Error: only enums"},
        {"Line", "Line is not a QML item; it is created from native code"},
        {"Page", "Page is not a QML item"},
        {"PageSearchResult", "PageSearchResult is not a QML item"},
        {"SceneRenderContext", "SceneRenderContext is not a QML item"},
        {"DocumentWorker", "DocumentWorker is not a QML item"},
        {"ParagraphStyle", "ParagraphStyle is not a QML item"},
        {"Triangle", ""},
        {"PagePickerModel", ""},
    };
    for (const Row &row : rows) {
        QQmlComponent component(application->engine());
        component.setData(QByteArray("import QtQuick\nimport com.corvantine 1.0\nItem { ")
                              + row.type + " {} }",
                          QUrl(QStringLiteral("qrc:/registration-test.qml")));
        std::unique_ptr<QObject> made(component.create());
        if (*row.refusal) {
            EXPECT_EQ(made, nullptr) << row.type;
            EXPECT_TRUE(component.errorString().contains(QLatin1String(row.refusal)))
                << row.type << ": " << component.errorString().toStdString();
        } else {
            EXPECT_NE(made, nullptr) << row.type << ": " << component.errorString().toStdString();
        }
    }
}

// Thumbnails drawn by an older version are removed once, when the library is first ready;
// a version this program does not know is left alone.
TEST_F(PlatformAppTest, OldThumbnailsAreRemovedOnceTheLibraryIsReady)
{
    struct Row
    {
        QVariant stored;
        bool thumbnailsStay;
        int storedAfter;
        bool warned;
    };
    const std::vector<Row> rows = {
        {QVariant(), false, 2, false},
        {1, false, 2, false},
        {2, true, 2, false},
        {3, true, 3, true},
    };
    const QString key = QStringLiteral("Migration/ThumbnailVersion");
    for (const Row &row : rows) {
        const QString stored
            = row.stored.isValid() ? row.stored.toString() : QStringLiteral("none");
        const QString root
            = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
        const QString id = QStringLiteral("6f0d9bde-5d52-4a61-9d57-2f2ab1f6c2a1");
        QDir().mkpath(root + id + QStringLiteral(".thumbnails"));
        qztest::writeFile(
            root + id + QStringLiteral(".metadata"),
            QJsonDocument(QJsonObject {{"type", "DocumentType"}, {"visibleName", "Notes"}})
                .toJson());
        qztest::writeFile(root + id + QStringLiteral(".thumbnails/0.png"), "png");
        if (row.stored.isValid())
            QSettings().setValue(key, row.stored);
        {
            qztest::CategoryLogCapture log("qz.peapp");
            std::unique_ptr<PlatformApp> application(newApplication());
            application->start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return application->library()->isReady(); }, 10000))
                << stored.toStdString();
            EXPECT_EQ(QFileInfo::exists(root + id + QStringLiteral(".thumbnails/0.png")),
                      row.thumbnailsStay)
                << stored.toStdString();
            EXPECT_EQ(QSettings().value(key).toInt(), row.storedAfter) << stored.toStdString();
            const QStringList warning
                = log.messages(QtWarningMsg)
                      .filter(QStringLiteral(
                          "got too high thumbnail version 3 when I only understand 2"));
            EXPECT_EQ(warning.size(), row.warned ? 1 : 0) << stored.toStdString();
        }
        QSettings().remove(QStringLiteral("Migration"));
        QDir(root).removeRecursively();
    }
}

} // namespace
