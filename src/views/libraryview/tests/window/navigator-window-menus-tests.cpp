// The navigator's menus in languages whose words run longer than the English: every entry of
// a card's menu and of the sort menu, the current order's check mark included, is shown whole.

#include "navigator-window-fixture.h"

#include "localization/languagesettings.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>

namespace {

using namespace navigatorwindowtest;
using libraryviewtest::waitUntil;

class NavigatorWindowMenus : public NavigatorWindow
{
protected:
    void TearDown() override
    {
        NavigatorWindow::TearDown();
        QLocale::setDefault(QLocale::system());
    }

    // The texts of the buttons shown below the item whose label is narrower than its text;
    // how many buttons there were.
    static int collectCutTexts(QQuickItem *under, QStringList &cut)
    {
        int buttons = 0;
        for (QQuickItem *item : under->childItems()) {
            if (!item->isVisible())
                continue;
            buttons += collectCutTexts(item, cut);
            if (!item->inherits("QQuickAbstractButton"))
                continue;
            ++buttons;
            const auto *label = item->property("contentItem").value<QQuickItem *>();
            if (label && label->implicitWidth() > label->width() + 0.5)
                cut.append(item->property("text").toString());
        }
        return buttons;
    }
    static QStringList cutTexts(QQuickItem *under)
    {
        QStringList cut;
        EXPECT_GE(collectCutTexts(under, cut), 6);
        return cut;
    }
};

TEST_F(NavigatorWindowMenus, EveryEntryOfTheMenusIsShownWholeInFrenchAndSpanish)
{
    // Large letters, whatever the machine's fonts: words that fitted a menu of a fixed width
    // in a small font do not in this one.
    QFont large = QGuiApplication::font();
    large.setPixelSize(26);
    QObject *contextMenu = root->findChild<QObject *>(QStringLiteral("contextMenu"));
    ASSERT_TRUE(contextMenu);
    contextMenu->setProperty("font", large);
    QObject *sortMenu = find("sortOrderButton")->findChild<QObject *>(QStringLiteral("sortMenu"));
    ASSERT_TRUE(sortMenu);
    sortMenu->setProperty("font", large);
    for (const char *language : {"fr", "es"}) {
        SCOPED_TRACE(language);
        pefm::libs::localization::LanguageSettings settings(QString::fromLatin1(language));
        engine.retranslate();

        QTest::mouseClick(window, Qt::RightButton, {},
                          qztest::centreOf(cell(QStringLiteral("Budget"))));
        QQuickItem *openWindow = waitForShown(QStringLiteral("contextMenu:openWindow"));
        ASSERT_TRUE(openWindow);
        EXPECT_NE(openWindow->property("text").toString(), QStringLiteral("Open in new window"));
        QQuickItem *menuList = openWindow->parentItem();
        ASSERT_TRUE(menuList);
        EXPECT_EQ(cutTexts(menuList->parentItem()), QStringList());
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !openWindow->isVisible(); }));

        click(find("sortOrderButton"));
        QObject *menu = sortMenu;
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        auto *choices = menu->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(choices);
        EXPECT_EQ(cutTexts(choices), QStringList());
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    }
}

} // namespace
