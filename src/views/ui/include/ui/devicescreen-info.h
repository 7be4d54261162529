#pragma once

// The screen of the reference tablet for which pages are laid out. The desktop has no such
// screen, so the values never change.

#include <QObject>
#include <QSize>
#include <QSizeF>

#include <memory>

namespace pefm::libs::devicescreen {

class Info : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int width READ width CONSTANT)
    Q_PROPERTY(int height READ height CONSTANT)
    Q_PROPERTY(double dpi READ dpi CONSTANT)
    Q_PROPERTY(double pixelsPerCm READ pixelsPerCm CONSTANT)
    Q_PROPERTY(bool hasColor READ hasColor CONSTANT)
    Q_PROPERTY(QSizeF paperSize READ paperSize CONSTANT)

public:
    Info();

    static std::shared_ptr<Info> instance();

    int width() const { return m_width; }
    int height() const { return m_height; }
    double dpi() const { return m_dpi; }
    bool hasColor() const { return m_hasColor; }
    double pixelsPerCm() const { return m_dpi / 2.54; }
    // The size in units of the page scene's 227 dpi.
    QSizeF paperSize() const { return {m_width * 227.0 / m_dpi, m_height * 227.0 / m_dpi}; }

private:
    int m_width;
    int m_height;
    double m_dpi = 227.0;
    bool m_hasColor = false;
};

} // namespace pefm::libs::devicescreen

// Registers the module "pefm.libs.devicescreen" 1.0, which holds no types.
void qml_register_types_pefm_libs_devicescreen();
