#include "scene/model/scenelink.h"

#include <QRegularExpression>

int SceneLink::index() const
{
    static const QRegularExpression internalLink(QStringLiteral("^qz\\w*\\:\\/\\/index=(\\d+)"));
    const QRegularExpressionMatch match = internalLink.match(destinationUrl);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok ? value : -1;
}
