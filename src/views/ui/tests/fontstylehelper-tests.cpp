/*
 * Checks a helper that keeps a chosen font style strategy on a target item, whatever font the item
 * is given. The tests create real QML text items and read the font back through the property
 * system, which works for every item type used here.
 */
#include "ui/fontstylehelper.h"

#include "testsupport/category-log.h"

#include <QFont>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cast gives null both for a failed creation and for an object that is not an item.
std::unique_ptr<QQuickItem> createFontStyleTarget(QQmlEngine &engine, const QByteArray &type)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n" + type + " {}", QUrl("qrc:/font-style-target.qml"));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    if (!item)
        ADD_FAILURE() << component.errorString().toStdString();
    return item;
}

int fontStrategyOf(const QQuickItem &item)
{
    return int(item.property("font").value<QFont>().styleStrategy());
}

TEST(FontStyleHelper, KeepsTheStrategyOfEachTextItem)
{
    for (const char *type : {"Text", "TextInput", "TextEdit"}) {
        SCOPED_TRACE(type);
        QQmlEngine engine;
        auto item = createFontStyleTarget(engine, type);
        ASSERT_TRUE(item);
        FontStyleHelper helper;
        // 256 is the value of QFont::NoAntialias, and 2048 further down is that of
        // QFont::NoSubpixelAntialias.
        helper.setStyleStrategy(FontStyleHelper::NoAntialias);
        helper.setTarget(item.get());
        EXPECT_EQ(fontStrategyOf(*item), 256);

        // A font given to the item later, as a binding would give it, is set back at once.
        QFont font("Sans", 12);
        font.setStyleStrategy(QFont::PreferDefault);
        // Only the strategy is put back. The point size of 12 survives, so the rest of the new
        // font is kept.
        item->setProperty("font", font);
        EXPECT_EQ(fontStrategyOf(*item), 256);
        EXPECT_EQ(item->property("font").value<QFont>().pointSize(), 12);

        helper.setStyleStrategy(FontStyleHelper::NoSubPixel);
        EXPECT_EQ(fontStrategyOf(*item), 2048);
    }
}

TEST(FontStyleHelper, TargetWithoutFontIsLeftAlone)
{
    QQmlEngine engine;
    auto item = createFontStyleTarget(engine, "Item");
    ASSERT_TRUE(item);
    FontStyleHelper helper;
    helper.setStyleStrategy(FontStyleHelper::NoAntialias);
    QSignalSpy targetChanged(&helper, &FontStyleHelper::targetChanged);
    qztest::CategoryLogCapture log("qz.ui.fontstyle");
    // An item without a font is still stored as the target and only causes a warning. Setting it a
    // second time is no change, so the signal count stays at one.
    helper.setTarget(item.get());
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"setTarget: target has no font property"});
    EXPECT_EQ(helper.target(), item.get());
    EXPECT_FALSE(item->property("font").isValid());
    helper.setTarget(item.get());
    EXPECT_EQ(targetChanged.count(), 1);
}

TEST(FontStyleHelper, DestroyedTargetIsNotWrittenTo)
{
    QQmlEngine engine;
    auto item = createFontStyleTarget(engine, "Text");
    ASSERT_TRUE(item);
    FontStyleHelper helper;
    helper.setTarget(item.get());
    // The item dies before the helper, which must then report no target. The later strategy change
    // is stored without touching the destroyed item.
    item.reset();
    EXPECT_EQ(helper.target(), nullptr);
    helper.setStyleStrategy(FontStyleHelper::NoAntialias);
    EXPECT_EQ(helper.styleStrategy(), 256);
}

} // namespace
