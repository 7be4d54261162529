#pragma once

// What the tests of QML components share: the warnings QML prints while a component is made
// and used, and the comparison of a window's picture with a reference committed beside the
// tests (checked by eye when it is written; QZ_UPDATE_REFERENCES=1 rewrites it).

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

class QQuickItem;

namespace qztest {

// Collects every message above the debug and info levels while it lives.
class QmlWarnings
{
public:
    QmlWarnings();
    ~QmlWarnings();
    QmlWarnings(const QmlWarnings &) = delete;
    QmlWarnings &operator=(const QmlWarnings &) = delete;

    QStringList take();

private:
    QtMessageHandler m_previous = nullptr;
};

// The mean absolute difference of the colour channels, 0 to 255; images of another size
// differ by 255.
double meanImageDifference(const QImage &left, const QImage &right);

// Compares `picture` with the reference file; on a mismatch the picture is saved into the
// temporary folder under the reference's name with "-actual" added.
testing::AssertionResult matchesReference(const QImage &picture, const QString &referencePath,
                                          double tolerance = 1.0);

// The middle of the item in its window's coordinates, where a test clicks it.
QPoint centreOf(const QQuickItem *item);

} // namespace qztest
