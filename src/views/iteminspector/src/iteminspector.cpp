/*
 * Answers the inspector overlay's questions about live objects, fonts and the render loop, keeping
 * no state between calls. The id and the URL both come from the object's QML context.
 */
#include "iteminspector/iteminspector.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <private/qsgrenderloop_p.h>

namespace pefm::libs::iteminspector {

ItemInspector::ItemInspector(QObject *parent) : QObject(parent) { }

QString ItemInspector::nameForObject(QObject *object) const
{
    // A null object and an object created outside QML both end up with a null context, and so with
    // an empty name.
    QQmlContext *context = object ? QQmlEngine::contextForObject(object) : nullptr;
    return context ? context->nameForObject(object) : QString();
}

void ItemInspector::copyToClipboard(const QString &text) const
{
    QGuiApplication::clipboard()->setText(text);
}

QString ItemInspector::readableFont(const QFont &font) const
{
    // arg() fills the lowest-numbered marker left, so the calls must follow the marker order.
    return QStringLiteral("\"%0\" weight: %1 size: %2")
        .arg(font.family())
        .arg(int(font.weight()))
        .arg(font.pixelSize());
}

QString ItemInspector::activeRenderLoop() const
{
    QSGRenderLoop *loop = QSGRenderLoop::instance();
    return loop ? QString::fromLatin1(loop->metaObject()->className()) : QString();
}

QUrl ItemInspector::baseUrl(QObject *object) const
{
    QQmlContext *context = object ? QQmlEngine::contextForObject(object) : nullptr;
    return context ? context->baseUrl() : QUrl();
}

} // namespace pefm::libs::iteminspector
