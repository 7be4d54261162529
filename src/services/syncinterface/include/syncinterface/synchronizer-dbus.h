#pragma once

// The synchroniser as a separate program on the system bus: each operation becomes one
// one-way call, and the program's signals are passed on. Calls go only to an owner of the
// service name that runs as this user or as root, and then to that owner's own connection,
// so that a name that changes hands in between never receives one: the library's path, the
// token and the rest are nobody else's business. While the owner is being checked the calls
// wait, in their order. Signals are taken only from that same checked connection: a
// synchroniser's signals delete documents and change what the person is told, and anyone on
// the bus can own the name or emit a signal that looks like one.

#include "syncinterface/isynchronizerproxy.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMutex>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class NoCorvantineSyncSynchronizerInterface;

class SynchronizerDbus : public pefm::libs::syncinterface::ISynchronizerProxy
{
    Q_OBJECT

public:
    SynchronizerDbus();
    ~SynchronizerDbus() override;

    void execute(const QString &basePath, const qzsync::ExecuteRequest &request) override;
    void authTokenChanged(const pefm::libs::user::AuthTokenResult &result) override;
    void networkAvailabilityChanged(bool available) override;
    void releaseEntryLock(const entry::Id &id) override;
    void setAvailableDiskSpace(qint64 available) override;
    void requestAbortAndCleanup() override;

private Q_SLOTS:
    // One of the synchroniser's signals, as the bus delivered it.
    void relay(const QDBusMessage &message);

private:
    struct Call
    {
        QString method;
        QVariantList arguments;
    };
    enum class Trust { Unknown, Trusted, Refused };

    // Any thread: releaseEntryLock comes from the one about to wait for the entry.
    void call(const QString &method, QVariantList arguments);
    void checkOwner();
    void ownerChecked(quint64 generation, const std::optional<QString> &owner,
                      std::optional<uint> uid);
    void ownerChanged();
    void sendTo(const QString &owner, const Call &call);
    void refused(const std::vector<Call> &calls, const QString &owner, uint uid);

    std::unique_ptr<QDBusServiceWatcher> m_serviceWatcher;
    NoCorvantineSyncSynchronizerInterface *m_interface = nullptr;

    // Held only to read or change what follows and to hand a message to the bus.
    QMutex m_mutex;
    // Bumped whenever the name changes hands, so that a check that started before is
    // dropped.
    quint64 m_ownerGeneration = 0;
    Trust m_trust = Trust::Unknown;
    QString m_owner;
    uint m_ownerUid = 0;
    bool m_checking = false;
    std::vector<Call> m_waiting;
};
