/*
 * Checks how a SettingsBase reads, writes, clears and syncs through the storage handed to it. The
 * fixture shares one in-memory store with the settings object, so a test can plant a value behind
 * its back, call the object, then look at the stored keys and the sync count. The last three tests
 * do without the fixture: one expects a null storage to end the process, two run
 * DefaultSettingsStorage against an INI file and the application-wide store.
 */
#include "settings/settingsbase.h"

#include "settings-fixtures.h"

#include <QSettings>
#include <QSignalSpy>

#include <testsupport/fixtures.h>

#include <gtest/gtest.h>

namespace {

using settingstest::LogCapture;
using settingstest::MemoryStorage;

struct SettingsBaseTest : testing::Test
{
    // Must stay declared before settings: members are initialised in declaration order, and
    // settings takes this pointer. GoogleTest builds a new fixture for each test, so no values
    // carry over.
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    SettingsBase settings {storage};
};

TEST_F(SettingsBaseTest, RawValuePaths)
{
    storage->values.insert("Top", 1);
    storage->values.insert("Group/Top", 2);
    // Group and key are joined with a slash, and an empty group leaves the bare key: "Group" and
    // "Top" read "Group/Top", "" and "Top" read "Top".
    EXPECT_EQ(settings.rawValue("", "Top"), QVariant(1));
    EXPECT_EQ(settings.rawValue("Group", "Top"), QVariant(2));
    EXPECT_FALSE(settings.rawValue("Other", "Top").isValid());
    EXPECT_EQ(settings.rawValue("Other", "Top", 7), QVariant(7));
}

// The default passes through the same conversion as a stored value: with nothing stored, the text
// "false" comes back as a boolean, while "no" stays text.
TEST_F(SettingsBaseTest, RawValueTurnsExactBooleanWordsIntoBooleans)
{
    const struct
    {
        const char *name;
        QVariant stored;
        QVariant defaultValue;
        QVariant expected;
    } rows[] = {
        {"stored true", "true", {}, true},
        {"stored false", "false", {}, false},
        {"capitalised", "True", {}, "True"},
        {"capitals", "FALSE", {}, "FALSE"},
        {"other text", "yes", {}, "yes"},
        {"number", 1, {}, 1},
        {"default false text", {}, "false", false},
        {"default other text", {}, "no", "no"},
        {"nothing", {}, {}, {}},
    };
    for (const auto &row : rows) {
        storage->values.clear();
        // An invalid value leaves the key out altogether, so these rows test a missing key.
        if (row.stored.isValid())
            storage->values.insert("Key", row.stored);
        const QVariant result = settings.rawValue("", "Key", row.defaultValue);
        // QVariant equality compares numbers and booleans by value, so 1 could pass for true;
        // comparing the types as well rules that out.
        EXPECT_EQ(result.metaType(), row.expected.metaType()) << row.name;
        EXPECT_EQ(result, row.expected) << row.name;
    }
}

TEST_F(SettingsBaseTest, SetRawValueAnnouncesOnlyChanges)
{
    QSignalSpy changed(&settings, &SettingsBase::settingChanged);
    settings.setRawValue("Group", "Key", "a");
    EXPECT_EQ(storage->values.value("Group/Key"), QVariant("a"));
    EXPECT_EQ(changed.count(), 1);
    settings.setRawValue("Group", "Key", "a");
    EXPECT_EQ(changed.count(), 1);
    // What a text-only store gives back for a number counts as the same number.
    storage->values.insert("Count", "5");
    settings.setRawValue("", "Count", 5);
    EXPECT_EQ(changed.count(), 1);
    settings.setRawValue("Group", "Key", "b");
    EXPECT_EQ(changed.count(), 2);
    // Writing doesn't flush the store; that is left to sync or clear.
    EXPECT_EQ(storage->syncs, 0);
}

TEST_F(SettingsBaseTest, ReadOnlyStoreRefusesWrites)
{
    storage->values.insert("Keep", 1);
    storage->writable = false;
    QSignalSpy changed(&settings, &SettingsBase::settingChanged);
    LogCapture log;
    settings.setRawValue("", "New", 2);
    settings.clear();
    settings.sync();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(storage->values.size(), 1);
    // The explicit sync was refused too, so the store never saw it.
    EXPECT_EQ(storage->syncs, 0);
    EXPECT_TRUE(log.contains("qz.network.settingsbase|Can't clear, settings are not writable"));
    // Three calls were refused, but clear has its own wording, which leaves two of the general
    // message.
    EXPECT_EQ(log.count("qz.network.settingsbase|Settings are not writable!"), 2);
    // Reading is unaffected.
    EXPECT_EQ(settings.rawValue("", "Keep"), QVariant(1));
}

TEST_F(SettingsBaseTest, ClearEmptiesAndSyncs)
{
    storage->values.insert("A", 1);
    storage->values.insert("G/B", 2);
    settings.clear();
    EXPECT_TRUE(storage->values.isEmpty());
    // clear syncs by itself, before any explicit call.
    EXPECT_EQ(storage->syncs, 1);
    settings.sync();
    EXPECT_EQ(storage->syncs, 2);
}

TEST_F(SettingsBaseTest, DemoResetRunsObservers)
{
    int calls = 0;
    settings.demoResetNotifier().subscribe([&] { ++calls; });
    settings.retailDemoReset();
    settings.retailDemoReset();
    // An observer stays subscribed after it has run, so two resets give two calls.
    EXPECT_EQ(calls, 2);
}

TEST_F(SettingsBaseTest, IsNotTheDevice)
{
    EXPECT_FALSE(settings.isDevice());
    // Also readable by name through Qt's property system; an unknown name would give an invalid
    // variant and fail here.
    EXPECT_EQ(settings.property("isDevice"), QVariant(false));
}

TEST(SettingsBaseDeathTest, NeedsAStorage)
{
    // The statement runs in a child process, so its death leaves the other tests running; the text
    // is matched against what it printed to stderr.
    EXPECT_DEATH(SettingsBase(nullptr), "a settings object needs a storage");
}

TEST(DefaultSettingsStorage, TextFileGivesBooleansBack)
{
    const qztest::TempDir dir;
    // QSettings reads keys under [General] without a group prefix, so Flag is found with an empty
    // group. INI values come back as text, which is why "true" needs converting.
    const QString path = dir.writeFile("store.ini",
                                       "[General]\nFlag=true\nWord=True\n"
                                       "[Group]\nKey=3\n");
    SettingsBase settings(
        std::make_shared<pefm::libs::settings::DefaultSettingsStorage>(path, QSettings::IniFormat));
    EXPECT_EQ(settings.rawValue("", "Flag"), QVariant(true));
    EXPECT_EQ(settings.rawValue("", "Word"), QVariant("True"));
    EXPECT_EQ(settings.rawValue("Group", "Key").toInt(), 3);
    settings.setRawValue("Group", "Other", "x");
    // Without this the new key might still be held in memory when the file is read below.
    settings.sync();
    EXPECT_TRUE(qztest::readFile(path).contains("Other=x"));
}

TEST(DefaultSettingsStorage, InstancesShareTheApplicationStore)
{
    // The store outlives the test objects, so it is emptied before and after to keep values from
    // leaking between tests.
    settingstest::clearApplicationStore();
    pefm::libs::settings::DefaultSettingsStorage first;
    pefm::libs::settings::DefaultSettingsStorage second;
    first.setValue("Shared/Key", 4);
    // Seen without a sync in between.
    EXPECT_EQ(second.value("Shared/Key").toInt(), 4);
    EXPECT_TRUE(second.contains("Shared/Key"));
    second.remove("Shared/Key");
    EXPECT_FALSE(first.contains("Shared/Key"));
    EXPECT_TRUE(first.isWritable());
    settingstest::clearApplicationStore();
}

} // namespace
