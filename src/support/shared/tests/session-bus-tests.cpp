#include "shared/session-bus.h"

#include "testsupport/environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// How a bus is offered, or can be launched, decides whether a connection can only fail: the
// address alone, the runtime folder's bus alone, the launcher on the path alone, or none.
TEST(SessionBus, IsOutOfReachOnlyWithNeitherABusNorItsLauncher)
{
    const QTemporaryDir folder(qztest::temporaryFolder() + QStringLiteral("/XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QDir root(folder.path());
    for (const char *sub : {"runtime-with-bus", "runtime-empty", "bin-with-launcher", "bin-empty"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
    // Any file named "bus" counts: libdbus is left to find out whether it answers.
    ASSERT_TRUE(
        QFile(root.filePath(QStringLiteral("runtime-with-bus/bus"))).open(QIODevice::WriteOnly));
    const QString launcher = root.filePath(QStringLiteral("bin-with-launcher/dbus-launch"));
    {
        QFile script(launcher);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 1\n");
    }
    QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    struct Row
    {
        const char *name;
        std::optional<QByteArray> address;
        const char *runtime;
        const char *bin;
        bool offered;
        bool outOfReach;
    };
    const Row rows[] = {
        {"address", QByteArray("unix:path=/nowhere"), "runtime-empty", "bin-empty", true, false},
        {"runtime folder's bus", std::nullopt, "runtime-with-bus", "bin-empty", true, false},
        {"launcher", std::nullopt, "runtime-empty", "bin-with-launcher", false, false},
        {"an empty address", QByteArray(), "runtime-empty", "bin-empty", false, true},
        {"nothing", std::nullopt, "runtime-empty", "bin-empty", false, true},
    };
    for (const Row &row : rows) {
        const qztest::ChangedVariable address("DBUS_SESSION_BUS_ADDRESS", row.address);
        const qztest::ChangedVariable runtime(
            "XDG_RUNTIME_DIR", root.filePath(QString::fromLatin1(row.runtime)).toUtf8());
        const qztest::ChangedVariable path("PATH",
                                           root.filePath(QString::fromLatin1(row.bin)).toUtf8());
        EXPECT_EQ(sessionBusOffered(), row.offered) << row.name;
        EXPECT_EQ(sessionBusOutOfReach(), row.outOfReach) << row.name;
    }
}

} // namespace
