// qz_tablet started as a person starts it, against the local cloud: what it says on its
// standard output.

#include "localcloud/testing/server.h"

#include "testsupport/helper-process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using localcloud::testing::Server;

class StandInProcess
{
public:
    StandInProcess(Server &cloud, const QString &code, const QStringList &extra)
        : StandInProcess(cloud, QStringList {QStringLiteral("--code"), code} + extra)
    { }
    // With the code, if any, in `arguments`.
    StandInProcess(Server &cloud, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        qztest::tieToTest(m_process);
        m_process.start(QStringLiteral(QZ_TABLET_PROGRAM),
                        QStringList {QStringLiteral("--cloud"),
                                     cloud.url().toString(QUrl::RemovePath), QStringLiteral("--ca"),
                                     cloud.certificateAuthorityPath()}
                            + arguments);
    }
    void write(const QByteArray &bytes) { m_process.write(bytes); }
    void closeInput()
    {
        m_process.closeWriteChannel();
        m_inputClosed = true;
    }
    ~StandInProcess()
    {
        // With its input closed only a signal ends it.
        if (m_inputClosed)
            m_process.terminate();
        else
            m_process.write("quit\n");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The first line that starts with one of `starts`, once it came; empty when none came.
    QString waitForLine(const QStringList &starts)
    {
        QDeadlineTimer deadline(30000);
        for (;;) {
            m_output += QString::fromUtf8(m_process.readAll());
            for (const QString &line : m_output.split(u'\n')) {
                for (const QString &start : starts) {
                    if (line.startsWith(start))
                        return line;
                }
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return {};
            QTest::qWait(50);
        }
    }
    QString output() const { return m_output; }
    // The exit status once the program ended by itself; none while it still runs.
    std::optional<int> waitForEnd()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(30000))
            return std::nullopt;
        if (m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return m_process.exitCode();
    }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    QString m_output;
    bool m_inputClosed = false;
};

// The stand-in pairs anew at every start; a device id named twice is refused the second time,
// the refusal says what to do about it, and the stand-in, which can do nothing unpaired, ends
// with a failure status that a script starting it can tell.
TEST(TabletStandIn, eachStartPairsOrSaysHowToReuseThePairing)
{
    const struct
    {
        const char *name;
        QStringList arguments;
        const char *secondStart;
        const char *secondSays;
        bool secondEnds;
    } rows[] = {
        {"no device id", {}, "paired tablet-standin-", "", false},
        {"the same device id",
         {QStringLiteral("--device-id"), QStringLiteral("tablet-named")},
         "failed pairing 409",
         "remove that device",
         true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Server cloud;
        ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
        QString firstId;
        {
            StandInProcess first(cloud, cloud.newCode(), row.arguments);
            const QString paired = first.waitForLine({QStringLiteral("paired")});
            ASSERT_FALSE(paired.isEmpty()) << first.output().toStdString();
            firstId = paired.section(u' ', 1);
        }
        StandInProcess second(cloud, cloud.newCode(), row.arguments);
        const QString line
            = second.waitForLine({QStringLiteral("paired"), QStringLiteral("failed ")});
        EXPECT_TRUE(line.startsWith(QLatin1String(row.secondStart))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(row.secondSays))) << line.toStdString();
        if (line.startsWith(u"paired ")) {
            EXPECT_NE(line.section(u' ', 1), firstId);
        }
        if (row.secondEnds) {
            EXPECT_EQ(second.waitForEnd(), std::optional<int>(1)) << second.output().toStdString();
        } else {
            EXPECT_TRUE(second.running());
        }
    }
}

// The one-time code can stay off the command line, where every local user reads it while it
// is valid: a file's first line or standard input's first line pairs as the argument does,
// and the commands that follow the code on standard input are still taken.
TEST(TabletStandIn, takesItsCodeFromTheArgumentAFileOrStandardInput)
{
    enum class From { Argument, File, Input };
    const struct
    {
        const char *name;
        From from;
    } rows[]
        = {{"argument", From::Argument}, {"file", From::File}, {"standard input", From::Input}};
    Server cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString code = cloud.newCode();
        QStringList arguments;
        if (row.from == From::Argument) {
            arguments = {QStringLiteral("--code"), code};
        } else if (row.from == From::File) {
            QFile file(folder.filePath(QStringLiteral("code")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(code.toUtf8() + "\n");
            file.close();
            arguments = {QStringLiteral("--code-file"), file.fileName()};
        }
        StandInProcess tablet(cloud, arguments);
        if (row.from == From::Input)
            tablet.write(code.toUtf8() + "\nping\n");
        EXPECT_FALSE(tablet.waitForLine({QStringLiteral("paired ")}).isEmpty())
            << tablet.output().toStdString();
        EXPECT_FALSE(tablet.waitForLine({QStringLiteral("room ")}).isEmpty())
            << tablet.output().toStdString();
        if (row.from == From::Input) {
            // "ping" came after the code: taken as a command, not as a part of the code.
            EXPECT_FALSE(tablet.output().contains(u"unknown command"))
                << tablet.output().toStdString();
        }
    }
}

// Without a code to read it says so and fails, rather than ending well before it paired; with
// a code and its input closed, it pairs, opens its room and goes on.
TEST(TabletStandIn, aClosedInputNeitherEndsItNorPassesForACode)
{
    Server cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString empty = folder.filePath(QStringLiteral("empty"));
    {
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *name;
        QStringList arguments;
        const char *says;
    } refused[] = {
        {"no code and input closed", {}, "no pairing code on standard input"},
        {"an empty code file", {QStringLiteral("--code-file"), empty}, "no pairing code in"},
        {"a missing code file",
         {QStringLiteral("--code-file"), folder.filePath(QStringLiteral("none"))},
         "no pairing code in"},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        StandInProcess tablet(cloud, row.arguments);
        tablet.closeInput();
        EXPECT_EQ(tablet.waitForEnd(), std::optional<int>(2)) << tablet.output().toStdString();
        tablet.waitForLine({});
        EXPECT_TRUE(tablet.output().contains(QLatin1String(row.says)))
            << tablet.output().toStdString();
    }

    StandInProcess tablet(cloud, cloud.newCode(), {});
    tablet.closeInput();
    EXPECT_FALSE(tablet.waitForLine({QStringLiteral("room ")}).isEmpty())
        << tablet.output().toStdString();
    EXPECT_TRUE(tablet.running()) << tablet.output().toStdString();
}

// A tablet that has shut its share down frees its room at once: one after another, more
// tablets than an account may hold rooms each get one while the earlier ones still run.
TEST(TabletStandIn, aShutdownFreesItsRoomForTheNextTablet)
{
    // The account's most rooms open at once, and one more.
    constexpr int Tablets = 5;
    Server cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
    std::vector<std::unique_ptr<StandInProcess>> tablets;
    for (int index = 0; index < Tablets; ++index) {
        SCOPED_TRACE(index);
        tablets.push_back(std::make_unique<StandInProcess>(cloud, cloud.newCode(), QStringList {}));
        StandInProcess &tablet = *tablets.back();
        const QString room
            = tablet.waitForLine({QStringLiteral("room "), QStringLiteral("failed room")});
        ASSERT_TRUE(room.startsWith(u"room ")) << tablet.output().toStdString();
        tablet.write("shutdown\n");
        EXPECT_FALSE(tablet.waitForLine({QStringLiteral("room closed")}).isEmpty())
            << tablet.output().toStdString();
        EXPECT_TRUE(tablet.running());
    }
}

} // namespace
