/*
 * Checks that a LanguageSettings object changes the language of the running application and not
 * just the code it reports. The tests switch by code, then look from outside: at texts from
 * QCoreApplication::translate, the default QLocale, a QML expression and captured log lines.
 * Installed translators and the default locale belong to the process rather than to the settings
 * object, so the dates test puts the locale back at its end.
 */
#include "localization/languagesettings.h"

#include "testsupport/category-log.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pefm::libs::localization::LanguageSettings;

// Has to match the context the catalogues file these texts under; with another string translate()
// finds nothing and returns the English source text.
const char *const context = "pefm::libs::localization::LanguageSettings";

// Asks the application, not the settings, so the answer shows which catalogue is really in use.
// The %1 stays in the result because no argument is filled in.
QString other()
{
    return QCoreApplication::translate(context, "Other (%1)");
}

TEST(LanguageSettings, StartsInEnglishAndSwitchesAtRunTime)
{
    LanguageSettings settings;
    EXPECT_EQ(settings.languageCode(), "en");
    EXPECT_EQ(settings.availableLanguageCodes(), QStringList({"en", "de", "fr", "es"}));
    QSignalSpy changed(&settings, &LanguageSettings::languageCodeChanged);
    EXPECT_TRUE(settings.setLanguageCode("de"));
    EXPECT_EQ(other(), "Andere (%1)");
    EXPECT_TRUE(settings.setLanguageCode("fr"));
    EXPECT_EQ(other(), "Autre (%1)");
    // Choosing the active language again succeeds but is no change: en to de and de to fr make the
    // two signals counted below.
    EXPECT_TRUE(settings.setLanguageCode("fr"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(settings.setLanguageCode("es"));
    EXPECT_EQ(other(), "Otro (%1)");
}

TEST(LanguageSettings, UnknownCodeFallsBackToEnglish)
{
    // The capture has to exist before the settings do, since the messages come from the
    // constructor.
    qztest::CategoryLogCapture log("qz.localization.language");
    LanguageSettings settings("xx");
    EXPECT_EQ(settings.languageCode(), "en");
    const std::vector<QString> messages = log.messages();
    // An assertion, because the two lookups below would run past the end of a shorter list.
    // Further messages are allowed.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0],
              "Failed to load translation for language: xx from: ':/i18n/translations'");
    EXPECT_EQ(messages[1],
              "Translation 'xx' not found in '[/usr/share/corvantine/pelloma/"
              "translations, :/i18n/translations]' does not exist.");
    // Setting it later leaves the active language alone.
    EXPECT_TRUE(settings.setLanguageCode("de"));
    EXPECT_FALSE(settings.setLanguageCode("xx"));
    EXPECT_EQ(settings.languageCode(), "de");
    EXPECT_EQ(other(), "Andere (%1)");
}

TEST(LanguageSettings, RefusedCatalogueKeepsThePreviousOneInstalled)
{
    // A catalogue that loads but holds no translation: the application refuses it.
    QTemporaryDir dir;
    // Puts working catalogues beside the bad one, so that a refusal of "es" can't come from the
    // directory itself.
    for (const char *code : {"de", "fr"}) {
        QFile::copy(QStringLiteral(":/i18n/translations/Corvantine_%1.qm").arg(code),
                    dir.filePath(QStringLiteral("Corvantine_%1.qm").arg(code)));
    }
    QFile empty(dir.filePath("Corvantine_es.qm"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd"));
    // Closing flushes the bytes to disk before the settings read the file.
    empty.close();

    LanguageSettings settings("de", {dir.path()});
    ASSERT_EQ(settings.languageCode(), "de");
    // Starts after the constructor, so the single message expected below can only come from the
    // switch to "es".
    qztest::CategoryLogCapture log("qz.localization.language");
    EXPECT_FALSE(settings.setLanguageCode("es"));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].startsWith("Failed to install translator, even though "
                                             "translation file for 'es' was found in '"));
    EXPECT_EQ(settings.languageCode(), "de");
    EXPECT_EQ(other(), "Andere (%1)");
    // A refused switch must not block later ones: "fr" still replaces "de".
    EXPECT_TRUE(settings.setLanguageCode("fr"));
    EXPECT_EQ(other(), "Autre (%1)");
}

TEST(LanguageSettings, QtsOwnTextsFollowTheLanguage)
{
    struct Row
    {
        const char *language;
        QString cancel;
    };
    // English comes last on purpose: it follows Spanish, so a catalogue left installed would give
    // "Cancelar" instead of the source text "Cancel".
    const std::vector<Row> rows
        = {{"de", "Abbrechen"}, {"fr", "Annuler"}, {"es", "Cancelar"}, {"en", "Cancel"}};
    LanguageSettings settings;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(settings.setLanguageCode(row.language));
        // The dialogs' standard buttons take their texts from here.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(),
                  row.cancel.toStdString());
    }
}

// A French window on an English system shows French dates, in C++ and in QML, whatever
// language the system speaks.
TEST(LanguageSettings, DatesFollowTheChosenLanguage)
{
    struct Row
    {
        const char *language;
        const char *localeLanguage;
        const char *shortDate;
    };
    const std::vector<Row> rows = {{"de", "de", "03.01.27"},
                                   {"fr", "fr", "03/01/2027"},
                                   {"es", "es", "3/1/27"},
                                   {"en", "en", "1/3/27"}};
    // Day and month differ, so a swapped order shows: 3 January is 03.01.27 in German but 1/3/27
    // in English.
    const QDate date(2027, 1, 3);
    // One engine serves all rows, so QML has to pick up each switch while running, not just at
    // engine start.
    QQmlEngine engine;
    LanguageSettings settings;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(settings.setLanguageCode(row.language));
        EXPECT_EQ(QLocale::languageToCode(QLocale().language()).toStdString(), row.localeLanguage);
        // A system that speaks the language keeps its own region's formats.
        if (QLocale::languageToCode(QLocale::system().language()) != row.language)
            EXPECT_EQ(QLocale().toString(date, QLocale::ShortFormat).toStdString(), row.shortDate);
        // Keeps the language part of the locale's name: "de_DE" splits into "de" and "DE", and [0]
        // is "de".
        QQmlExpression qml(engine.rootContext(), nullptr,
                           QStringLiteral("Qt.locale().name.split('_')[0]"));
        EXPECT_EQ(qml.evaluate().toString().toStdString(), row.localeLanguage);
    }
    // The default locale is process-wide and would otherwise stay English for whatever runs next.
    QLocale::setDefault(QLocale::system());
}

TEST(LanguageSettings, SystemLanguageIsTheFirstOfferedInterfaceLanguage)
{
    struct Row
    {
        QStringList uiLanguages;
        QString code;
    };
    // The list's order decides, not the order of the offered languages: "fr" wins over the later
    // "de-DE". Regions are ignored, so "es-419" gives "es" once "it-IT" and "it" are passed over.
    // With no match, or an empty list, the code is empty.
    const std::vector<Row> rows = {
        {{"de-DE", "de"}, "de"}, {{"fr", "de-DE", "en"}, "fr"}, {{"it-IT", "it", "es-419"}, "es"},
        {{"en-US"}, "en"},       {{"it-IT", "pt"}, ""},         {{}, ""},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(LanguageSettings::preferredLanguageCode(row.uiLanguages).toStdString(),
                  row.code.toStdString())
            << row.uiLanguages.join(",").toStdString();
    }
}

TEST(LanguageSettings, LanguageNames)
{
    // Stays in English, which is why the fallback for "zz" is expected as "Other (zz)" and not as
    // "Andere (zz)".
    LanguageSettings settings;
    struct Row
    {
        const char *code;
        QString displayName;
    };
    const std::vector<Row> rows = {{"en", "English"},
                                   {"de", "Deutsch"},
                                   {"fr", "Français"},
                                   {"es", "Español"},
                                   {"zz", "Other (zz)"}};
    for (const Row &row : rows) {
        EXPECT_EQ(settings.getLanguageDisplayName(row.code).toStdString(),
                  row.displayName.toStdString())
            << row.code;
    }
    // languageName() gives the English name, so "de" is "German" here but "Deutsch" as a display
    // name. It also knows languages that are not offered, such as "nb".
    EXPECT_EQ(settings.languageName("nb").toStdString(), "Norwegian");
    EXPECT_EQ(settings.languageName("de").toStdString(), "German");
    EXPECT_EQ(settings.nativeLanguageName("fr").toStdString(), "Français");
}

} // namespace
