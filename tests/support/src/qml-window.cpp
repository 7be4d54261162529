/*
 * Gathers QML's warnings through a process-wide message handler, and compares pictures with
 * reference files by their mean colour difference. The list of warnings is shared by whichever
 * threads log, so a mutex guards it; the handler passes each message on to the one installed
 * before it.
 */
#include "testsupport/qml-window.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QQuickItem>

#include <cstdlib>

namespace qztest {

namespace {

QMutex qmlWarningsMutex;
QStringList *qmlWarningsSink = nullptr;
QtMessageHandler qmlWarningsPrevious = nullptr;

void collectQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock covers the list alone and is released before the previous handler runs, since
        // the mutex is not recursive.
        QMutexLocker lock(&qmlWarningsMutex);
        if (qmlWarningsSink && type != QtDebugMsg && type != QtInfoMsg)
            qmlWarningsSink->append(message);
    }
    if (qmlWarningsPrevious)
        qmlWarningsPrevious(type, context, message);
}

} // namespace

QmlWarnings::QmlWarnings()
{
    // Held across the installation: a message from another thread waits here until the list and
    // the previous handler are both set.
    QMutexLocker lock(&qmlWarningsMutex);
    qmlWarningsSink = new QStringList;
    m_previous = qInstallMessageHandler(collectQmlWarning);
    qmlWarningsPrevious = m_previous;
}

QmlWarnings::~QmlWarnings()
{
    // The old handler comes back before the list goes; a call already on its way then finds a null
    // list and adds nothing.
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&qmlWarningsMutex);
    delete qmlWarningsSink;
    qmlWarningsSink = nullptr;
    qmlWarningsPrevious = nullptr;
}

QStringList QmlWarnings::take()
{
    QMutexLocker lock(&qmlWarningsMutex);
    QStringList taken;
    // The swap leaves the list empty, so the next call returns just what came after this one.
    if (qmlWarningsSink)
        taken.swap(*qmlWarningsSink);
    return taken;
}

double meanImageDifference(const QImage &left, const QImage &right)
{
    // Two null images count as different as well, which also keeps the division below from a zero
    // area.
    if (left.size() != right.size() || left.isNull())
        return 255.0;
    // One 32-bit value per pixel, so that a scan line can be read as an array of QRgb.
    const QImage a = left.convertToFormat(QImage::Format_RGB32);
    const QImage b = right.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            total += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x]))
                + std::abs(qBlue(p[x]) - qBlue(q[x]));
        }
    }
    // A 10x10 block gone from black to white in a 100x100 picture gives 100 * 765 / 30000 = 2.55,
    // above the default tolerance of 1.0.
    return total / (3.0 * a.width() * a.height());
}

testing::AssertionResult matchesReference(const QImage &picture, const QString &referencePath,
                                          double tolerance)
{
    if (picture.isNull())
        return testing::AssertionFailure() << "no picture";
    // Any value counts, even an empty one, and nothing is compared in this mode.
    if (qEnvironmentVariableIsSet("QZ_UPDATE_REFERENCES")) {
        if (!picture.save(referencePath))
            return testing::AssertionFailure() << "cannot write " << referencePath.toStdString();
        return testing::AssertionSuccess();
    }
    const QImage expected(referencePath);
    if (expected.isNull()) {
        return testing::AssertionFailure() << "no reference " << referencePath.toStdString()
                                           << "; run with QZ_UPDATE_REFERENCES=1";
    }
    // Font rasterising differs slightly between machines; a lost or moved item does not.
    const double difference = meanImageDifference(picture, expected);
    if (difference <= tolerance)
        return testing::AssertionSuccess();
    const QString actual
        = QDir::temp().filePath(QFileInfo(referencePath).completeBaseName() + "-actual.png");
    picture.save(actual);
    return testing::AssertionFailure()
        << "differs from " << referencePath.toStdString() << " by " << difference << " (picture in "
        << actual.toStdString() << ", " << picture.width() << "x" << picture.height() << " against "
        << expected.width() << "x" << expected.height() << ")";
}

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace qztest
