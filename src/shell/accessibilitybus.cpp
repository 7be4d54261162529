#include "accessibilitybus.h"

#include "log-categories.h"

#include <QAccessible>
#include <QMetaObject>
#include <QObject>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

void joinAccessibilityBusNamedByEnvironment()
{
    if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
        return;
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    // The bridge is made on the first request; it connects to the bus as it is made.
    auto *bridge = dynamic_cast<QObject *>(integration ? integration->accessibility() : nullptr);
    if (!bridge)
        return;
    // The slot sets the bridge up once and does nothing after.
    if (!QMetaObject::invokeMethod(bridge, "enabledChanged", Qt::QueuedConnection,
                                   Q_ARG(bool, true)))
        qCWarning(lcPeApp) << "The accessibility bus named by the environment is not joined";
}

void stopTellingScreenReaders()
{
    if (!QAccessible::isActive())
        return;
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility *accessibility
        = integration ? integration->accessibility() : nullptr)
        accessibility->setActive(false);
}
