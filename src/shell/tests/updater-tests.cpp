/*
 * Checks what the updater keeps in QSettings and puts in its feed address. The fixture clears the
 * stored UUID around each test, so a UUID found there was written by that test's own updater. One
 * test follows the UUID from the updater into the address, the settings and a second updater; the
 * others cover its storing after start() and the dropping of a skipped version.
 */
#include "updater.h"

#include "testsupport/qstring-print.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A default-constructed QSettings finds its store by these two names, so they are set
        // before the first one is used.
        QCoreApplication::setOrganizationName(QStringLiteral("corvantine"));
        QCoreApplication::setApplicationName(QStringLiteral("desktop"));
        QSettings().remove(QStringLiteral("UpdateUUID"));
    }
    void TearDown() override { QSettings().remove(QStringLiteral("UpdateUUID")); }
};

TEST_F(UpdaterTest, TheUpdateUuidIsMadeOnceAndSentInTheFeedAddress)
{
    QString first;
    {
        // The inner block destroys this updater before the settings are read back below.
        SparkleLinux updater;
        first = updater.updateUuid();
        // 32 hex digits, 4 hyphens and 2 braces make 38.
        EXPECT_EQ(first.size(), 38);
        EXPECT_FALSE(QUuid::fromString(first).isNull());

        updater.setUpdateChannel(QStringLiteral("Prod"));
        const QUrl url = updater.appcastUrl();
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_EQ(url.path(), QStringLiteral("/sparkle/CorvantineWindows/Prod/appcast.xml"));
        const QUrlQuery query(url);
        // Fully decoded, so braces written as percent codes still equal the plain UUID.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("deviceID"), QUrl::FullyDecoded), first);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("appVersionShort")),
                  QStringLiteral("1656.0"));
        EXPECT_EQ(query.queryItems().front().first, QStringLiteral("deviceID"));
    }
    // Stored by the updater's end at the latest, when no update check came first.
    EXPECT_EQ(QSettings().value(QStringLiteral("UpdateUUID")).toString(), first);
    SparkleLinux next;
    EXPECT_EQ(next.updateUuid(), first);
}

// A program that ends without running its end (a crash, a kill) after its first check still
// keeps the update UUID that the check used.
TEST_F(UpdaterTest, ANewUpdateUuidIsStoredByTheFirstCheck)
{
    SparkleLinux updater;
    updater.start();
    const QDeadlineTimer bound(std::chrono::seconds(60));
    while (QSettings().value(QStringLiteral("UpdateUUID")).toString() != updater.updateUuid()
           && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(QSettings().value(QStringLiteral("UpdateUUID")).toString(), updater.updateUuid());
}

TEST_F(UpdaterTest, ASkippedVersionIsOfferedAgainAtTheNextStart)
{
    // A store apart from the fixture's, whose application name is "desktop"; TearDown does not
    // clear it.
    QSettings skipped(QStringLiteral("corvantine"), QStringLiteral("Corvantine"));
    skipped.setValue(QStringLiteral("WinSparkle/SkipThisVersion"), QStringLiteral("1600.0"));
    skipped.sync();
    SparkleLinux updater;
    // Only the constructor has run since the key was written; this sync takes in what it changed.
    skipped.sync();
    EXPECT_FALSE(skipped.contains(QStringLiteral("WinSparkle/SkipThisVersion")));
}

} // namespace
