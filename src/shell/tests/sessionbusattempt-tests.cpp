#include "sessionbusattempt.h"

#include "testsupport/environment.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

namespace {

// Looked up by the name of the connection that QDBusConnection::sessionBus() makes, one is
// there once somebody has asked for the session bus, failed or not.
bool sessionConnectionMade()
{
    const QString name = QStringLiteral("qt_default_session_bus");
    return QDBusConnection(name).name() == name;
}

enum class Bus { OutOfReach, Offered, Launchable };

// Each row in a process of its own, where nobody has asked for the session bus yet: the
// attempt is made ahead only where it can only fail; a bus that is offered or that a launcher
// can start is left to the window's own first call, and no launcher runs for the attempt.
TEST(SessionBusAttemptDeathTest, IsMadeAheadOnlyWhereNoBusCanBeReached)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row
    {
        const char *name;
        Bus bus;
        bool attempted;
    };
    const Row rows[] = {
        {"out of reach", Bus::OutOfReach, true},
        {"offered", Bus::Offered, false},
        {"launchable", Bus::Launchable, false},
    };
    for (const Row &row : rows) {
        EXPECT_EXIT(
            {
                if (sessionConnectionMade())
                    std::_Exit(2);
                const QTemporaryDir folder(qztest::temporaryFolder() + QStringLiteral("/XXXXXX"));
                const QDir root(folder.path());
                root.mkpath(QStringLiteral("runtime"));
                root.mkpath(QStringLiteral("bin"));
                const QString launches = root.filePath(QStringLiteral("launches"));
                if (row.bus == Bus::Launchable) {
                    const QString launcher = root.filePath(QStringLiteral("bin/dbus-launch"));
                    QFile script(launcher);
                    script.open(QIODevice::WriteOnly);
                    script.write("#!/bin/sh\necho launched >>'" + launches.toUtf8()
                                 + "'\nexit 1\n");
                    script.close();
                    QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                }
                if (row.bus == Bus::Offered)
                    qputenv("DBUS_SESSION_BUS_ADDRESS",
                            "unix:path=" + root.filePath(QStringLiteral("no-bus")).toUtf8());
                else
                    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
                qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")).toUtf8());
                qputenv("PATH", root.filePath(QStringLiteral("bin")).toUtf8());

                SessionBusAttempt attempt;
                attempt.start();
                // What waits for an attempt that is not made waits for nothing.
                if (attempt.ended().valid() != row.attempted)
                    std::_Exit(4);
                attempt.finish();
                if (QFile::exists(launches))
                    std::_Exit(3);
                if (row.attempted
                    && attempt.ended().wait_for(std::chrono::seconds(0))
                        != std::future_status::ready)
                    std::_Exit(5);
                std::_Exit(sessionConnectionMade() ? 10 : 11);
            },
            ::testing::ExitedWithCode(row.attempted ? 10 : 11), "")
            << row.name;
    }
}

} // namespace
