/*
 * Checks the two language models against fixed tables of codes, names and positions. Each test
 * builds its own model and asks for known entries and for unknown ones, because an unknown code or
 * name has to give the model's default and not an empty result. The two models have different
 * defaults and different codes for the same language, so expectations cannot be carried from one
 * to the other.
 */
#include "settings/languagemodels.h"

#include "settings-fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(HandwritingLanguageModel, Lookups)
{
    HandwritingLanguageModel model;
    EXPECT_TRUE(model.validCode("en_US"));
    // Codes are matched with their case, and en_UK is a code of the other model only.
    EXPECT_FALSE(model.validCode("EN_US"));
    EXPECT_FALSE(model.validCode("en_UK"));
    EXPECT_EQ(model.defaultCode(), "en_US");
    EXPECT_EQ(model.languageCode("German (AT)"), "de_AT");
    // An unknown name gives the default code, and an unknown code gives the name of that default.
    EXPECT_EQ(model.languageCode("Klingon"), "en_US");
    EXPECT_EQ(model.language("sv_SE"), "Swedish");
    EXPECT_EQ(model.language("xx_XX"), "English (US)");
    ASSERT_EQ(model.languageNames().size(), 33);
    // With 33 names, 0 and 32 are the two ends of the list. A name that is not found gives -1, not
    // the default's index.
    EXPECT_EQ(model.getLanguageNameIndex("Basque"), 0);
    EXPECT_EQ(model.getLanguageNameIndex("Swedish"), 32);
    EXPECT_EQ(model.getLanguageNameIndex("swedish"), -1);
}

TEST(HandwritingLanguageModel, LanguageWithRegion)
{
    HandwritingLanguageModel model;
    const struct
    {
        const char *code;
        const char *name;
    } rows[] = {
        {"en_GB", "British English"}, {"nl_BE", "Flemish"},   {"de_DE", "German"},
        {"it_IT", "Italian"},         {"xx", "English (US)"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(model.languageWithRegion(row.code), row.name) << row.code;
}

TEST(PlanketteLanguageModel, Lookups)
{
    PlanketteLanguageModel model;
    EXPECT_EQ(model.defaultCode(), "en_UK");
    // Swedish is no_SV in this model. The code sv_SE is accepted as an input locale in the next
    // test, but it is not a language code here.
    EXPECT_TRUE(model.validCode("no_SV"));
    EXPECT_FALSE(model.validCode("sv_SE"));
    EXPECT_EQ(model.language("no_DK"), "Danish");
    EXPECT_EQ(model.language("it_IT"), "English (UK)");
    EXPECT_EQ(model.languageCode("Swedish"), "no_SV");
    EXPECT_EQ(model.languageNames().size(), 9);
    EXPECT_EQ(model.getLanguageNameIndex("Spanish"), 7);
}

TEST(PlanketteLanguageModel, InputLocales)
{
    PlanketteLanguageModel model;
    // Short forms such as "DE" expand to a full locale and full locales pass unchanged. "SE",
    // lower-case "uk" and empty text are not recognised and become en_UK.
    const struct
    {
        const char *given;
        const char *validated;
    } rows[] = {
        {"UK", "en_UK"}, {"DE", "de_DE"}, {"US", "en_US"}, {"sv_SE", "sv_SE"},
        {"SE", "en_UK"}, {"uk", "en_UK"}, {"", "en_UK"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(model.validateInputLocale(row.given), row.validated) << row.given;
    EXPECT_EQ(model.getInputLocaleFromFileLocale("NO"), "no_NO");
    // Only the short form is looked up here, so a locale that is already complete falls back to
    // en_UK.
    EXPECT_EQ(model.getInputLocaleFromFileLocale("no_NO"), "en_UK");
}

TEST(PlanketteLanguageModel, ShortcutKeys)
{
    PlanketteLanguageModel model;
    const struct
    {
        QKeySequence::StandardKey key;
        const char *code;
        int expected;
    } rows[] = {
        {QKeySequence::ZoomIn, "fr_FR", Qt::Key_Equal},
        {QKeySequence::ZoomOut, "fr_FR", Qt::Key_6},
        {QKeySequence::ZoomIn, "es_ES", Qt::Key_Dead_Grave},
        {QKeySequence::ZoomIn, "de_DE", Qt::Key_Plus},
        // Rows for layouts the table has not: the US keys.
        {QKeySequence::ZoomIn, "xx_XX", Qt::Key_Equal},
        {QKeySequence::ZoomOut, "xx_XX", Qt::Key_Minus},
    };
    for (const auto &row : rows)
        EXPECT_EQ(model.shortcutKey(row.key, row.code), row.expected) << row.code;

    // Starts after the rows, so the message found below can only come from the Copy request.
    settingstest::LogCapture log;
    EXPECT_EQ(model.shortcutKey(QKeySequence::Copy, "en_US"), 0x01ffffff);
    EXPECT_TRUE(log.contains("default|Unsupported shortcut key Copy"));
}

} // namespace
