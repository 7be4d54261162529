#include "ark/controls/arkimagedataprovider.h"

#include "ark-log.h"

#include "shared/log.h"

#include <QHash>
#include <QImageReader>

namespace ark::controls {

namespace {

QString arkResourcePath(const QString &source)
{
    return source.startsWith(QLatin1String("qrc:/")) ? source.mid(3) : source;
}

// QML resolves icons again on every change of a bound colour, so each file's size is read
// once per process.
QSize arkNaturalSize(const QString &path)
{
    static QHash<QString, QSize> cache;
    QSize &size = cache[path];
    if (!size.isValid())
        size = QImageReader(path).size();
    return size;
}

QString arkColorSlot(const QColor &color)
{
    return color.isValid() ? QString::number(color.rgba(), 16) : QString();
}

} // namespace

ArkImageDataProvider::ArkImageDataProvider(QObject *parent) : QObject(parent) { }

ArkImageInfo ArkImageDataProvider::resolveImageInfo(const QString &source, bool blackAndWhite,
                                                    const QColor &borderColor,
                                                    const QColor &fill) const
{
    if (source.isEmpty())
        return {};
    QString path = arkResourcePath(source);
    QSize size = arkNaturalSize(path);
    if (!size.isValid()) {
        LOG_WARNING(lcArkIcons, "Could not find {}", source);
        const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return {};
        path = arkResourcePath(source.left(slash + 1) + QStringLiteral("placeholder"));
        size = arkNaturalSize(path);
        if (!size.isValid())
            return {};
    }
    // The length prefix delimits the path, which may itself hold commas.
    // Joined rather than filled by arg(), which would also substitute "%n" inside the path.
    const QString url = QStringLiteral("image://ArkImageProvider/") + QString::number(path.size())
        + QLatin1Char(',') + path + (blackAndWhite ? u'1' : u'0') + QLatin1Char(',')
        + QString::number(size.width()) + QLatin1Char(',') + QString::number(size.height())
        + QLatin1Char(',') + arkColorSlot(borderColor) + QLatin1Char(',') + arkColorSlot(fill);
    return ArkImageInfo(url, size);
}

} // namespace ark::controls
