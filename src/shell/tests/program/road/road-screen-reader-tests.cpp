// The program that tools/run started, as a screen reader hears it on a desktop whose session
// bus runs the accessibility bus: the program joins that bus, and a walk by keys through the
// library, a PDF and its page grid tells at each key the object that took the focus, with its
// role, its name and whether it is selected. The walk (the tree and the focus moves after
// each key) is printed, for whoever wants to know what a person hears.

#include "road-pdf.h"
#include "road-screen-reader.h"

#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadScreenReader : public RoadHome
{
protected:
    // A PDF of `pages` pages, each with a line of its own.
    QString linedPdf(const QString &name, int pages)
    {
        pdftest::PdfBuilder pdf;
        for (int n = 1; n <= pages; ++n) {
            pdftest::PageContent page;
            page.content = pdftest::textAt(72, 760, 18,
                                           QStringLiteral("Harbour log day %1").arg(n).toLatin1());
            pdf.addPage(page);
        }
        return home.writeFile(name + QStringLiteral(".pdf"), pdf.build());
    }

    // One key, and what the focus moved to after it; the walk keeps both.
    QList<AtSpiTold> press(ScreenReaderBus &reader, const char *label, KeySym key,
                           std::initializer_list<KeySym> modifiers = {})
    {
        reader.takeFocusMoves();
        if (modifiers.size() > 0)
            x.pressChord(modifiers, key);
        else
            x.pressKey(key);
        const QList<AtSpiTold> moves = reader.focusMovesWithin(15000);
        walk += QStringLiteral("key %1:\n").arg(QLatin1String(label));
        for (const AtSpiTold &move : moves)
            walk += QStringLiteral("  focus -> %1\n").arg(move.line());
        if (moves.isEmpty())
            walk += QStringLiteral("  (no focus event)\n");
        return moves;
    }
    // Tab until the focus reaches an object of that role whose name passes; the object told
    // then, or a default one after `most` presses.
    template<typename Name>
    AtSpiTold tabTo(ScreenReaderBus &reader, const QString &role, Name name, int most)
    {
        for (int n = 0; n < most; ++n) {
            const QList<AtSpiTold> moves = press(reader, "Tab", XK_Tab);
            if (!moves.isEmpty() && moves.constLast().role == role && name(moves.constLast().name))
                return moves.constLast();
        }
        return {};
    }
    void keepTree(ScreenReaderBus &reader, const AtSpiObject &application, const char *where)
    {
        walk += QStringLiteral("tree (%1):\n").arg(QLatin1String(where))
            + reader.dump(application, 1);
    }

    QString walk;
};

TEST_F(RoadScreenReader, EveryKeyTellsWhereTheFocusIsInTheLibraryADocumentAndItsPages)
{
    ScreenReaderBus reader(home.filePath(QStringLiteral("desktop-runtime")));
    ASSERT_TRUE(reader.isReady()) << "the accessibility bus did not start";
    const QString pdf = linedPdf(QStringLiteral("Harbour log"), 5);
    RoadSession road(x, home.path());
    road.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), reader.sessionAddress());
    road.setEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    ASSERT_TRUE(road.start());
    const AtSpiObject application = reader.waitForApplication(120000);
    ASSERT_FALSE(application.isNull()) << "the program did not join the accessibility bus\n"
                                       << road.output();
    // The wizard's Connect, grey until a code is typed, is told as not to be used.
    const QList<AtSpiObject> connect
        = reader.find(application, QStringLiteral("push button"), QStringLiteral("Connect"));
    ASSERT_EQ(connect.size(), 1) << reader.dump(application).toStdString();
    EXPECT_FALSE(reader.told(connect.constFirst()).has("enabled"))
        << reader.told(connect.constFirst()).line().toStdString();
    ASSERT_TRUE(road.pair());

    road.importByPath(pdf);
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return !storedEntryId(road.root(), QStringLiteral("Harbour log")).isEmpty(); },
        60000))
        << road.output();
    ASSERT_FALSE(road.createNotebook(QStringLiteral("Zebra journal")).isEmpty());
    ASSERT_TRUE(waitForCard(road.window, kSecondCell));
    ASSERT_FALSE(waitForSteady(road.window, 1000).isNull());
    keepTree(reader, application, "library");
    EXPECT_GE(
        reader.find(application, QStringLiteral("scroll bar"), QStringLiteral("Library")).size(), 1)
        << "the library's scroll bar is not told by what it scrolls";

    // The library: Tab reaches a card, told as a selected list item; the arrow moves on to
    // the other card.
    const auto isCard = [](const QString &name) {
        return name == QStringLiteral("Harbour log") || name == QStringLiteral("Zebra journal");
    };
    const AtSpiTold card = tabTo(reader, QStringLiteral("list item"), isCard, 15);
    ASSERT_FALSE(card.object.isNull()) << "Tab never reached a card\n" << walk.toStdString();
    EXPECT_TRUE(card.has("focused") && card.has("selectable")) << card.line().toStdString();
    const QList<AtSpiTold> next = press(reader, "Right", XK_Right);
    ASSERT_FALSE(next.isEmpty()) << "the arrow told no move\n" << walk.toStdString();
    EXPECT_EQ(next.constLast().role, QStringLiteral("list item")) << walk.toStdString();
    EXPECT_TRUE(isCard(next.constLast().name) && next.constLast().name != card.name)
        << walk.toStdString();
    EXPECT_TRUE(next.constLast().has("selected")) << next.constLast().line().toStdString();
    // Back on the PDF, which Return opens.
    if (next.constLast().name != QStringLiteral("Harbour log"))
        press(reader, "Left", XK_Left);
    const QList<AtSpiTold> document = press(reader, "Return", XK_Return);
    ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine - Harbour log"), 30000));
    ASSERT_FALSE(waitForSteady(road.window, 1500, 20000).isNull());
    keepTree(reader, application, "document");
    ASSERT_FALSE(document.isEmpty()) << "the page told no focus\n" << walk.toStdString();
    EXPECT_EQ(document.constLast().role, QStringLiteral("document")) << walk.toStdString();
    EXPECT_EQ(document.constLast().name, QStringLiteral("Page 1 of 5")) << walk.toStdString();
    // The page's text is what it shows: the PDF page's line.
    const AtSpiObject page = document.constLast().object;
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return reader.told(page).description.contains(QStringLiteral("Harbour log day 1")); },
        20000))
        << reader.told(page).line().toStdString();
    // The bar's controls are told by what they do, not by the glyphs they draw, and the
    // menus' titles by their words, without the ampersands of their marked letters.
    const struct
    {
        const char *role;
        const char *name;
    } named[] = {
        {"push button", "Previous page"}, {"push button", "Next page"}, {"text", "Page number"},
        {"menu item", "Document"},        {"menu item", "Help"},
    };
    for (const auto &control : named) {
        EXPECT_EQ(reader.find(application, QLatin1String(control.role), QLatin1String(control.name))
                      .size(),
                  1)
            << control.role << " \"" << control.name << "\" is not in the tree";
    }
    // On the first page, the way back is told as not to be used.
    const QList<AtSpiObject> back
        = reader.find(application, QStringLiteral("push button"), QStringLiteral("Previous page"));
    ASSERT_EQ(back.size(), 1);
    EXPECT_FALSE(reader.told(back.constFirst()).has("enabled"))
        << reader.told(back.constFirst()).line().toStdString();
    const QString documentTree = reader.dump(application, 1);
    for (const char *glyph : {"\"\u2039\"", "\"\u203a\"", "\"&"})
        EXPECT_FALSE(documentTree.contains(QString::fromUtf8(glyph))) << documentTree.toStdString();

    // The document: Tab reaches the bar's "Pages", Space opens the grid on the page shown.
    const AtSpiTold pages = tabTo(
        reader, QStringLiteral("check box"),
        [](const QString &name) { return name == QStringLiteral("Pages"); }, 20);
    ASSERT_FALSE(pages.object.isNull()) << "Tab never reached Pages\n" << walk.toStdString();
    const QList<AtSpiTold> opened = press(reader, "Space", XK_space);
    ASSERT_FALSE(opened.isEmpty()) << "the grid told no focus\n" << walk.toStdString();
    keepTree(reader, application, "page grid");

    // The grid's cells are list items named by their pages; the arrows walk them, Space
    // picks one and the pick is told as its selection.
    const struct
    {
        const char *label;
        KeySym key;
        const char *name;
    } steps[] = {
        {"Right", XK_Right, "Page 2"},
        {"Right", XK_Right, "Page 3"},
        {"Left", XK_Left, "Page 2"},
    };
    EXPECT_EQ(opened.constLast().name, QStringLiteral("Page 1")) << walk.toStdString();
    EXPECT_EQ(opened.constLast().role, QStringLiteral("list item")) << walk.toStdString();
    for (const auto &step : steps) {
        const QList<AtSpiTold> moves = press(reader, step.label, step.key);
        ASSERT_FALSE(moves.isEmpty()) << step.label << ": no focus move\n" << walk.toStdString();
        EXPECT_EQ(moves.constLast().role, QStringLiteral("list item")) << walk.toStdString();
        EXPECT_EQ(moves.constLast().name, QLatin1String(step.name)) << walk.toStdString();
        EXPECT_TRUE(moves.constLast().has("focused") && moves.constLast().has("selectable")
                    && !moves.constLast().has("selected"))
            << moves.constLast().line().toStdString();
    }
    press(reader, "Space", XK_space);
    const QList<AtSpiObject> picked
        = reader.find(application, QStringLiteral("list item"), QStringLiteral("Page 2"));
    ASSERT_EQ(picked.size(), 1) << walk.toStdString();
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return reader.told(picked.constFirst()).has("selected"); }, 30000))
        << reader.told(picked.constFirst()).line().toStdString();
    walk += QStringLiteral("  after Space: %1\n").arg(reader.told(picked.constFirst()).line());

    // Return shows the page under the keyboard, which takes the focus.
    const QList<AtSpiTold> shown = press(reader, "Return", XK_Return);
    keepTree(reader, application, "page 2");
    ASSERT_FALSE(shown.isEmpty()) << "the page told no focus\n" << walk.toStdString();
    EXPECT_EQ(shown.constLast().role, QStringLiteral("document")) << walk.toStdString();
    EXPECT_EQ(shown.constLast().name, QStringLiteral("Page 2 of 5")) << walk.toStdString();
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return reader.told(shown.constLast().object)
                .description.contains(QStringLiteral("Harbour log day 2"));
        },
        20000))
        << reader.told(shown.constLast().object).line().toStdString();
    // Text typed on the page joins what the page tells.
    x.type(QStringLiteral("Ahoy"));
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return reader.told(shown.constLast().object)
                .description.contains(QStringLiteral("Ahoy"));
        },
        20000))
        << reader.told(shown.constLast().object).line().toStdString();
    walk += QStringLiteral("  after typing \"Ahoy\": %1\n")
                .arg(reader.told(shown.constLast().object).line());

    // Back in the library, Ctrl+N asks for the new notebook's name in a field named so,
    // above a row of buttons that is no list of tabs.
    press(reader, "Escape", XK_Escape);
    press(reader, "Escape", XK_Escape);
    ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine"), 30000));
    const QList<AtSpiTold> naming = press(reader, "Ctrl+N", XK_n, {XK_Control_L});
    keepTree(reader, application, "new notebook");
    ASSERT_FALSE(naming.isEmpty()) << "the dialog told no focus\n" << walk.toStdString();
    EXPECT_EQ(naming.constLast().role, QStringLiteral("text")) << walk.toStdString();
    EXPECT_EQ(naming.constLast().name, QStringLiteral("Notebook name")) << walk.toStdString();
    const QString dialogTree = reader.dump(application, 1);
    EXPECT_FALSE(dialogTree.contains(QStringLiteral("page tab list"))) << dialogTree.toStdString();
    press(reader, "Escape", XK_Escape);

    // F10 opens the document menu, which is told by its title, and the keyboard lands on its
    // first entry, which is told as the focus; Escape closes it.
    const QList<AtSpiTold> menu = press(reader, "F10", XK_F10);
    ASSERT_FALSE(menu.isEmpty()) << "the open menu told no focus\n" << walk.toStdString();
    EXPECT_EQ(menu.constLast().role, QStringLiteral("menu item")) << walk.toStdString();
    EXPECT_EQ(menu.constLast().name, QStringLiteral("Create a new folder")) << walk.toStdString();
    EXPECT_TRUE(menu.constLast().has("focused")) << menu.constLast().line().toStdString();
    QString menuTree;
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            menuTree = reader.dump(application, 1);
            return menuTree.contains(QStringLiteral("menu \"Document\" ["));
        },
        10000))
        << menuTree.toStdString();
    keepTree(reader, application, "document menu");

    // On to the account menu and its Settings, by keys: the settings' texts are in the tree,
    // and the languages are a choice of one. Each menu the arrow opens starts on its first
    // entry too: the account menu on Settings, the entries above it naming the account.
    QList<AtSpiTold> moves;
    for (int n = 0; n < 3; ++n) {
        moves = press(reader, "Right", XK_Right);
        ASSERT_FALSE(moves.isEmpty()) << "the next menu told no focus\n" << walk.toStdString();
        EXPECT_EQ(moves.constLast().role, QStringLiteral("menu item")) << walk.toStdString();
        EXPECT_TRUE(moves.constLast().has("focused")) << walk.toStdString();
    }
    bool onSettings = moves.constLast().name == QStringLiteral("Settings");
    EXPECT_TRUE(onSettings) << walk.toStdString();
    for (int n = 0; n < 5 && !onSettings; ++n) {
        moves = press(reader, "Down", XK_Down);
        onSettings = !moves.isEmpty() && moves.constLast().name == QStringLiteral("Settings");
    }
    ASSERT_TRUE(onSettings) << "the keys never reached Settings\n" << walk.toStdString();
    press(reader, "Return", XK_Return);
    QString settingsTree;
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            settingsTree = reader.dump(application, 1);
            return settingsTree.contains(QStringLiteral("label \"Language\""));
        },
        20000))
        << settingsTree.toStdString();
    keepTree(reader, application, "settings");
    const struct
    {
        const char *role;
        const char *name;
    } settings[] = {
        {"radio button", "English"},
        {"radio button", "Deutsch"},
        {"label", "Check that the documents on this computer are in sync with the cloud."},
        {"label", "Connect your device to a computer with a USB-C cable."},
        {"label", "Start recovery. It can take up to 20 minutes to complete."},
    };
    for (const auto &control : settings) {
        EXPECT_EQ(reader.find(application, QLatin1String(control.role), QLatin1String(control.name))
                      .size(),
                  1)
            << control.role << " \"" << control.name << "\" is not in the tree\n"
            << settingsTree.toStdString();
    }
    // The result of the sync after the import, which the page shows of every sync.
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return reader
                       .find(application, QStringLiteral("label"),
                             QStringLiteral("No syncing errors found. If you still experience "
                                            "problems, try restarting your device."))
                       .size()
                == 1;
        },
        30000))
        << reader.dump(application, 1).toStdString();
    EXPECT_FALSE(settingsTree.contains(QStringLiteral("check box \"English\"")))
        << settingsTree.toStdString();
    EXPECT_FALSE(settingsTree.contains(QStringLiteral("page tab list")))
        << settingsTree.toStdString();
    press(reader, "Escape", XK_Escape);

    // An export done by keys, Ctrl+E on the picked card and Return on the dialog's Export,
    // leaves F10 opening the menu, each time.
    const QString documents = home.filePath(QStringLiteral("Documents"));
    for (int n = 1; n <= 3; ++n) {
        x.click(road.onScreen(kFirstCell));
        const QList<AtSpiTold> asking = press(reader, "Ctrl+E", XK_e, {XK_Control_L});
        ASSERT_TRUE(!asking.isEmpty() && asking.constLast().name == QStringLiteral("Export"))
            << "export " << n << ": no export dialog\n"
            << walk.toStdString();
        press(reader, "Return", XK_Return);
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return filesUnder(documents).size() >= qsizetype(n); }, 60000))
            << "export " << n << " wrote nothing\n"
            << walk.toStdString();
        const QList<AtSpiTold> opened = press(reader, "F10", XK_F10);
        EXPECT_TRUE(!opened.isEmpty()
                    && opened.constLast().name == QStringLiteral("Create a new folder"))
            << "F10 after export " << n << " opened no menu\n"
            << walk.toStdString();
        press(reader, "Escape", XK_Escape);
    }

    std::cout << walk.toStdString() << std::flush;
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
