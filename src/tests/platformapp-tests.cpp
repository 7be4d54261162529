#include "platformapp.h"

#include "clientid.h"

#include "scene/editlock.h"
#include "worker/registries.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QFile>
#include <QQmlApplicationEngine>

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

// The services start in the order in which they build on each other and go in the reverse
// of their declaration; the engine goes before every service, since QML still binds to them.
TEST(PlatformApp, StartsAndStopsTheServicesInOrder)
{
    qztest::CategoryLogCapture log("qz.peapp");
    {
        PlatformApp application(PeApp::Desktop, QStringLiteral("3.28.0"), QStringLiteral("1656"));
        application.start();
        ASSERT_NE(application.engine(), nullptr);
        EXPECT_EQ(application.clientId().size(), 36);
        EXPECT_TRUE(application.canUpdateThroughSparkle());
        EXPECT_TRUE(application.sparkleEnabled());
        // Without a signed-in account that may edit, documents open read-only.
        EXPECT_TRUE(scene::editLock.load());
        // Workers find a maker for every file type the program renders or exports.
        EXPECT_TRUE(rendererRegistry.contains(QStringLiteral("pdf")));
        for (const char *type : {"pdf", "svg", "png", "html", "qzdoc"})
            EXPECT_TRUE(exporterRegistry.contains(QString::fromLatin1(type))) << type;
    }
    // Shutting down drops them before the services go.
    EXPECT_FALSE(rendererRegistry.contains(QStringLiteral("pdf")));
    EXPECT_FALSE(exporterRegistry.contains(QStringLiteral("pdf")));
    const std::vector<QString> created = {
        QStringLiteral("Settings"),
        QStringLiteral("UserInfo"),
        QStringLiteral("NetworkClient"),
        QStringLiteral("FileSystem"),
        QStringLiteral("Clipboard"),
        QStringLiteral("LinkProvider"),
        QStringLiteral("LinkProviderWrapper"),
        QStringLiteral("LanguageSettings"),
        QStringLiteral("Updater"),
    };
    EXPECT_EQ(servicesNamed(log, QStringLiteral("Creating ")), created);
    const std::vector<QString> destroyed = {
        QStringLiteral("Updater"),       QStringLiteral("LinkProviderWrapper"),
        QStringLiteral("LinkProvider"),  QStringLiteral("LanguageSettings"),
        QStringLiteral("Clipboard"),     QStringLiteral("FileSystem"),
        QStringLiteral("NetworkClient"), QStringLiteral("UserInfo"),
        QStringLiteral("Settings"),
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

TEST(PlatformApp, BlockedUpdatesLeaveNoUpdater)
{
    qputenv("QZ_BLOCK_UPDATES", "1");
    {
        PlatformApp application(PeApp::Desktop, QStringLiteral("3.28.0"), QStringLiteral("1656"));
        application.start();
        EXPECT_FALSE(application.canUpdateThroughSparkle());
        EXPECT_TRUE(application.sparkleEnabled());
        qztest::CategoryLogCapture log("qz.peapp");
        application.checkForUpdate();
        EXPECT_TRUE(log.records().empty());
    }
    qunsetenv("QZ_BLOCK_UPDATES");
}

} // namespace
