/*
 * Provides one shared screen size of 1404 by 1872 and registers the QML module
 * pefm.libs.devicescreen 1.0 during static initialisation.
 */
#include "ui/devicescreen-info.h"

#include <QQmlEngine>
#include <QtQml/qqmlmoduleregistration.h>

namespace pefm::libs::devicescreen {

Info::Info() : m_width(QSize(1404, 1872).width()), m_height(QSize(1404, 1872).height()) { }

std::shared_ptr<Info> Info::instance()
{
    static const std::shared_ptr<Info> info = std::make_shared<Info>();
    return info;
}

} // namespace pefm::libs::devicescreen

void qml_register_types_pefm_libs_devicescreen()
{
    // Makes the import resolve; this call itself adds no type.
    qmlRegisterModule("pefm.libs.devicescreen", 1, 0);
}

// Known to the engine before any QML loads.
static const QQmlModuleRegistration
    devicescreenRegistration("pefm.libs.devicescreen", qml_register_types_pefm_libs_devicescreen);
