// qz_tablet started as a person starts it, against the local cloud: what it says on its
// standard output.

#include "localcloud/testing/server.h"

#include "testsupport/helper-process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace {

using localcloud::testing::Server;

class StandInProcess
{
public:
    StandInProcess(Server &cloud, const QString &code, const QStringList &extra)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        qztest::tieToTest(m_process);
        m_process.start(QStringLiteral(QZ_TABLET_PROGRAM),
                        QStringList {QStringLiteral("--cloud"),
                                     cloud.url().toString(QUrl::RemovePath), QStringLiteral("--ca"),
                                     cloud.certificateAuthorityPath(), QStringLiteral("--code"),
                                     code}
                            + extra);
    }
    ~StandInProcess()
    {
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

} // namespace
