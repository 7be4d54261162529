#pragma once

#include <QMetaType>
#include <QSize>
#include <QString>

namespace ark::controls {

// An icon resolved for the image provider: the URL to show and the icon's natural size.
class ArkImageInfo
{
    Q_GADGET
    Q_PROPERTY(QString source READ source CONSTANT)
    Q_PROPERTY(QSize size READ size CONSTANT)

public:
    ArkImageInfo() = default;
    ArkImageInfo(QString source, QSize size) : m_source(std::move(source)), m_size(size) { }

    QString source() const { return m_source; }
    QSize size() const { return m_size; }

    bool operator==(const ArkImageInfo &other) const = default;

private:
    QString m_source;
    QSize m_size;
};

} // namespace ark::controls

Q_DECLARE_METATYPE(ark::controls::ArkImageInfo)
