/*
 * Loads the page from inline QML and lets a test find, click and read its items by object name.
 * show() comes first: it fills the root, window and popup that the other methods use without
 * checking.
 */
#pragma once

// The recovery page in a window of its own, as the recovery window tests show and drive it.

#include "window-support.h"

#include "testsupport/qml-window.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace shelltest {

class RecoveryPage
{
public:
    void show()
    {
        root = showWindow(engine, R"(
import QtQuick
import ark.tokens as ArkTokens
import client.settings

Window {
    width: 720; height: 560; visible: true; color: ArkTokens.Style.idle.bg.primary
    RecoverySettings {
        objectName: "page"
        anchors.fill: parent
        anchors.margins: 24
        supportUrl: "https://support.invalid/"
        factoryResetUrl: "https://support.invalid/reset"
    }
}
)",
                          QStringLiteral("recovery-window-test.qml"));
        window = qobject_cast<QQuickWindow *>(root.get());
        ASSERT_TRUE(window);
        popup = root->findChild<QObject *>(QStringLiteral("recoveryPopup"));
        ASSERT_TRUE(popup);
    }

    // Hidden items of the same name are passed over; null when none is visible.
    QQuickItem *item(const char *name) const
    {
        for (QQuickItem *found : root->findChildren<QQuickItem *>(QString::fromLatin1(name))) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }
    void click(const char *name)
    {
        QQuickItem *target = item(name);
        // A failed assertion leaves only click(); the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(target) << name;
        QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(target));
    }
    // Empty while no title is visible, so it can be polled as the page changes.
    QString title() const
    {
        QQuickItem *shown = item("recoveryTitle");
        return shown ? shown->property("text").toString() : QString();
    }
    bool popupVisible() const { return popup->property("visible").toBool(); }

    // Declared before root, so the engine is destroyed after the objects it created.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    // Borrowed from root, as popup is: both dangle once root is reset.
    QQuickWindow *window = nullptr;
    QObject *popup = nullptr;
};

} // namespace shelltest
