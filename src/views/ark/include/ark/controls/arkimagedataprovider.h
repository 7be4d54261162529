#pragma once

// Turns an icon source such as "qrc:/ark/icons/x" and a colour treatment into a URL of the
// "ArkImageProvider" image provider and the icon's natural size.

#include "ark/controls/arkimageinfo.h"

#include <QColor>
#include <QObject>

namespace ark::controls {

class ArkImageDataProvider : public QObject
{
    Q_OBJECT

public:
    explicit ArkImageDataProvider(QObject *parent = nullptr);

    // GUI thread only: the natural-size cache behind it has no lock.
    Q_INVOKABLE ark::controls::ArkImageInfo resolveImageInfo(const QString &source,
                                                             bool blackAndWhite,
                                                             const QColor &borderColor,
                                                             const QColor &fill) const;
};

} // namespace ark::controls
