// Starting and stopping the program: its command line, its data folder, SIGTERM.

#include "checksums.h"
#include "file-mode.h"
#include "handwriting-body.h"
#include "pairing.h"

#include "testsupport/environment.h"
#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lctest;
using localcloud::testing::ServerOptions;

struct ProgramRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun runProgram(const QStringList &arguments)
{
    QProcess process;
    qztest::tieToTest(process);
    process.start(Server::executablePath(), arguments);
    ProgramRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

TEST(LocalCloudLifecycle, stopsCleanlyOnSigtermAndKeepsItsFilesPrivate)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    EXPECT_EQ(server.startCode().size(), 8);
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    EXPECT_EQ(server.exitCode(), 0);

    const QDir folder(server.dataFolder());
    EXPECT_EQ(lctest::fileMode(folder.path()), 0700u);
    for (const char *name : {"ca-key.pem", "server-key.pem", "signing.key", "state.json"})
        EXPECT_EQ(lctest::fileMode(folder.filePath(name)), 0600u) << name;
    EXPECT_TRUE(QFile::exists(folder.filePath("ca.pem")));
}

// Qt logs until the last moment of the exit (the unloading of its plugins, at debug level),
// and every line goes through the handler that takes the secrets out.
TEST(LocalCloudLifecycle, endsCleanlyOnSigtermAtEveryLogLevel)
{
    for (const char *rules : {"*.debug=false", "*.debug=true"}) {
        SCOPED_TRACE(rules);
        const qztest::EnvironmentVariable logging("QT_LOGGING_RULES", rules);
        Server server;
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        // Waits 15 s for the exit before it kills the service and fails.
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
        EXPECT_EQ(server.exitCode(), 0);
        // An expression of the handler used after its destruction says so, where it does not
        // crash the exit or, in an optimised build, deadlock it.
        EXPECT_FALSE(server.log().contains("invalid QRegularExpression"))
            << server.log().right(2000).toStdString();
    }
}

// Each thread of the service takes a while to end once its work is done, as on a busy machine
// where one is left unscheduled just after its QThread's wait() returned. Qt lets go of a
// thread's data as the thread itself ends, and not at all once the process's exit has begun:
// the reading thread, the threads of Qt's pool that drew a page and the blob workers have to
// end before the process does. The stop fails on the leak check's report, and on any thread
// still ending when the exit began.
TEST(LocalCloudLifecycle, itsThreadsHaveEndedBeforeTheProcessEndsWhenEachEndsSlowly)
{
    const std::optional<hershey::Font> font = hershey::Font::load();
    ASSERT_TRUE(font) << "hershey-fonts-data is missing";
    using Work = std::function<int(HttpsClient &, const PairedDevice &)>;
    const struct
    {
        const char *name;
        Work work;
    } rows[] = {
        {"started and stopped", [](HttpsClient &, const PairedDevice &) { return 200; }},
        {"a page read",
         [&font](HttpsClient &client, const PairedDevice &device) {
             const QJsonObject body = lctest::handwritingBody(lctest::writtenPage(*font, 4));
             return client
                 .post("/convert/v1/handwriting", QJsonDocument(body).toJson(),
                       HttpsClient::bearer(device.userToken))
                 .status;
         }},
        {"a blob stored",
         [](HttpsClient &client, const PairedDevice &device) {
             const QByteArray blob(256 * 1024, 'b');
             HttpsClient::Headers headers = HttpsClient::bearer(device.userToken);
             headers.emplace_back("x-goog-hash", localcloud::googHashOf(blob));
             return client
                 .send("PUT", "/sync/v3/files/" + QString::fromLatin1(localcloud::sha256Hex(blob)),
                       blob, headers)
                 .status;
         }},
    };
    for (const auto &row : rows) {
        Server server;
        ServerOptions options;
        options.launcher
            = {QStringLiteral("env"), QStringLiteral("LD_PRELOAD=" LOCALCLOUD_SLOW_THREAD_END)};
        ASSERT_TRUE(server.start(options))
            << row.name << ": " << server.errorString().toStdString();
        HttpsClient client(server.url(), server.sslConfiguration());
        // Tesseract reads a page in seconds, and beside a full sanitizer run in many times that.
        client.timeout = std::chrono::minutes(3);
        const PairedDevice device = pairDevice(server, client, "desktop-1");
        ASSERT_FALSE(device.userToken.isEmpty()) << row.name;
        EXPECT_EQ(row.work(client, device), 200) << row.name;
        EXPECT_TRUE(server.stop()) << row.name << ": " << server.log().toStdString();
    }
}

TEST(LocalCloudLifecycle, logHoldsNoCodesOrTokens)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    HttpsClient client(server.url(), server.sslConfiguration());
    const QString code = server.newCode();
    const PairedDevice device = pairDevice(server, client, "desktop-1");
    ASSERT_FALSE(device.userToken.isEmpty());
    ASSERT_TRUE(server.stop());
    const QByteArray log = server.log();
    EXPECT_TRUE(log.contains("paired device")) << log.toStdString();
    for (const QByteArray &secret : {server.startCode().toUtf8(), code.toUtf8(), device.deviceToken,
                                     device.userToken, device.deviceToken.split('.').last()}) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
    }
}

TEST(LocalCloudLifecycle, secondServiceOnTheSameFolderIsRefused)
{
    Server first;
    ASSERT_TRUE(first.start());
    const ProgramRun second = runProgram({"--data", first.dataFolder(), "--port", "0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains("another localcloud uses")) << second.err.toStdString();
}

TEST(LocalCloudLifecycle, portInUseIsReported)
{
    Server first;
    ASSERT_TRUE(first.start());
    qztest::TempDir dir;
    const ProgramRun second
        = runProgram({"--data", dir.filePath("data"), "--port", QString::number(first.port())});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains("cannot listen on 127.0.0.1:")) << second.err.toStdString();
}

TEST(LocalCloudLifecycle, damagedStateStopsTheStartAndStaysAsItIs)
{
    qztest::TempDir dir;
    const QString state = dir.writeFile("data/state.json", "{\"version\": 1, \"devices\": ");
    const ProgramRun run = runProgram({"--data", dir.filePath("data"), "--port", "0"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("is damaged")) << run.err.toStdString();
    EXPECT_EQ(qztest::readFile(state), "{\"version\": 1, \"devices\": ");
}

// What another user made in the data folder, or can change there, is never served: a schema
// of theirs would reach the owner's devices. Tests run as root: the other user is an id that
// owns the path, with no account behind it.
TEST(LocalCloudLifecycle, dataFolderThatAnotherUserOwnsOrCanWriteIsRefused)
{
    constexpr uid_t OtherUser = 12345;
    const auto own = [](const QString &path, uid_t user) {
        return ::lchown(QFile::encodeName(path).constData(), user, gid_t(-1)) == 0;
    };
    const auto setModes = [](const QString &path, mode_t modes) {
        return ::chmod(QFile::encodeName(path).constData(), modes) == 0;
    };
    const struct
    {
        const char *name;
        // Spoils the data folder of a service that ran; gives the path refused.
        std::function<QString(const QString &data, const QString &elsewhere)> spoil;
        const char *why;
    } rows[] = {
        {"the folder is another user's, open to all",
         [&](const QString &data, const QString &) {
             return own(data, OtherUser) && setModes(data, 0777) ? data : QString();
         },
         "belongs to the user with id 12345"},
        {"a link of another user's in place of the blobs",
         [&](const QString &data, const QString &elsewhere) {
             const QString blobs = data + "/blobs";
             return QDir(blobs).removeRecursively() && QFile::link(elsewhere, blobs)
                     && own(blobs, OtherUser)
                 ? blobs
                 : QString();
         },
         "belongs to the user with id 12345"},
        {"a link of this user's in place of the blobs",
         [&](const QString &data, const QString &elsewhere) {
             const QString blobs = data + "/blobs";
             return QDir(blobs).removeRecursively() && QFile::link(elsewhere, blobs) ? blobs
                                                                                     : QString();
         },
         "is a link"},
        {"a stored file replaced by another user's",
         [&](const QString &data, const QString &) {
             const QString state = data + "/state.json";
             return own(state, OtherUser) ? state : QString();
         },
         "belongs to the user with id 12345"},
        {"a folder inside that every user can write",
         [&](const QString &data, const QString &) {
             const QString blobs = data + "/blobs";
             return QDir().mkpath(blobs) && setModes(blobs, 0777) ? blobs : QString();
         },
         "can be written by every user"},
        {"the folder open to its group",
         [&](const QString &data, const QString &) {
             return setModes(data, 0770) ? data : QString();
         },
         "can be written by the users of its group"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        const QString data = dir.filePath("data");
        const QString elsewhere = dir.makeDir("elsewhere");
        {
            Server server;
            ASSERT_TRUE(server.start({.dataFolder = data})) << server.errorString().toStdString();
            ASSERT_TRUE(server.stop());
        }
        const QString refused = row.spoil(data, elsewhere);
        ASSERT_FALSE(refused.isEmpty());
        const unsigned modes = fileMode(data);
        const ProgramRun run = runProgram({"--data", data, "--port", "0"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QFile::encodeName(refused) + " " + row.why))
            << run.err.toStdString();
        EXPECT_EQ(fileMode(data), modes) << "the refused folder was changed";
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "the service wrote through the link";
        // Given back to the test's user, so that its folder can go.
        own(data, ::geteuid());
    }
}

TEST(LocalCloudLifecycle, commandLineIsChecked)
{
    qztest::TempDir dir;
    const QString data = dir.filePath("data");
    const struct
    {
        const char *name;
        QStringList arguments;
        int exitCode;
        const char *text;
    } rows[] = {
        {"help", {"--help"}, 0, "--token-lifetime"},
        {"unknown option", {"--nope"}, 2, "Unknown option"},
        {"port not a number", {"--data", data, "--port", "http"}, 2, "--port takes"},
        {"port too large", {"--data", data, "--port", "65536"}, 2, "--port takes"},
        {"zero lifetime", {"--data", data, "--token-lifetime", "0"}, 2, "--token-lifetime takes"},
        {"negative code lifetime",
         {"--data", data, "--code-lifetime", "-5"},
         2,
         "--code-lifetime takes"},
        {"gateway with a dot", {"--data", data, "--gateway", "a.b"}, 2, "--gateway takes"},
        {"scopes with a line break", {"--data", data, "--scopes", "a\nb"}, 2, "--scopes takes"},
        {"stray argument", {"--data", data, "extra"}, 2, "unexpected argument"},
    };
    for (const auto &row : rows) {
        const ProgramRun run = runProgram(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode)
            << row.name << ": " << row.arguments.join(' ').toStdString();
        EXPECT_TRUE((run.out + run.err).contains(row.text))
            << row.name << ": " << (run.out + run.err).toStdString();
    }
    EXPECT_FALSE(QFile::exists(data)) << "a refused command line made the data folder";
}

TEST(LocalCloudLifecycle, defaultDataFolderIsUnderTheUsersDataFolder)
{
    // The test main points XDG_DATA_HOME at a private folder.
    const ProgramRun help = runProgram({"--help"});
    const QString expected = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("localcloud");
    EXPECT_TRUE(help.out.contains(expected.toUtf8())) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("default: 5000")) << help.out.toStdString();
}

} // namespace
