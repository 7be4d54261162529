/*
 * Tests Settings from the outside: what each getter gives for an empty, valid or broken entry,
 * what each setter stores, and which signals follow. Most tests share a memory store and a fake
 * protection with the object, so they can plant raw entries, turn writing off and look at the
 * stored form. The last group uses the real application store, since types and threads behave
 * differently there. Log lines are checked as well, because secrets must not appear in them.
 */
#include "settings/settings.h"

#include "settings-fixtures.h"

#include <QImage>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QUuid>

#include <filesystem/file-system.h>
#include <testsupport/fixtures.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using settingstest::FakeProtection;
using settingstest::LogCapture;
using settingstest::MemoryStorage;

// The test and the object hold the same store and protection, so a change made here directly is
// what the object reads next.
struct SettingsTest : testing::Test
{
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<FakeProtection> protection = std::make_shared<FakeProtection>();

    // May be called more than once in a test. Each call gives a new object over the same store,
    // which shows what was really kept there.
    std::unique_ptr<Settings> make() { return std::make_unique<Settings>(storage, protection); }
};

// With nothing stored, each getter has to come up with its own default. These values are what a
// new user starts with.
TEST_F(SettingsTest, EmptyStore)
{
    const auto settings = make();
    EXPECT_EQ(settings->serviceEnvironment(), Settings::Prod);
    EXPECT_EQ(settings->serviceEnvironmentString(), "production");
    EXPECT_EQ(settings->updateChannelString(), "Prod");
    EXPECT_EQ(settings->inputFlavor(), Settings::InputFlavorType::Windows);
    // Input locale and keyboard language have different defaults, en_UK and en_US, matching the
    // default codes of the two language models.
    EXPECT_EQ(settings->inputLocale(), "en_UK");
    EXPECT_EQ(settings->keyboardLanguage(), "en_US");
    EXPECT_EQ(settings->handwritingConversionLanguage(), "en_US");
    EXPECT_EQ(settings->handwritingSearchLanguage(), "en_US");
    EXPECT_EQ(settings->setupState(), "Intro");
    EXPECT_EQ(settings->paperSize(), QSizeF(1404, 1872));
    EXPECT_TRUE(settings->showInactiveWarning());
    EXPECT_EQ(settings->gridViewZoomFactor(), 1);
    EXPECT_TRUE(settings->shareEmailAddresses().isEmpty());
    EXPECT_EQ(settings->idleSuspendDelay(), 1200000);
    EXPECT_EQ(settings->idleToSuspendDelay(), 9600000);
    EXPECT_EQ(settings->powerOffDelay(), 43200000);
    EXPECT_TRUE(settings->powerOffDelaySet());
    EXPECT_TRUE(settings->rightHandMode());
    EXPECT_TRUE(settings->removeLegacyLines());
    EXPECT_FALSE(settings->ascendingOrder());
    EXPECT_TRUE(settings->lastOpen().isEmpty());
    EXPECT_TRUE(settings->lastWritingTool().isEmpty());
    const QString sleepScreen = settings->getValue(Settings::SleepScreenPath).toString();
    EXPECT_EQ(sleepScreen, pefm::libs::settings::defaultSleepScreenPath());
    // The default path has to lead to a readable picture. QImage gives an empty size for one it
    // cannot load, so a missing file fails here and the path is printed.
    EXPECT_EQ(QImage(sleepScreen).size(), QSize(1404, 1872)) << sleepScreen.toStdString();
    EXPECT_TRUE(settings->getValue(Settings::CORVANTINE_RELEASE_APPID).toString().isEmpty());
    // An empty text and no value are different things: this key has an empty default, while
    // AutoUpdate below has none and gives an invalid QVariant.
    EXPECT_TRUE(settings->getValue(Settings::CORVANTINE_RELEASE_APPID).isValid());
    EXPECT_FALSE(settings->getValue(Settings::AutoUpdate).isValid());
    EXPECT_FALSE(settings->isDevice());
}

TEST_F(SettingsTest, KeysAreStoredUnderTheirNames)
{
    const auto settings = make();
    // The name of the enumerator is the name in the store, so renaming one would leave the values
    // already stored under the old name unread.
    EXPECT_EQ(Settings::keyName(Settings::CORVANTINE_RELEASE_APPID), "CORVANTINE_RELEASE_APPID");
    EXPECT_EQ(Settings::keyName(Settings::ToolbarLandscapePosition), "ToolbarLandscapePosition");
    // Pins the number of this key: adding or removing a key before it shifts the value and fails
    // here.
    EXPECT_EQ(static_cast<int>(Settings::ToolbarLandscapePosition), 44);
    settings->setValue(Settings::TovarelSetupCompleted, true);
    // Looks into the map and not through the getter, so the stored name itself is tested.
    EXPECT_EQ(storage->values.value("TovarelSetupCompleted"), QVariant(true));
}

TEST_F(SettingsTest, ServiceEnvironmentNames)
{
    // Stored names are matched with their case, and "hwdev" stands for Dev. Empty text means Prod
    // without a warning. "Production" gives Prod as well, but only as the fallback for an unknown
    // name, so it warns.
    const struct
    {
        const char *stored;
        Settings::Environment environment;
        bool warns;
    } rows[] = {
        {"", Settings::Prod, false},           {"hwdev", Settings::Dev, false},
        {"Staging", Settings::Staging, false}, {"QA", Settings::QA, false},
        {"staging", Settings::Prod, true},     {"Production", Settings::Prod, true},
    };
    const auto settings = make();
    for (const auto &row : rows) {
        // Written past setValue(), so that text the setter would never produce reaches the getter.
        // The same object reads every row and must see the new text each time.
        storage->values.insert("ServiceEnvironment", row.stored);
        // A new capture for each row, so a warning from an earlier row is not counted for this
        // one.
        LogCapture log;
        EXPECT_EQ(settings->serviceEnvironment(), row.environment) << row.stored;
        const QString warning = QStringLiteral("default|Invalid enum value %1 for Environment")
                                    .arg(QString::fromUtf8(row.stored));
        EXPECT_EQ(log.contains(warning), row.warns) << row.stored;
    }
    // For Localhost the string is the address given by localhostServiceAddress(), not a name.
    storage->values.insert("ServiceEnvironment", "Localhost");
    EXPECT_EQ(settings->serviceEnvironmentString(),
              pefm::libs::settings::localhostServiceAddress());
}

TEST_F(SettingsTest, SettingTheServiceEnvironment)
{
    const auto settings = make();
    QSignalSpy changed(settings.get(), &Settings::serviceEnvironmentChanged);
    settings->setServiceEnvironment(Settings::Staging);
    // The store keeps the name "Staging", while the signal carries the lower-case service string.
    // With no channel of its own stored, the update channel follows the environment.
    EXPECT_EQ(storage->values.value("ServiceEnvironment"), QVariant("Staging"));
    EXPECT_EQ(settings->updateChannelString(), "Staging");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0), QVariant("staging"));
    // The same value again is no change, so the count stays at one.
    settings->setServiceEnvironment(Settings::Staging);
    EXPECT_EQ(changed.count(), 1);
    // A channel of its own wins over the environment.
    settings->setUpdateChannel("Beta");
    EXPECT_EQ(settings->updateChannelString(), "Beta");
}

TEST_F(SettingsTest, GetValueAndGetString)
{
    const auto settings = make();
    EXPECT_EQ(settings->getValue(Settings::Keyboard), QVariant("en_US"));
    // getString() does not know the default of the key: it gives the text passed in, or an empty
    // one. getValue() falls back to the default of the key.
    EXPECT_EQ(settings->getString(Settings::Keyboard), "");
    EXPECT_EQ(settings->getString(Settings::Keyboard, "de_DE"), "de_DE");
    // A default passed by the caller goes before the one of the key, here fr_FR before en_US.
    EXPECT_EQ(settings->getValue(Settings::Keyboard, "fr_FR"), QVariant("fr_FR"));
    // A default is given back as it is; only stored values are normalised.
    EXPECT_EQ(settings->getValue(Settings::AutoUpdate, "true"), QVariant("true"));
    storage->values.insert("AutoUpdate", "false");
    EXPECT_EQ(settings->getValue(Settings::AutoUpdate), QVariant(false));
    // Only the exact lower-case text turns into a bool. "False" stays the string it was.
    storage->values.insert("AutoUpdate", "False");
    EXPECT_EQ(settings->getValue(Settings::AutoUpdate), QVariant("False"));
}

TEST_F(SettingsTest, SetValue)
{
    const auto settings = make();
    QSignalSpy changed(settings.get(), &Settings::settingChanged);
    // Making the object may already have synced the store, so the count is compared with this
    // starting value.
    const int syncs = storage->syncs;
    // The value equals the default of a key that is not stored yet. That counts as unchanged: the
    // call returns false and writes nothing.
    EXPECT_FALSE(settings->setValue(Settings::Keyboard, "en_US"));
    EXPECT_FALSE(storage->values.contains("Keyboard"));
    EXPECT_TRUE(settings->setValue(Settings::Keyboard, "de_DE"));
    EXPECT_EQ(storage->values.value("Keyboard"), QVariant("de_DE"));
    EXPECT_EQ(storage->syncs, syncs + 1);
    EXPECT_FALSE(settings->setValue(Settings::Keyboard, "de_DE"));
    // A store kept as text gives numbers back as strings. "5000" and 5000 must compare as equal,
    // or each start would announce a change that is none.
    storage->values.insert("IdleSuspendDelay", "5000");
    EXPECT_FALSE(settings->setValue(Settings::IdleSuspendDelay, 5000));
    // Of the calls so far only the change to de_DE counted.
    EXPECT_EQ(changed.count(), 1);

    storage->writable = false;
    LogCapture log;
    // A read-only store gives false, keeps the old value, logs a warning and sends no signal.
    EXPECT_FALSE(settings->setValue(Settings::Keyboard, "fr_FR"));
    EXPECT_EQ(storage->values.value("Keyboard"), QVariant("de_DE"));
    EXPECT_TRUE(log.contains("qz.network.settings|Settings are not writable!"));
    EXPECT_EQ(changed.count(), 1);
}

// Values are logged only for the keys marked public: credentials, the server's address and
// the release id are not, nor any key until someone marks it.
TEST_F(SettingsTest, SetValueLogsOnlyValuesOfPublicKeys)
{
    // The keys whose values must not be logged. Their change is still logged, with "(hidden)"
    // where the value would be.
    const QList<Settings::Key> hidden
        = {Settings::Password, Settings::Username, Settings::ServerAddress,
           Settings::CORVANTINE_RELEASE_APPID};
    // Walks the enumeration itself, so a key added later is tested too. It fails here until it is
    // marked public or put in the list above.
    const QMetaEnum keys = QMetaEnum::fromType<Settings::Key>();
    for (int i = 0; i < keys.keyCount(); ++i) {
        const auto key = static_cast<Settings::Key>(keys.value(i));
        SCOPED_TRACE(keys.key(i));
        const auto settings = make();
        // The number makes the marker different for each key, so a line found in the log belongs
        // to this round.
        const QString value = QStringLiteral("marker-%1").arg(i);
        LogCapture log;
        ASSERT_TRUE(settings->setValue(key, value));
        const QString line = QStringLiteral("qz.network.settings|Settings::%1 changed to %2")
                                 .arg(QString::fromUtf8(keys.key(i)),
                                      hidden.contains(key) ? QStringLiteral("(hidden)") : value);
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
        // Searches the value in the whole log, so a hidden one is also caught in a line other than
        // the expected one.
        EXPECT_EQ(log.contains(value), !hidden.contains(key));
    }
}

// Every setter announces a value once the store took it, and only then.
TEST_F(SettingsTest, SettersAnnounceOnlyWhatWasStored)
{
    // One row per setter. The signal is kept as text made by SIGNAL(), since signals with
    // different arguments have no common pointer type.
    struct Row
    {
        const char *name;
        std::function<void(Settings &)> set;
        const char *signal;
        const char *key;
    };
    // Each value must differ from the default of its key, or the setter would rightly stay silent.
    // This is why settings that are on by default, such as RightHanded and ShapeSnapEnabled, are
    // set to false.
    const Row rows[] = {
        {"accessibilityMode", [](Settings &s) { s.setAccessibilityMode(true); },
         SIGNAL(accessibilityModeChanged(bool)), "AccessibleMode"},
        {"airplaneMode", [](Settings &s) { s.setAirplaneMode(true); },
         SIGNAL(airplaneModeChanged(bool)), "AirplaneMode"},
        {"ascendingOrder", [](Settings &s) { s.setAscendingOrder(true); },
         SIGNAL(ascendingOrderChanged()), "AscendingSort"},
        {"gridViewZoomFactor", [](Settings &s) { s.setGridViewZoomFactor(3); },
         SIGNAL(gridViewZoomFactorChanged()), "GridViewZoomFactor"},
        {"homeSortOrder", [](Settings &s) { s.setHomeSortOrder(2); },
         SIGNAL(homeSortOrderChanged(int)), "HomeSortOrder"},
        {"idleSuspendDelay", [](Settings &s) { s.setIdleSuspendDelay(5); },
         SIGNAL(idleSuspendDelayChanged(int)), "IdleSuspendDelay"},
        {"idleToSuspendDelay", [](Settings &s) { s.setIdleToSuspendDelay(5); },
         SIGNAL(idleToSuspendDelayChanged(int)), "IdleToSuspendDelay"},
        {"keyboardLanguage", [](Settings &s) { s.setKeyboardLanguage("de_DE"); },
         SIGNAL(keyboardLanguageChanged(QString)), "Keyboard"},
        {"listMode", [](Settings &s) { s.setListMode(true); }, SIGNAL(listModeChanged(bool)),
         "ListMode"},
        {"onboardingUpdateScreen", [](Settings &s) { s.setOnboardingUpdateScreen(true); },
         SIGNAL(onboardingUpdateScreenChanged()), "OnboardingUpdateScreen"},
        {"outdatedSoftwareDisabledVersion",
         [](Settings &s) { s.setOutdatedSoftwareDisabledVersion("3.1"); },
         SIGNAL(outdatedSoftwareDisabledVersionChanged(QString)),
         "OutdatedSoftwareDisabledVersion"},
        {"previousVersion", [](Settings &s) { s.setPreviousVersion("3.0"); },
         SIGNAL(previousVersionChanged()), "PreviousVersion"},
        {"rightHandMode", [](Settings &s) { s.setRightHandMode(false); },
         SIGNAL(rightHandModeChanged(bool)), "RightHanded"},
        {"screenshot", [](Settings &s) { s.setScreenshot(true); }, SIGNAL(screenshotChanged(bool)),
         "Screenshot"},
        {"tovarelSetup", [](Settings &s) { s.setTovarelSetup(true); },
         SIGNAL(tovarelSetupChanged(bool)), "TovarelSetupCompleted"},
        {"shapeSnapEnabled", [](Settings &s) { s.setShapeSnapEnabled(false); },
         SIGNAL(shapeSnapEnabledChanged(bool)), "ShapeSnapEnabled"},
        {"showInactiveWarning", [](Settings &s) { s.setShowInactiveWarning(false); },
         SIGNAL(showInactiveWarningChanged()), "ShowInactiveWarning"},
        {"showSleepScreenCarousel", [](Settings &s) { s.setShowSleepScreenCarousel(false); },
         SIGNAL(showSleepScreenCarouselChanged(bool)), "ShowSleepScreenCarousel"},
        {"powerOffDelay", [](Settings &s) { s.setPowerOffDelay(60000); },
         SIGNAL(powerOffDelayChanged(int)), "SuspendPowerOffDelay"},
        {"thirdPartySortOrder", [](Settings &s) { s.setThirdPartySortOrder(1); },
         SIGNAL(thirdPartySortOrderChanged(int)), "ThirdPartySortOrder"},
        {"updateChannel", [](Settings &s) { s.setUpdateChannel("Beta"); },
         SIGNAL(updateChannelChanged(QString)), "UpdateChannel"},
        {"webInterfaceEnabled", [](Settings &s) { s.setWebInterfaceEnabled(true); },
         SIGNAL(webInterfaceEnabledChanged(bool)), "WebInterfaceEnabled"},
        {"inputFlavor", [](Settings &s) { s.setInputFlavor(Settings::InputFlavorType::Apple); },
         SIGNAL(inputFlavorChanged(Settings::InputFlavorType)), "InputFlavor"},
        {"inputLocale", [](Settings &s) { s.setInputLocale("de_DE"); },
         SIGNAL(inputLocaleChanged(QString)), "InputLocale"},
        {"lastOpen", [](Settings &s) { s.setLastOpen(QStringLiteral("abc")); },
         SIGNAL(lastOpenChanged()), "LastOpen"},
        {"lightSleepEnabled", [](Settings &s) { s.setLightSleepEnabled(true); },
         SIGNAL(lightSleepEnabledChanged(bool)), "LightSleepEnabled"},
        {"paperSize", [](Settings &s) { s.setPaperSize(QSizeF(1620, 2160)); },
         SIGNAL(paperSizeChanged(QSizeF)), "PaperSize"},
        {"toolbarPortraitPosition", [](Settings &s) { s.setToolbarPortraitPosition("left"); },
         SIGNAL(toolbarPortraitPositionChanged()), "ToolbarPortraitPosition"},
        {"toolbarLandscapePosition", [](Settings &s) { s.setToolbarLandscapePosition("top"); },
         SIGNAL(toolbarLandscapePositionChanged()), "ToolbarLandscapePosition"},
        {"handwritingSearchLanguage", [](Settings &s) { s.setHandwritingSearchLanguage("de_DE"); },
         SIGNAL(handwritingSearchLanguageChanged(QString)), "HandwritingSearchLanguage"},
    };
    for (const Row &row : rows) {
        // Emptied for each row, so that the starting value is the default and not what an earlier
        // row left.
        storage->values.clear();
        const auto settings = make();
        // Turned off only after the object is made, so making it still finds a writable store.
        storage->writable = false;
        {
            QSignalSpy refused(settings.get(), row.signal);
            row.set(*settings);
            // A signal here would tell listeners of a value the store does not have.
            EXPECT_EQ(refused.count(), 0) << row.name << ": read-only store";
            EXPECT_FALSE(storage->values.contains(row.key)) << row.name;
        }
        storage->writable = true;
        QSignalSpy changed(settings.get(), row.signal);
        // Each setter has to send the general signal once too. The spy starts after the object is
        // made, so writes during construction do not count.
        QSignalSpy anyChange(settings.get(), &Settings::settingChanged);
        row.set(*settings);
        EXPECT_EQ(changed.count(), 1) << row.name;
        EXPECT_EQ(anyChange.count(), 1) << row.name;
        EXPECT_TRUE(storage->values.contains(row.key)) << row.name;
        // The second call finds the value already stored and must not announce it again.
        row.set(*settings);
        EXPECT_EQ(changed.count(), 1) << row.name << ": same value again";
    }
}

TEST_F(SettingsTest, SignalsCarryTheStoredValue)
{
    const auto settings = make();
    QSignalSpy locale(settings.get(), &Settings::inputLocaleChanged);
    // "UK" is completed to en_UK before it is compared. That is the default already, so nothing is
    // stored or sent.
    settings->setInputLocale("UK");
    EXPECT_EQ(locale.count(), 0) << "en_UK is what the key reads already";
    settings->setInputLocale("DE");
    EXPECT_EQ(storage->values.value("InputLocale"), QVariant("de_DE"));
    ASSERT_EQ(locale.count(), 1);
    // Listeners get the completed locale, not the "DE" that was passed in.
    EXPECT_EQ(locale.at(0).at(0), QVariant("de_DE"));

    QSignalSpy search(settings.get(), &Settings::handwritingSearchLanguageChanged);
    settings->setHandwritingConversionLanguage("de_DE");
    // While the search language has no entry of its own it follows the conversion language.
    EXPECT_EQ(settings->handwritingSearchLanguage(), "de_DE");
    // An invalid code is stored as the default code, although that is the key's default:
    // the search language must stop following the conversion language.
    settings->setHandwritingSearchLanguage("xx_XX");
    // One signal in all, although the spy was there before the conversion language changed:
    // following along does not count as a change of the search language.
    ASSERT_EQ(search.count(), 1);
    EXPECT_EQ(search.at(0).at(0), QVariant("en_US"));
    EXPECT_EQ(settings->handwritingSearchLanguage(), "en_US");
    // The entry exists now, so the same code is an ordinary repeat and sends nothing.
    settings->setHandwritingSearchLanguage("en_US");
    EXPECT_EQ(search.count(), 1);
}

TEST_F(SettingsTest, PaperSize)
{
    const auto settings = make();
    QSignalSpy changed(settings.get(), &Settings::paperSizeChanged);
    // This is the default size, so the call changes nothing.
    settings->setPaperSize(QSizeF(1404, 1872));
    EXPECT_EQ(changed.count(), 0);
    // The setter takes any size and announces it, but the getter gives only sizes it knows. 1000 x
    // 1000 is therefore stored as it is, yet reads as the default 1404 x 1872.
    settings->setPaperSize(QSizeF(1000, 1000));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toSizeF(), QSizeF(1000, 1000));
    EXPECT_EQ(storage->values.value("PaperSize").toSizeF(), QSizeF(1000, 1000));
    EXPECT_EQ(settings->paperSize(), QSizeF(1404, 1872));
    // A width that is off by a tiny rounding error must still be recognised as 1620 and not fall
    // back to the default.
    storage->values.insert("PaperSize", QSizeF(1620 + 1e-10, 2160));
    EXPECT_EQ(settings->paperSize(), QSizeF(1620, 2160));
}

TEST_F(SettingsTest, InputFlavor)
{
    const auto settings = make();
    // The generic getter gives the stored text form, while inputFlavor() gives the enumerator.
    EXPECT_EQ(settings->getValue(Settings::InputFlavor).toString(), "Windows");
    LogCapture log;
    QSignalSpy changed(settings.get(), &Settings::inputFlavorChanged);
    settings->setInputFlavor(Settings::InputFlavorType::Apple);
    EXPECT_EQ(storage->values.value("InputFlavor"), QVariant("Apple"));
    // The test has no platform plugin that takes the flavor. This is only logged: the value is
    // still stored and announced.
    EXPECT_TRUE(log.contains("qz.network.settings|can't tell QPA plugin about selected input "
                             "flavor, shortcuts won't change"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Settings::InputFlavorType>(),
              Settings::InputFlavorType::Apple);
    EXPECT_EQ(settings->inputFlavor(), Settings::InputFlavorType::Apple);

    // An unknown name reads as Windows and is logged. The stored text came in past the setter,
    // which can only write names of the enumeration.
    storage->values.insert("InputFlavor", "Linux");
    EXPECT_EQ(settings->inputFlavor(), Settings::InputFlavorType::Windows);
    EXPECT_TRUE(log.contains("qz.network.settings|unknown inputFlavor Linux"));
}

TEST_F(SettingsTest, ShareEmailAddresses)
{
    const auto settings = make();
    QSignalSpy changed(settings.get(), &Settings::shareEmailAddressesChanged);
    // Adds a1 to a11, one more than the list holds. The newest stands first and ten are kept, so
    // a1 drops out and a11 down to a2 remain.
    for (int i = 1; i <= 11; ++i)
        settings->addShareEmailAddress(QStringLiteral("a%1@example.com").arg(i));
    QStringList newest;
    for (int i = 11; i >= 2; --i)
        newest.append(QStringLiteral("a%1@example.com").arg(i));
    EXPECT_EQ(settings->shareEmailAddresses(), newest);
    // The eleventh address counts as well: the list stays ten long, but its content changes.
    EXPECT_EQ(changed.count(), 11);

    // An address that is already in the list moves to the front and does not appear twice, so
    // nothing drops out at the end.
    settings->addShareEmailAddress("a5@example.com");
    EXPECT_EQ(settings->shareEmailAddresses().first(), "a5@example.com");
    EXPECT_EQ(settings->shareEmailAddresses().count("a5@example.com"), 1);
    EXPECT_EQ(settings->shareEmailAddresses().size(), 10);

    const int before = static_cast<int>(changed.count());
    // Setting the same list and removing an address that is not there are both no change, so
    // neither sends a signal.
    settings->setShareEmailAddresses(settings->shareEmailAddresses());
    settings->removeShareEmailAddress("nobody@example.com");
    EXPECT_EQ(changed.count(), before);
    settings->removeShareEmailAddress("a5@example.com");
    EXPECT_FALSE(settings->shareEmailAddresses().contains("a5@example.com"));
}

TEST_F(SettingsTest, HandwritingConversionLanguage)
{
    // Two entries can hold this language. When both are there, LanguageHWR is the one that is
    // read, so fr_FR is expected.
    storage->values.insert("LanguageHWR", "fr_FR");
    storage->values.insert("HandwritingConversion/Language", "de_DE");
    const auto settings = make();
    EXPECT_EQ(settings->handwritingConversionLanguage(), "fr_FR");
    QSignalSpy changed(settings.get(), &Settings::handwritingConversionLanguageChanged);
    settings->setHandwritingConversionLanguage("xx_XX");
    // The setter has to remove this entry, because it would otherwise go on hiding the value just
    // stored under the other key.
    EXPECT_FALSE(storage->values.contains("LanguageHWR"));
    // The unknown code xx_XX is replaced by the default code before storing, and the signal
    // carries the replaced code.
    EXPECT_EQ(storage->values.value("HandwritingConversion/Language"), QVariant("en_US"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0), QVariant("en_US"));
    settings->setHandwritingConversionLanguage("en_US");
    EXPECT_EQ(changed.count(), 1);
    // en_UK is valid for the other language model only. A stored code the handwriting model does
    // not know reads as en_US.
    storage->values.insert("HandwritingConversion/Language", "en_UK");
    EXPECT_EQ(settings->handwritingConversionLanguage(), "en_US");
}

TEST_F(SettingsTest, SetupState)
{
    const auto settings = make();
    QSignalSpy changed(settings.get(), &Settings::setupStateChanged);
    settings->setSetupState("Done");
    EXPECT_EQ(settings->setupState(), "Done");
    EXPECT_EQ(changed.count(), 1);
    // After a refused write the getter must still say "Done". A copy kept in the object would show
    // "Intro" although it was never stored.
    storage->writable = false;
    settings->setSetupState("Intro");
    EXPECT_EQ(settings->setupState(), "Done");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SettingsTest, LastWritingToolMerges)
{
    const auto settings = make();
    settings->setLastWritingTool({{"tool", "pen"}, {"color", "black"}});
    // The second call replaces color, adds size and leaves tool alone, so a caller may pass only
    // the properties that changed.
    settings->setLastWritingTool({{"color", "red"}, {"size", 2}});
    const QVariantMap expected = {{"tool", "pen"}, {"color", "red"}, {"size", 2}};
    EXPECT_EQ(settings->lastWritingTool(), expected);
    // An entry of the wrong type gives an empty map, not an error.
    storage->values.insert("LastWritingTool", "not a map");
    EXPECT_TRUE(settings->lastWritingTool().isEmpty());
}

TEST_F(SettingsTest, LastOpen)
{
    const auto settings = make();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    settings->setLastOpen(id);
    EXPECT_EQ(settings->lastOpen(), id);
    EXPECT_EQ(storage->values.value("LastOpen"), QVariant(id));
    // Reads through the meta-object by name, as QML does, so the property declaration is tested
    // and not only the C++ getter.
    EXPECT_EQ(settings->property("lastOpen").toString(), id);
}

TEST_F(SettingsTest, DemoReset)
{
    const auto settings = make();
    // Moves nine settings away from their defaults, so that a value the reset forgets shows up
    // below.
    settings->setRightHandMode(false);
    settings->setHomeSortOrder(3);
    settings->setAccessibilityMode(true);
    settings->setKeyboardLanguage("de_DE");
    settings->setListMode(true);
    settings->setShapeSnapEnabled(false);
    settings->setAirplaneMode(true);
    settings->setToolbarPortraitPosition("left");
    settings->setToolbarLandscapePosition("top");
    int notified = 0;
    settings->demoResetNotifier().subscribe([&] { ++notified; });

    settings->retailDemoReset();
    // One notification for the whole reset, not one for each setting.
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(settings->rightHandMode());
    EXPECT_EQ(settings->homeSortOrder(), 0);
    // The reset is not the same as an empty store: there the order is descending, here it has to
    // be ascending.
    EXPECT_TRUE(settings->ascendingOrder());
    EXPECT_FALSE(settings->accessibilityMode());
    EXPECT_EQ(settings->keyboardLanguage(), "en_US");
    EXPECT_FALSE(settings->listMode());
    // Was not touched above. The reset turns the web interface on by itself.
    EXPECT_TRUE(settings->webInterfaceEnabled());
    EXPECT_TRUE(settings->shapeSnapEnabled());
    EXPECT_FALSE(settings->airplaneMode());
    EXPECT_TRUE(settings->toolbarPortraitPosition().isEmpty());
    EXPECT_TRUE(settings->toolbarLandscapePosition().isEmpty());
}

TEST_F(SettingsTest, GeneratedDeveloperPassword)
{
    // The password is random, so a wrong character might not turn up in a single one. Fifty give
    // 500 characters to look at.
    for (int i = 0; i < 50; ++i) {
        const QString password = Settings::generateDeveloperPassword();
        ASSERT_EQ(password.size(), 10);
        // toLatin1() gives 0 for a character outside Latin-1, which lies in neither letter range
        // and so fails.
        for (const QChar c : password)
            ASSERT_TRUE(c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z')
                        || (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z'))
                << password.toStdString();
    }
    // Two calls in a row must differ, which a constant or a generator seeded the same way each
    // time would not manage.
    EXPECT_NE(Settings::generateDeveloperPassword(), Settings::generateDeveloperPassword());
}

TEST_F(SettingsTest, DeveloperPasswordIsStoredProtected)
{
    // Starts before the object is made, so that messages from creating the password are searched
    // as well.
    LogCapture log;
    const auto settings = make();
    // The store is empty, so a password is made. Its ten characters are what
    // generateDeveloperPassword() gives.
    const QString password = settings->developerPassword();
    EXPECT_EQ(password.size(), 10);
    const QString stored = storage->values.value("DeveloperPassword").toString();
    // The prefix tells a protected entry from one in clear text, which an earlier store may still
    // hold.
    EXPECT_TRUE(stored.startsWith("protected:")) << stored.toStdString();
    EXPECT_FALSE(stored.contains(password));
    // A second object over the same store reads the same password and does not replace it.
    EXPECT_EQ(make()->developerPassword(), password);
    EXPECT_EQ(storage->values.value("DeveloperPassword").toString(), stored);

    QSignalSpy changed(settings.get(), &Settings::developerPasswordChanged);
    // Empty text is refused with a warning, and the current password is no change. Neither call
    // may send a signal.
    settings->setDeveloperPassword("");
    settings->setDeveloperPassword(password);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(log.contains("qz.network.settings|Refusing to set empty password"));
    settings->setDeveloperPassword("s3cretPass");
    EXPECT_EQ(settings->developerPassword(), "s3cretPass");
    EXPECT_EQ(changed.count(), 1);
    // Both the generated and the chosen password are looked for in each line logged since the
    // start, whatever its category.
    for (const QString &line : log.lines) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
        EXPECT_FALSE(line.contains("s3cretPass")) << line.toStdString();
    }
}

TEST_F(SettingsTest, DeveloperPasswordStoredInTheClearIsReadAndProtected)
{
    // An entry without the prefix is taken as clear text. It keeps working as the password and is
    // replaced by its protected form, so the user does not have to set it again.
    storage->values.insert("DeveloperPassword", "OldClear12");
    const auto settings = make();
    EXPECT_EQ(settings->developerPassword(), "OldClear12");
    EXPECT_TRUE(storage->values.value("DeveloperPassword").toString().startsWith("protected:"));
}

TEST_F(SettingsTest, NoProtectionMeansNoStoredPassword)
{
    // Set before the object is made, so that no password can be sealed during construction or
    // later.
    protection->fail = true;
    LogCapture log;
    const auto settings = make();
    EXPECT_FALSE(storage->values.contains("DeveloperPassword"));
    // Without protection the password is empty, and the entry stays missing instead of being
    // written in the clear.
    EXPECT_TRUE(settings->developerPassword().isEmpty());
    EXPECT_TRUE(log.contains("Developer password not stored, it cannot be protected"));
    // A plain setValue() on the other secret key follows the same rule: it returns false and
    // leaves the store alone.
    EXPECT_FALSE(settings->setValue(Settings::Password, "hunter22"));
    EXPECT_FALSE(storage->values.contains("Password"));

    // A value protected with a key that no longer opens reads as nothing.
    protection->fail = false;
    // What follows the prefix is Base64. The decoded text lacks the mark the fake protection looks
    // for, so it cannot be opened.
    storage->values.insert("DeveloperPassword", "protected:" + QByteArray("garbage").toBase64());
    EXPECT_TRUE(settings->developerPassword().isEmpty());
}

TEST_F(SettingsTest, PasswordKeyIsStoredProtected)
{
    const auto settings = make();
    EXPECT_TRUE(settings->setValue(Settings::Password, "hunter22"));
    EXPECT_TRUE(storage->values.value("Password").toString().startsWith("protected:"));
    // The generic getter opens the entry, so callers get the clear text and never the stored form.
    EXPECT_EQ(settings->getValue(Settings::Password), QVariant("hunter22"));
    // The comparison has to be made on the opened value, since the argument is clear text and the
    // entry is not.
    EXPECT_FALSE(settings->setValue(Settings::Password, "hunter22"));
    // A protected value copied under another key does not open there.
    storage->values.insert("DeveloperPassword", storage->values.value("Password"));
    // The bytes were sealed with the key name "Password" as context, which does not match when
    // they are read as the developer password.
    EXPECT_NE(settings->developerPassword(), "hunter22");
}

// Shows the accessory's language file at a path of the test's choice.
class LangFileSystem : public FileSystem
{
public:
    // Changed between the rows, so one object can show a different file each time.
    QString langFile;

    std::unique_ptr<File> openFile(const QString &path) override
    {
        return FileSystem::openFile(redirected(path));
    }
    // Redirected in the same way as openFile(), so that size and content come from the same file.
    qint64 size(const QString &path) override { return FileSystem::size(redirected(path)); }

private:
    QString redirected(const QString &path) const
    {
        // Only this one path is replaced. Others go to the real file system unchanged.
        return path == u"/sys/pogo/status/lang" ? langFile : path;
    }
};

TEST_F(SettingsTest, FileLocale)
{
    const qztest::TempDir dir;
    // White space around the name is cut off. A missing file, an empty one and a blank one all
    // read as "NO". The byte 0xe9 followed by "S" is not valid UTF-8, so the last row shows that
    // the file is read as Latin-1.
    const struct
    {
        const char *name;
        QByteArray contents;
        bool exists;
        const char *expected;
    } rows[] = {
        {"no file", {}, false, "NO"},        {"reported layout", "DE\n", true, "DE"},
        {"padded", "  UK \t\n", true, "UK"}, {"empty", "", true, "NO"},
        {"blank", " \n", true, "NO"},        {"Latin-1", "\xe9S", true, "\u00e9S"},
    };
    const auto settings = make();
    LangFileSystem fileSystem;
    for (const auto &row : rows) {
        // The name "absent" is never written to the folder, so the path leads nowhere.
        fileSystem.langFile
            = row.exists ? dir.writeFile(row.name, row.contents) : dir.filePath("absent");
        EXPECT_EQ(settings->readFileLocale(), QString::fromUtf8(row.expected)) << row.name;
    }
    EXPECT_EQ(settings->fileLocaleToInputLocale("FR"), "fr_FR");
    // "NO" is also what a missing file reads as, so that case ends up as no_NO. A name that is not
    // known gives en_UK.
    EXPECT_EQ(settings->fileLocaleToInputLocale("NO"), "no_NO");
    EXPECT_EQ(settings->fileLocaleToInputLocale("XX"), "en_UK");
}

// These tests write to the real default store. It is emptied before and after each one, so no test
// depends on what another left behind.
struct ApplicationStoreTest : testing::Test
{
    void SetUp() override { settingstest::clearApplicationStore(); }
    void TearDown() override { settingstest::clearApplicationStore(); }
};

TEST_F(ApplicationStoreTest, ReadServiceEnvironmentOnAnyThread)
{
    Settings settings(std::make_shared<pefm::libs::settings::DefaultSettingsStorage>(),
                      std::make_shared<FakeProtection>());
    // The free function takes no Settings object and reads the default store itself, which is why
    // this test cannot use the memory store.
    EXPECT_EQ(readServiceEnvironment(), Settings::Prod);
    settings.setServiceEnvironment(Settings::QA);
    // Starts with a value other than the expected one, so QA can only come from the thread.
    Settings::Environment seen = Settings::Prod;
    std::thread reader([&] { seen = readServiceEnvironment(); });
    // The thread must have ended before seen is read, as nothing else orders the two accesses.
    reader.join();
    EXPECT_EQ(seen, Settings::QA);
    // Made after the thread is done, so the line found below comes from the call on this thread.
    LogCapture log;
    EXPECT_EQ(readServiceEnvironment(), Settings::QA);
    EXPECT_TRUE(log.contains("qz.network.settings|ServiceEnvironment read QA"));
}

TEST_F(ApplicationStoreTest, TypesSurviveTheTextStore)
{
    const auto storage = std::make_shared<pefm::libs::settings::DefaultSettingsStorage>();
    {
        // Destroyed at the end of the block after an explicit sync, so the values are in the file
        // before the second object is made.
        Settings settings(storage, std::make_shared<FakeProtection>());
        settings.setListMode(true);
        settings.setPaperSize(QSizeF(1620, 2160));
        settings.setGridViewZoomFactor(3);
        settings.sync();
    }
    // A fresh handle reads the file again.
    Settings settings(std::make_shared<pefm::libs::settings::DefaultSettingsStorage>(),
                      std::make_shared<FakeProtection>());
    // The file holds text, so the getters have to turn it back into a bool, a size and a number.
    EXPECT_TRUE(settings.listMode());
    EXPECT_EQ(settings.paperSize(), QSizeF(1620, 2160));
    EXPECT_EQ(settings.gridViewZoomFactor(), 3);
    QSignalSpy changed(&settings, &Settings::gridViewZoomFactorChanged);
    // The entry may come back as the text "3". It must still equal the number 3, or this call
    // would send a signal.
    settings.setGridViewZoomFactor(3);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
