// The navigator as a screen reader reads it: every card, sidebar entry and the sort choice is
// an object of the accessibility tree with a role, a name and its selection, and each move of
// the keyboard among them is told as a move of the focus to the object now holding it.

#include "navigator-window-fixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

using namespace navigatorwindowtest;
using libraryviewtest::waitUntil;

// What a screen reader is told of an object.
struct Told
{
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    bool selectable = false;
    bool selected = false;
    bool focused = false;
    bool invisible = false;
};

Told toldOf(QAccessibleInterface *object)
{
    const QAccessible::State state = object->state();
    return {object->role(),
            object->text(QAccessible::Name),
            object->text(QAccessible::Description),
            bool(state.selectable),
            bool(state.selected),
            bool(state.focused),
            bool(state.invisible)};
}

std::string describe(const Told &told)
{
    return QStringLiteral("role 0x%1 \"%2\" (%3)%4%5%6")
        .arg(int(told.role), 0, 16)
        .arg(told.name, told.description)
        .arg(told.selectable ? QStringLiteral(" selectable") : QString())
        .arg(told.selected ? QStringLiteral(" selected") : QString())
        .arg(told.focused ? QStringLiteral(" focused") : QString())
        .toStdString();
}

// The objects that the focus moved to, in order, as the platform's bridge is told of them.
QList<Told> &focusMoves()
{
    static QList<Told> moves;
    return moves;
}

void recordFocusMove(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return;
    if (QAccessibleInterface *object = event->accessibleInterface())
        focusMoves().append(toldOf(object));
}

class NavigatorAccessibility : public NavigatorWindow
{
protected:
    void SetUp() override
    {
        // As when a screen reader runs, before the window's items are made: controls take
        // their roles as they complete. QAccessible::setActive only tells the observers.
        QPlatformAccessibility *platform
            = QGuiApplicationPrivate::platformIntegration()->accessibility();
        ASSERT_TRUE(platform);
        platform->setActive(true);
        m_previousHandler = QAccessible::installUpdateHandler(recordFocusMove);
        focusMoves().clear();
        NavigatorWindow::SetUp();
    }

    void TearDown() override
    {
        NavigatorWindow::TearDown();
        QAccessible::installUpdateHandler(m_previousHandler);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    }

    // Every object of the window's tree with the role, depth first.
    static void collect(QAccessibleInterface *object, QAccessible::Role role, QList<Told> &found)
    {
        if (!object || !object->isValid())
            return;
        if (object->role() == role)
            found.append(toldOf(object));
        for (int i = 0; i < object->childCount(); ++i)
            collect(object->child(i), role, found);
    }
    // The name of the visible object made for the item of that object name; "none" without one.
    static void nameOf(QAccessibleInterface *object, const QString &item, QString &name)
    {
        if (!object || !object->isValid())
            return;
        if (object->object() && object->object()->objectName() == item
            && !object->state().invisible)
            name = object->text(QAccessible::Name);
        for (int i = 0; i < object->childCount(); ++i)
            nameOf(object->child(i), item, name);
    }
    QString accessibleNameOf(const QString &item) const
    {
        QString name = QStringLiteral("none");
        nameOf(QAccessible::queryAccessibleInterface(window), item, name);
        return name;
    }

    // Every visible object of the window's tree with that name, depth first.
    static void collectNamed(QAccessibleInterface *object, const QString &name, QList<Told> &found)
    {
        if (!object || !object->isValid())
            return;
        if (object->text(QAccessible::Name) == name && !object->state().invisible)
            found.append(toldOf(object));
        for (int i = 0; i < object->childCount(); ++i)
            collectNamed(object->child(i), name, found);
    }
    QList<Told> objectsNamed(const QString &name) const
    {
        QList<Told> found;
        collectNamed(QAccessible::queryAccessibleInterface(window), name, found);
        return found;
    }

    QList<Told> objectsWithRole(QAccessible::Role role) const
    {
        QList<Told> found;
        collect(QAccessible::queryAccessibleInterface(window), role, found);
        return found;
    }

    // The last move of the focus once a key was pressed; a default one if none was told.
    Told focusAfter(Qt::Key key)
    {
        focusMoves().clear();
        QTest::keyClick(window, key);
        waitUntil([&] { return !focusMoves().isEmpty(); });
        return focusMoves().isEmpty() ? Told {} : focusMoves().constLast();
    }

private:
    QAccessible::UpdateHandler m_previousHandler = nullptr;
};

TEST_F(NavigatorAccessibility, CardsAreListItemsWithTheirNamesAndSelection)
{
    click(cell(QStringLiteral("Zebra journal")));
    QStringList named;
    for (const Told &told : objectsWithRole(QAccessible::ListItem)) {
        // The list's rows, hidden behind the grid, are not read.
        if (told.invisible || !gridNames().contains(told.name))
            continue;
        named.append(told.name);
        EXPECT_TRUE(told.selectable) << describe(told);
        EXPECT_EQ(told.selected, told.name == QStringLiteral("Zebra journal")) << describe(told);
        EXPECT_EQ(told.focused, told.name == QStringLiteral("Zebra journal")) << describe(told);
    }
    named.sort();
    QStringList shown = gridNames();
    shown.sort();
    EXPECT_EQ(named, shown);
}

TEST_F(NavigatorAccessibility, EveryMoveOfTheKeyboardIsToldAsAFocusMove)
{
    const QString firstSidebarEntry = find("sidebar:My files")->property("text").toString();
    const QString secondSidebarEntry = find("sidebar:Notebooks")->property("text").toString();
    const QString order = find("sortOrderButton")->property("currentLabel").toString();
    ASSERT_FALSE(order.isEmpty());
    click(cell(QStringLiteral("Zebra journal")));

    // The arrows among the cards, Up to the folders and on to the sort choice, back into
    // the grid: each step tells the object it reached, what it is and whether it is selected.
    const QString sortTitle = find("sortOrderButton")->property("title").toString();
    const struct
    {
        Qt::Key key;
        QAccessible::Role role;
        QString name;
        QString description;
        bool selected;
    } steps[] = {
        {Qt::Key_Right, QAccessible::ListItem, QStringLiteral("Alpha notes"),
         QStringLiteral("Page 1 of 2"), true},
        {Qt::Key_Left, QAccessible::ListItem, QStringLiteral("Zebra journal"),
         QStringLiteral("Page 1 of 1"), true},
        {Qt::Key_Up, QAccessible::ListItem, QStringLiteral("Projects"), QStringLiteral("1 item"),
         true},
        {Qt::Key_Up, QAccessible::ButtonMenu, order, sortTitle, false},
        {Qt::Key_Down, QAccessible::ListItem, QStringLiteral("Projects"), QStringLiteral("1 item"),
         true},
    };
    for (const auto &step : steps) {
        const Told told = focusAfter(step.key);
        EXPECT_EQ(told.role, step.role) << step.key << ": " << describe(told);
        EXPECT_EQ(told.name, step.name) << step.key << ": " << describe(told);
        EXPECT_EQ(told.description, step.description) << step.key << ": " << describe(told);
        EXPECT_EQ(told.selected, step.selected) << step.key << ": " << describe(told);
        EXPECT_TRUE(told.focused) << step.key << ": " << describe(told);
    }

    click(cell(QStringLiteral("Projects")));
    const Told sidebar = focusAfter(Qt::Key_Left);
    EXPECT_EQ(sidebar.role, QAccessible::ListItem) << describe(sidebar);
    EXPECT_EQ(sidebar.name, firstSidebarEntry) << describe(sidebar);
    EXPECT_TRUE(sidebar.selectable && sidebar.selected && sidebar.focused) << describe(sidebar);
    const Told next = focusAfter(Qt::Key_Down);
    EXPECT_EQ(next.role, QAccessible::ListItem) << describe(next);
    EXPECT_EQ(next.name, secondSidebarEntry) << describe(next);
    EXPECT_TRUE(next.selectable && !next.selected && next.focused) << describe(next);
}

// The sort choice is one object of the tree, before the keyboard reaches it and while it is
// on it: a screen reader that reads the window's objects hears it once.
TEST_F(NavigatorAccessibility, TheSortChoiceIsToldOnce)
{
    const QString order = find("sortOrderButton")->property("currentLabel").toString();
    ASSERT_FALSE(order.isEmpty());
    const auto describeAll = [](const QList<Told> &objects) {
        std::string text;
        for (const Told &told : objects)
            text += describe(told) + "; ";
        return text;
    };
    click(cell(QStringLiteral("Zebra journal")));
    QList<Told> named = objectsNamed(order);
    EXPECT_EQ(named.size(), 1) << "in the grid: " << describeAll(named);
    focusAfter(Qt::Key_Up);
    const Told sort = focusAfter(Qt::Key_Up);
    ASSERT_EQ(sort.name, order) << describe(sort);
    named = objectsNamed(order);
    EXPECT_EQ(named.size(), 1) << "on the sort choice: " << describeAll(named);
    EXPECT_TRUE(!named.isEmpty() && named.constFirst().focused) << describeAll(named);
    focusAfter(Qt::Key_Down);
    named = objectsNamed(order);
    EXPECT_EQ(named.size(), 1) << "back in the grid: " << describeAll(named);
}

// Buttons that draw a glyph of the icon font are told by what they do, not by the glyph.
TEST_F(NavigatorAccessibility, IconButtonsAreToldByWhatTheyDo)
{
    EXPECT_EQ(accessibleNameOf(QStringLiteral("searchButton")), QStringLiteral("Search"));
    click(find("searchButton"));
    ASSERT_TRUE(waitForShown(QStringLiteral("searchCloseButton")));
    EXPECT_EQ(accessibleNameOf(QStringLiteral("searchCloseButton")), QStringLiteral("Close"));
    click(find("searchCloseButton"));
    click(cell(QStringLiteral("Zebra journal")));
    ASSERT_TRUE(waitForShown(QStringLiteral("favoriteButton")));
    EXPECT_EQ(accessibleNameOf(QStringLiteral("favoriteButton")), QStringLiteral("Favorite"));
}

} // namespace
