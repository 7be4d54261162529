/*
 * Turns each sync call into an asynchronous D-Bus method call on the service and path given at
 * construction. The methods return at once with a pending reply that carries no value, only
 * completion or an error. Custom argument types must be registered with Qt D-Bus before the first
 * call, or they cannot be marshalled.
 */
#include "syncinterface/synchronizer-dbus-interface.h"

NoCorvantineSyncSynchronizerInterface::NoCorvantineSyncSynchronizerInterface(
    const QString &service, const QString &path, const QDBusConnection &connection, QObject *parent)
    : QDBusAbstractInterface(service, path, staticInterfaceName(), connection, parent)
{ }

NoCorvantineSyncSynchronizerInterface::~NoCorvantineSyncSynchronizerInterface() = default;

QDBusPendingReply<>
NoCorvantineSyncSynchronizerInterface::authTokenChanged(const AuthTokenResultDTO &authToken)
{
    // Addressed to the service name, so whoever owns it on arrival receives the token;
    // SynchronizerDbus builds its own message to a checked connection instead.
    return asyncCallWithArgumentList(QStringLiteral("authTokenChanged"),
                                     {QVariant::fromValue(authToken)});
}

QDBusPendingReply<>
NoCorvantineSyncSynchronizerInterface::execute(const QString &basePath,
                                               const qzsync::ExecuteRequest &request)
{
    // List order is the wire order: a string, then (asasasb).
    return asyncCallWithArgumentList(QStringLiteral("execute"),
                                     {QVariant::fromValue(basePath), QVariant::fromValue(request)});
}

QDBusPendingReply<>
NoCorvantineSyncSynchronizerInterface::networkAvailabilityChanged(bool available)
{
    return asyncCallWithArgumentList(QStringLiteral("networkAvailabilityChanged"),
                                     {QVariant::fromValue(available)});
}

QDBusPendingReply<> NoCorvantineSyncSynchronizerInterface::releaseEntryLock(const entry::Id &id)
{
    return asyncCallWithArgumentList(QStringLiteral("releaseEntryLock"), {QVariant::fromValue(id)});
}

QDBusPendingReply<> NoCorvantineSyncSynchronizerInterface::requestAbortAndCleanup()
{
    return asyncCallWithArgumentList(QStringLiteral("requestAbortAndCleanup"), {});
}

QDBusPendingReply<>
NoCorvantineSyncSynchronizerInterface::setAvailableDiskSpace(qlonglong available)
{
    return asyncCallWithArgumentList(QStringLiteral("setAvailableDiskSpace"),
                                     {QVariant::fromValue(available)});
}
