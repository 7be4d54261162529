#pragma once

// The program's single way into sync, published to QML as the singleton "DocumentSync": it
// sets sync up when the account has it, forwards start, suspend and the push notifications
// to its helper, and shows QML whether a sync runs, its progress and its last failure. It
// also logs out of sync. GUI thread.

#include "syncinterface/checker.h"
#include "syncinterface/isynchronizerproxy.h"
#include "syncinterface/progress-counts.h"
#include "syncinterface/sync-conflict.h"

#include "sync_core/document-progress.h"
#include "sync_core/protocol-flag.h"
#include "sync_core/sync-values.h"

#include "library/slumberinhibit.h"
#include "logout/logoutsyncsource.h"
#include "pestd/notifier.h"
#include "user/ilogout.h"

#include <functional>
#include <memory>
#include <optional>

namespace http {
class Manager;
}
namespace pefm::libs::library {
class Library;
}
namespace pefm::libs::user {
class UserInfo;
}

namespace pefm::libs::syncinterface {

class DocumentSyncInterface;
class DocumentSyncInterfaceHelper;

struct SyncResult
{ };
struct SyncError
{ };
struct SyncEvents
{
    pestd::notifier<SyncResult> syncResult;
    pestd::notifier<SyncError> syncError;
};

using SynchronizerProxyFactory = std::function<std::unique_ptr<ISynchronizerProxy>(
    http::Manager &, const pefm::libs::user::UserInfo &)>;

// Sleep is vetoed while a sync runs or is about to.
class SlumberInhibit : public pefm::libs::library::ISlumberInhibit
{
public:
    explicit SlumberInhibit(const DocumentSyncInterface *syncInterface)
        : m_syncInterface(syncInterface)
    { }
    bool canSlumber() const override;
    std::string name() const override { return "pelloma.syncinterface"; }

private:
    const DocumentSyncInterface *m_syncInterface;
};

class DocumentSyncInterface : public pefm::libs::logout::LogoutSyncSource,
                              public pefm::libs::user::ILogout
{
    Q_OBJECT
    Q_INTERFACES(pefm::libs::user::ILogout)
    // isSyncing comes from the base.
    Q_PROPERTY(bool hasService READ hasService NOTIFY syncProtocolChanged)
    Q_PROPERTY(bool hasFailure READ hasFailure NOTIFY hasFailureChanged)
    Q_PROPERTY(QString lastFailure READ lastFailure NOTIFY hasFailureChanged)
    Q_PROPERTY(pefm::libs::syncinterface::ProgressCounts progressCounts READ progressCounts NOTIFY
                   progressCountsChanged)
    Q_PROPERTY(QObject *syncChecker READ syncChecker CONSTANT)

public:
    // The three services must outlive the interface. Without a factory the interface makes
    // the in-process synchroniser, or the D-Bus client while SYNC_OUT_OF_PROCESS is set.
    DocumentSyncInterface(pefm::libs::library::Library &library, http::Manager &httpManager,
                          pefm::libs::user::UserInfo &userInfo,
                          SynchronizerProxyFactory proxyFactory = {});
    ~DocumentSyncInterface() override;

    bool isSyncing() const override;
    bool hasService() const { return m_helper != nullptr; }
    bool hasFailure() const override;
    QString lastFailure() const;
    ProgressCounts progressCounts() const { return m_progressCounts; }
    QObject *syncChecker() const { return m_checker.get(); }
    Checker *checker() const { return m_checker.get(); }
    DocumentSyncInterfaceHelper *helper() const { return m_helper.get(); }
    const SlumberInhibit *slumberInhibit() const { return m_slumberInhibit.get(); }
    const std::shared_ptr<SyncEvents> &events() const { return m_events; }

    void requestSync();
    // The texts made here follow a change of the interface's language.
    void retranslate();
    void requestLogoutSync() override;
    void resetHelper();
    void setConflictResolvers(const ConflictResolvers &resolvers);
    void logout() override;

Q_SIGNALS:
    void syncStatusChanged(qzsync::Status status, const QString &detail);
    void syncProtocolChanged();
    void error(const QString &message);
    // What a person is told of a run that is no failure.
    void notice(const QString &message);
    void updateRequired();
    void progressCountsChanged(const pefm::libs::syncinterface::ProgressCounts &counts);

public Q_SLOTS:
    void requestProtocol(qzsync::ProtocolFlag protocolFlag);
    void suspend();
    void resume();
    void onDiskSpaceAvailableChangedSignificantly(qint64 available);
    void onNewClientRegistration();
    void onConnectedNotification();
    void onUpdateNotification();

private Q_SLOTS:
    void onSyncProgressChanged(const qzsync::ProgressStats &stats);
    void onSyncFinished(bool success);

private:
    void init();

    std::optional<qzsync::ProtocolFlag> m_protocolFlag;
    std::unique_ptr<DocumentSyncInterfaceHelper> m_helper;
    std::optional<qint64> m_availableDiskSpace;
    pefm::libs::library::Library &m_library;
    http::Manager &m_httpManager;
    ProgressCounts m_progressCounts;
    bool m_firstSync = false;
    ConflictResolvers m_conflictResolvers;
    std::unique_ptr<SlumberInhibit> m_slumberInhibit;
    std::shared_ptr<Checker> m_checker;
    std::shared_ptr<SyncEvents> m_events;
    pefm::libs::user::UserInfo &m_userInfo;
    SynchronizerProxyFactory m_proxyFactory;
};

} // namespace pefm::libs::syncinterface
