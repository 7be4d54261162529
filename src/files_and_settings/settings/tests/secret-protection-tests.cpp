/*
 * Runs the keychain-backed protection against a real secret service on a private bus, and once
 * with no bus at all. Secrets are sealed under a service name and a context, and they must open
 * only with the same pair and unchanged bytes. One test goes through Settings and looks into the
 * file on disk to see that the password is not readable there. The last test replaces the bus
 * launcher with a script and counts how often it is run.
 */
#include "settings/secret-protection.h"
#include "settings/settings.h"

#include "secret-service.h"
#include "settings-fixtures.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <testsupport/environment.h>
#include <testsupport/fixtures.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

using pefm::libs::settings::KeychainSecretProtection;

// The tests of the suite share one bus and one keyring, and are kept apart only by the name that
// serviceName() gives.
class KeychainProtectionTest : public testing::Test
{
protected:
    // Runs before the first test of the suite. The service puts its bus address into the
    // environment of this process, which is how the keychain calls find it.
    static void SetUpTestSuite() { s_service = new settingstest::PrivateSecretService; }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so without the daemons a
        // test fails with the reason and does not go on to another keyring.
        ASSERT_TRUE(s_service->error().isEmpty()) << s_service->error().toStdString();
    }

    // A service name of the test's own, so that no test finds another's key.
    static QString serviceName()
    {
        // In RoundTrip this gives "corvantine-tests/RoundTrip". Calling it twice in one test gives
        // the same name, which the tests with two instances rely on.
        return QStringLiteral("corvantine-tests/")
            + QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    static settingstest::PrivateSecretService *s_service;
};

settingstest::PrivateSecretService *KeychainProtectionTest::s_service = nullptr;

TEST_F(KeychainProtectionTest, RoundTrip)
{
    KeychainSecretProtection protection(serviceName());
    // The umlaut takes two bytes in UTF-8, so bytes above 127 make the trip too.
    const QByteArray secret = QStringLiteral("p\u00e4ssword-123").toUtf8();
    const auto sealed = protection.protect(secret, "DeveloperPassword");
    ASSERT_TRUE(sealed) << sealed.unwrap_error_as().toStdString();
    EXPECT_FALSE(sealed.unwrap_as().contains(secret));
    const auto opened = protection.unprotect(sealed.unwrap_as(), "DeveloperPassword");
    ASSERT_TRUE(opened) << opened.unwrap_error_as().toStdString();
    EXPECT_EQ(opened.unwrap_as(), secret);
    // A fresh nonce each time.
    EXPECT_NE(protection.protect(secret, "DeveloperPassword").unwrap_as(), sealed.unwrap_as());
    // An empty secret is a valid one: it seals without an error and opens to empty bytes again.
    const auto empty = protection.protect("", "Password");
    ASSERT_TRUE(empty);
    EXPECT_EQ(protection.unprotect(empty.unwrap_as(), "Password").unwrap_as(), QByteArray());
}

TEST_F(KeychainProtectionTest, RefusesWhatItDidNotProtect)
{
    KeychainSecretProtection protection(serviceName());
    const QByteArray sealed = protection.protect("secret", "DeveloperPassword").unwrap_as();
    QByteArray flipped = sealed;
    // Flipping one bit keeps the length and surely changes the byte, so only a check of the
    // content can refuse it.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    // Each row departs from a good call in one way: the context, one byte, the length, or the
    // first byte. The last row puts 0x02 in front and keeps the rest, so its length is still
    // right.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray context;
    } rows[] = {
        {"other context", sealed, "Password"},
        {"changed byte", flipped, "DeveloperPassword"},
        {"truncated", sealed.left(sealed.size() - 1), "DeveloperPassword"},
        {"too short", sealed.left(10), "DeveloperPassword"},
        {"other layout", QByteArray(1, '\x02') + sealed.mid(1), "DeveloperPassword"},
    };
    for (const auto &row : rows)
        EXPECT_FALSE(protection.unprotect(row.bytes, row.context)) << row.name;
}

TEST_F(KeychainProtectionTest, KeyIsTheUsersAcrossInstances)
{
    // Declared outside the block so that it outlives the first instance. The second one can then
    // open it only with a key kept in the keyring, not in the object.
    QByteArray sealed;
    {
        KeychainSecretProtection first(serviceName());
        sealed = first.protect("secret", "DeveloperPassword").unwrap_as();
    }
    KeychainSecretProtection second(serviceName());
    EXPECT_EQ(second.unprotect(sealed, "DeveloperPassword").unwrap_as(), QByteArray("secret"));
    // Same user and same context, but another service name, so the key that sealed the bytes is
    // not the one found.
    KeychainSecretProtection other(serviceName() + "-other");
    EXPECT_FALSE(other.unprotect(sealed, "DeveloperPassword"));
}

TEST_F(KeychainProtectionTest, SettingsKeepTheDeveloperPasswordOutOfTheFile)
{
    // The default store is shared by the tests of this program, and a password left in it would be
    // read back instead of a new one being made.
    settingstest::clearApplicationStore();
    const auto protection = std::make_shared<KeychainSecretProtection>(serviceName());
    QString password;
    {
        Settings settings(std::make_shared<pefm::libs::settings::DefaultSettingsStorage>(),
                          protection);
        // Reading from an empty store creates the password. The sync then brings it to the file
        // before the file is read below.
        password = settings.developerPassword();
        settings.sync();
    }
    ASSERT_EQ(password.size(), 10);
    // A default-made QSettings uses the application names that clearApplicationStore() has set, so
    // this is the file Settings wrote.
    const QByteArray file = qztest::readFile(QSettings().fileName());
    EXPECT_TRUE(file.contains("DeveloperPassword=protected:")) << file.toStdString();
    EXPECT_FALSE(file.contains(password.toUtf8()));
    // Neither the storage nor the protection is reused, so the password has to come from the file
    // and the keyring.
    Settings again(std::make_shared<pefm::libs::settings::DefaultSettingsStorage>(),
                   std::make_shared<KeychainSecretProtection>(serviceName()));
    EXPECT_EQ(again.developerPassword(), password);
    settingstest::clearApplicationStore();
}

using qztest::ChangedVariable;

// Without a session bus, reaching the secret service means launching one: a start with no
// bus tried that for every secret it asked for, each time forking the whole program to
// fail the same way. Here dbus-launch is a script that notes each launch and fails.
TEST(KeychainProtectionWithoutBus, LaunchesABusOnceForEverySecret)
{
    const QTemporaryDir folder(qztest::temporaryFolder() + QStringLiteral("/XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString launches = folder.filePath(QStringLiteral("launches"));
    const QString launcher = folder.filePath(QStringLiteral("bin/dbus-launch"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("runtime"))));
    // Each run appends one line to the file, so its content is the number of launches. Exit code 1
    // tells the caller that no bus came up.
    qztest::writeFile(launcher, "#!/bin/sh\necho launched >>'" + launches.toUtf8() + "'\nexit 1\n");
    QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The folder stands first in PATH, so the script is found before an installed dbus-launch,
    // while the shell and other programs stay reachable.
    const ChangedVariable path("PATH", folder.filePath(QStringLiteral("bin")).toUtf8() + ':'
                                           + qgetenv("PATH"));
    const ChangedVariable bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    // A session bus usually has its socket in this directory. An empty one makes sure that the bus
    // of the user's login is not found that way.
    const ChangedVariable runtime("XDG_RUNTIME_DIR",
                                  folder.filePath(QStringLiteral("runtime")).toUtf8());
    // A bus is launched for an X display only; the script never reaches it.
    const ChangedVariable display("DISPLAY", QByteArray(":99"));

    std::optional<QString> firstReason;
    // Three service names stand for three separate secrets, so a result remembered for one name
    // alone would not be enough.
    for (const char *service : {"corvantine-tests/no-bus-1", "corvantine-tests/no-bus-2",
                                "corvantine-tests/no-bus-3"}) {
        KeychainSecretProtection protection(QString::fromLatin1(service));
        const auto sealed = protection.protect("secret", "DeveloperPassword");
        ASSERT_FALSE(sealed) << service;
        if (!firstReason)
            firstReason = sealed.unwrap_error_as();
        // Later failures must give the same reason as the first, although nothing is launched for
        // them.
        EXPECT_EQ(sealed.unwrap_error_as(), *firstReason) << service;
    }
    // Exactly one line for three attempts. A launch for each secret would give three lines.
    EXPECT_EQ(qztest::readFile(launches), QByteArray("launched\n"));
}

} // namespace
