// A person whose desktop speaks German: tools/run starts the program from a fresh home with
// the language variables a German desktop sets, and the first window, the library, a menu and
// the export dialog speak German; English picked in the settings turns every text English at
// once, Qt's own words and those the program makes outside the interface included. The
// windows are committed pictures (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them), each
// unlike its counterpart in the other language.

#include "testsupport/fixtures.h"

#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

// The menu bar's first menu, whatever the width of its title.
const QPoint kFirstMenu(20, 19);

// Where the texts are, as the committed pictures show them: the wizard's title and words
// above its field (whose caret blinks), the menu bar, the sidebar and the bar's buttons, the
// open menu, and the export dialog's title, formats and buttons (its folder line names a
// folder of the test's).
const QRect kWizardWords(390, 385, 490, 85);
const QRect kMenuBar(0, 0, 420, 40);
const QRect kSidebar(0, 55, 175, 280);
const QRect kBarButtons(190, 44, 540, 40);
const QRect kOpenMenu(0, 40, 200, 160);
const QRect kExportFormats(420, 235, 430, 300);
const QRect kExportButtons(425, 634, 420, 40);
// The account menu of the German menu bar and its settings item; in the settings, the
// English row of the language picker, the picker's rows and the Close button; the foot of
// the first card, under its name.
const QPoint kAccountMenu(320, 19);
const QPoint kSettingsItem(330, 139);
const QPoint kEnglishRow(216, 194);
const QRect kSettingsLanguages(178, 130, 241, 265);
const QRect kSettingsClose(635, 779, 456, 40);
const QRect kFirstCardFoot(195, 465, 205, 20);

// A whole window's share of differing pixels hides a few words, so the words' own places are
// compared: as in the German picture, and (where one is given) unlike the English one.
void expectWordsAsIn(const QImage &shown, const char *german, std::initializer_list<QRect> areas,
                     const char *english = nullptr)
{
    const QImage wanted = roadReference(german);
    for (const QRect &area : areas) {
        EXPECT_LT(differingShare(shown.copy(area), wanted.copy(area)), 0.003)
            << german << " at " << area.x() << "," << area.y();
        if (english) {
            EXPECT_GT(differingShare(shown.copy(area), roadReference(english).copy(area)), 0.02)
                << english << " at " << area.x() << "," << area.y();
        }
    }
}

class RoadLanguage : public RoadHome
{ };

TEST_F(RoadLanguage, AGermanDesktopShowsTheWindowInGerman)
{
    RoadSession road(x, home.path());
    road.setEnvironment(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    road.setEnvironment(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    road.unsetEnvironment(QStringLiteral("LC_ALL"));
    road.unsetEnvironment(QStringLiteral("LC_MESSAGES"));
    ASSERT_TRUE(road.start());

    const auto wizard = road.compareWhenSettled(QStringLiteral("road-german-login.png"));
    EXPECT_LT(wizard.share, 0.01) << wizard.describe();
    expectWordsAsIn(wizard.shown, "road-german-login.png", {kWizardWords}, "login-window.png");

    const QString code = road.program().code();
    ASSERT_FALSE(code.isEmpty()) << road.output();
    typeCode(x, road.window, code);
    const auto library = road.compareWhenSettled(QStringLiteral("road-german-library.png"), 30000);
    EXPECT_LT(library.share, 0.01) << library.describe() << road.output();
    expectWordsAsIn(library.shown, "road-german-library.png", {kMenuBar, kSidebar, kBarButtons},
                    "main-window.png");

    x.click(road.onScreen(kFirstMenu));
    const auto menu = road.compareWhenSettled(QStringLiteral("road-german-document-menu.png"));
    EXPECT_LT(menu.share, 0.01) << menu.describe();
    expectWordsAsIn(menu.shown, "road-german-document-menu.png", {kOpenMenu});
    x.pressEscape();
    // The menu closed: the library as it was.
    EXPECT_LT(differingShare(waitForLook(road.window, library.shown, 10000), library.shown), 0.01);

    const QString id = road.createNotebook(QStringLiteral("Reisenotizen"));
    ASSERT_FALSE(id.isEmpty()) << road.output();
    ASSERT_TRUE(waitForCard(road.window, kFirstCell));
    const QImage withNotebook = waitForSteady(road.window, 1000);
    // The program takes the click (which selects) before the shortcut.
    x.click(road.onScreen(kFirstCell));
    x.pressChord({XK_Control_L}, XK_e);
    // The modal dialog dims the whole window; the selection alone changes less of it.
    ASSERT_FALSE(waitForChange(road.window, withNotebook, 0.2, 30000).isNull())
        << "no export dialog\n"
        << road.output();
    const auto exporting = road.compareWhenSettled(QStringLiteral("road-german-export.png"));
    EXPECT_LT(exporting.share, 0.01) << exporting.describe();
    expectWordsAsIn(exporting.shown, "road-german-export.png", {kExportFormats, kExportButtons});

    // English picked in the settings: at once the dialog, Qt's own word on its button and the
    // card's words, which the program makes outside the interface, are English.
    x.pressEscape();
    ASSERT_FALSE(waitForChange(road.window, exporting.shown, 0.2, 30000).isNull())
        << "the export dialog stays";
    const QImage closed = waitForSteady(road.window, 1000);
    x.click(road.onScreen(kAccountMenu));
    ASSERT_FALSE(waitForChange(road.window, closed, 0.0005, 10000).isNull()) << "no account menu";
    x.click(road.onScreen(kSettingsItem));
    const auto german = road.compareWhenSettled(QStringLiteral("road-german-settings.png"));
    EXPECT_LT(german.share, 0.01) << german.describe();
    x.click(road.onScreen(kEnglishRow));
    const auto english
        = road.compareWhenSettled(QStringLiteral("road-german-english-settings.png"));
    EXPECT_LT(english.share, 0.01) << english.describe();
    // As the English window's settings say it.
    expectWordsAsIn(english.shown, "settings-dialog.png", {kSettingsClose, kSettingsLanguages},
                    "road-german-settings.png");
    x.pressEscape();
    const auto inEnglish
        = road.compareWhenSettled(QStringLiteral("road-german-english-library.png"));
    EXPECT_LT(inEnglish.share, 0.01) << inEnglish.describe();
    expectWordsAsIn(inEnglish.shown, "road-german-english-library.png", {kFirstCardFoot, kMenuBar});
    EXPECT_GT(
        differingShare(inEnglish.shown.copy(kFirstCardFoot), withNotebook.copy(kFirstCardFoot)),
        0.02)
        << "the card's words stay German";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
