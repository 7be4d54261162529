#pragma once

// Shows a window made of QML text with the design system and the program's QML modules, in
// the style the program uses, and waits until it is the active window.

#include "ark/controls/register.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace shelltest {

inline std::unique_ptr<QObject> showWindow(QQmlEngine &engine, const QByteArray &qml,
                                           const QString &name)
{
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    ark::setupDesignSystem(&engine);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/") + name));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return root;
}

} // namespace shelltest
