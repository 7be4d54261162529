// Starts of the program as a person or a GUI test makes them: the first runs with its
// library, a second one started with two files hands them to the first and ends, and the
// first imports both; one started without files says why it ends; in GUI-test mode the
// program's files stay under the test names; the transport over libcurl is loaded from its
// module only when it is chosen (GStreamer's WebRTC stack with the first share: see the road
// tests of screen share); Qt's network back-end is loaded after the first frame.

#include "window-program.h"

#include "pdf-test-files.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

using windowtest::mapsFile;
using windowtest::modesOf;
using windowtest::ProgramRun;

// The names of the PDF documents in the library folder whose own copy of the file is there.
QSet<QString> importedPdfs(const QString &libraryFolder)
{
    QSet<QString> names;
    const QDir folder(libraryFolder);
    for (const QString &metadataFile :
         folder.entryList({QStringLiteral("*.metadata")}, QDir::Files)) {
        QFile file(folder.filePath(metadataFile));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject metadata = QJsonDocument::fromJson(file.readAll()).object();
        const QString id = metadataFile.chopped(int(qstrlen(".metadata")));
        if (metadata.value(QStringLiteral("type")).toString() == QLatin1String("DocumentType")
            && QFile::exists(folder.filePath(id + QStringLiteral(".pdf"))))
            names.insert(metadata.value(QStringLiteral("visibleName")).toString());
    }
    return names;
}

TEST(CorvantineHandOver, ASecondStartHandsItsFilesToTheRunningProgram)
{
    qztest::TempDir home;
    const QString files = home.makeDir(QStringLiteral("files"));
    const QString p1 = files + QStringLiteral("/p1.pdf");
    const QString p2 = files + QStringLiteral("/p2.pdf");
    home.writeFile(QStringLiteral("files/p1.pdf"), pdftest::simpleDocument(1));
    home.writeFile(QStringLiteral("files/p2.pdf"), pdftest::simpleDocument(2));
    const QString libraryFolder = home.path() + QStringLiteral("/xdg_data_home/corvantine/desktop");
    const QString handOverFile
        = home.path() + QStringLiteral("/xdg_config_home/corvantine/desktop.conf");

    ProgramRun first(home.path(), QProcessEnvironment());
    ASSERT_TRUE(first.waitForWindow()) << first.output().toStdString();
    ASSERT_TRUE(importedPdfs(libraryFolder).isEmpty());

    ProgramRun second(home.path(), QProcessEnvironment(), {p1, p2});
    EXPECT_EQ(second.waitForExit(30000), 0) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(QStringLiteral("Main window shown")))
        << second.output().toStdString();

    // The poll runs once a second and each import copies and reads its file: the bound only
    // keeps a broken hand-over from hanging the test.
    const QSet<QString> both {QStringLiteral("p1"), QStringLiteral("p2")};
    EXPECT_TRUE(first.waitUntil([&] { return importedPdfs(libraryFolder) == both; }, 20000))
        << "imported: " << QStringList(importedPdfs(libraryFolder).values()).join(' ').toStdString()
        << "\n"
        << first.output().toStdString();
    EXPECT_TRUE(QSettings(handOverFile, QSettings::IniFormat)
                    .value(QStringLiteral("FileImported"))
                    .toString()
                    .isEmpty());

    EXPECT_EQ(first.terminate(), 0) << first.output().toStdString();
}

// A second start without files has nothing to hand over and opens no window: it says why
// on its standard error and ends as a hand-over does, and the running program goes on.
TEST(CorvantineHandOver, ASecondStartWithoutFilesSaysWhyItEnds)
{
    qztest::TempDir home;
    ProgramRun first(home.path(), QProcessEnvironment());
    ASSERT_TRUE(first.waitForWindow()) << first.output().toStdString();

    ProgramRun second(home.path(), QProcessEnvironment());
    EXPECT_EQ(second.waitForExit(30000), 0) << second.output().toStdString();
    const QString why = QStringLiteral("corvantine: the program already runs with the settings in ")
        + home.path() + QStringLiteral("/xdg_config_home/corvantine and the library in ")
        + home.path()
        + QStringLiteral("/xdg_data_home/corvantine; started without files to hand to it, this "
                         "start ends\n");
    EXPECT_TRUE(second.output().contains(why)) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(QStringLiteral("Main window shown")))
        << second.output().toStdString();
    EXPECT_EQ(first.terminate(), 0) << first.output().toStdString();
}

// libcurl and the libraries it loads are no part of a start: the program loads them with the
// transport's module, from its own folder, when a person chooses that transport.
TEST(CorvantineModules, TheCurlTransportIsLoadedWhenChosenOnly)
{
    struct Row
    {
        const char *name;
        const char *choice;
        bool loaded;
    };
    const Row rows[] = {
        {"the Qt transport", "0", false},
        {"the transport over libcurl", "1", true},
    };
    const QString module = QFileInfo(QStringLiteral(QZ_CORVANTINE_PROGRAM)).absolutePath()
        + QStringLiteral("/qz_http_curl.so");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir home;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("ENABLE_CURL_HTTP_BACKEND"),
                           QString::fromLatin1(row.choice));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("qz.peapp.info=true;qz.http.backend.info=true"));
        ProgramRun program(home.path(), environment);
        ASSERT_TRUE(program.waitForWindow()) << program.output().toStdString();
        // The program makes its request managers, and so its transports, as it starts.
        ASSERT_TRUE(program.waitUntil(
            [&] {
                return program.output().contains(QStringLiteral("Using Curl HTTP backend"))
                    || program.output().contains(QStringLiteral("Using Qt HTTP backend"));
            },
            30000))
            << program.output().toStdString();
        EXPECT_TRUE(mapsFile(program.processId(), "libQt6Core.so"));
        EXPECT_EQ(mapsFile(program.processId(), "qz_http_curl.so"), row.loaded);
        EXPECT_EQ(mapsFile(program.processId(), "libcurl.so"), row.loaded);
        const QString output = program.output();
        EXPECT_EQ(output.contains(QStringLiteral("Loaded the Curl HTTP backend from ") + module),
                  row.loaded)
            << output.toStdString();
        EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();
    }
}

// Qt's network back-end, its plugins and GLib's network monitor behind them, is no part of
// the first frame: the program loads it once its window is shown, and follows it from then on
// (or the machine's interfaces, where none loads).
TEST(CorvantineModules, TheNetworkBackEndIsLoadedAfterTheFirstFrame)
{
    qztest::TempDir home;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qz.peapp.info=true;qz.linkprovider.qt6.info=true"));
    ProgramRun program(home.path(), environment);
    ASSERT_TRUE(program.waitForWindow()) << program.output().toStdString();
    static const QRegularExpression following(
        QStringLiteral("Following the network (back-end|interfaces)"));
    ASSERT_TRUE(program.waitUntil([&] { return program.output().contains(following); }, 30000))
        << program.output().toStdString();
    const QString output = program.output();
    EXPECT_LT(output.indexOf(QStringLiteral("Main window shown")), output.indexOf(following))
        << output.toStdString();
    EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();
}

// The files a first start is given take the road of a hand-over: the first poll imports them.
TEST(CorvantineHandOver, AFirstStartImportsTheFilesItIsGiven)
{
    qztest::TempDir home;
    const QString p1 = home.writeFile(QStringLiteral("p1.pdf"), pdftest::simpleDocument(1));
    const QString libraryFolder = home.path() + QStringLiteral("/xdg_data_home/corvantine/desktop");

    ProgramRun first(home.path(), QProcessEnvironment(), {p1});
    ASSERT_TRUE(first.waitForWindow()) << first.output().toStdString();
    EXPECT_TRUE(first.waitUntil(
        [&] { return importedPdfs(libraryFolder) == QSet<QString> {QStringLiteral("p1")}; }, 20000))
        << first.output().toStdString();
    EXPECT_EQ(first.terminate(), 0) << first.output().toStdString();
}

// The settings hold the protected developer password, imported paths and share addresses:
// a folder and file that an earlier version left readable to others are the user's alone
// once the program has started, as what it makes itself is.
TEST(CorvantinePrivacy, SettingsLeftOpenToOthersBecomeTheUsersAloneAtStart)
{
    qztest::TempDir home;
    const QString folder = home.makeDir(QStringLiteral("xdg_config_home/corvantine"));
    const QString file
        = home.writeFile(QStringLiteral("xdg_config_home/corvantine/desktop.conf"), "[General]\n");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);

    ProgramRun run(home.path(), QProcessEnvironment());
    ASSERT_TRUE(run.waitForWindow()) << run.output().toStdString();
    EXPECT_EQ(modesOf(folder), "700");
    EXPECT_EQ(modesOf(file), "600");
    EXPECT_EQ(run.terminate(), 0) << run.output().toStdString();
}

// GUI-test mode: the program keeps its settings and its library apart from a person's, under
// the test names and Qt's test-mode folders.
TEST(CorvantineTestMode, KeepsItsFilesUnderTheTestNames)
{
    qztest::TempDir home;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DESKTOP_SQUISH_APP_NAME"), QStringLiteral("x"));
    ProgramRun program(home.path(), environment);
    ASSERT_TRUE(program.waitForWindow()) << program.output().toStdString();
    EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();

    const QString settingsFile
        = home.path() + QStringLiteral("/.qttest/config/corvantine_squish_tests/x.ini");
    EXPECT_FALSE(QSettings(settingsFile, QSettings::IniFormat)
                     .value(QStringLiteral("UpdateUUID"))
                     .toString()
                     .isEmpty())
        << settingsFile.toStdString();
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/.qttest/share/corvantine_squish_tests/x"))
                    .isDir());
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/xdg_config_home/corvantine")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/xdg_data_home/corvantine")));
}

} // namespace
