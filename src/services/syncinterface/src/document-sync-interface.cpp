/*
 * Gives the rest of the program one lasting object for syncing, while the helper that does the
 * work is created and destroyed behind it. A protocol request other than None builds the proxy and
 * the helper in init(), and logout() takes the helper down again. In between, requests go straight
 * to the helper; without one they are dropped, and the state reads as idle and without failure.
 * Disk space, conflict resolvers and the first-sync mark are kept here, so that what is set early
 * still reaches a helper built later. The helper's signals are passed on, progress only after a
 * visible change, and the end of a run also goes out as a sync event.
 */
#include "syncinterface/document-sync-interface.h"

#include "sync-texts.h"
#include "syncinterface-log.h"
#include "syncinterface/document-sync-interface-helper.h"
#include "syncinterface/synchronizer-dbus.h"
#include "syncinterface/synchronizer-in-process.h"

#include "http/manager.h"
#include "library/library.h"
#include "shared/log.h"
#include "user/userinfo.h"

#include "pestd/assert.h"

#include <QCoreApplication>

#include <cmath>

namespace pefm::libs::syncinterface {

namespace {

constexpr int kCheckerTimeoutMs = 10000;
constexpr double kProgressStep = 0.01;

// Whether the variable is set decides, not its value: SYNC_OUT_OF_PROCESS=0 also picks the D-Bus
// proxy.
std::unique_ptr<ISynchronizerProxy> createProxy(http::Manager &manager,
                                                const pefm::libs::user::UserInfo &userInfo)
{
    if (qEnvironmentVariableIsSet("SYNC_OUT_OF_PROCESS"))
        return std::make_unique<SynchronizerDbus>();
    // The factory signature passes the user info as const, but this proxy takes it writable. The
    // cast is valid because the constructor below demands a non-const object; a factory call with
    // a truly const one would break that.
    return std::make_unique<SynchronizerInProcess>(
        manager, const_cast<pefm::libs::user::UserInfo &>(userInfo),
        SynchronizerInProcess::BackendFactory());
}

} // namespace

// A run that is only scheduled counts too: for up to 100 ms after an entry request isSyncing() can
// still be false, and a device going to sleep then would put off the sync. Without a helper
// nothing holds the device awake.
bool SlumberInhibit::canSlumber() const
{
    if (m_syncInterface->isSyncing()) {
        LOG_DEBUG(lcSuspendSync, "Can't suspend, sync is running");
        return false;
    }
    const DocumentSyncInterfaceHelper *helper = m_syncInterface->helper();
    if (helper && helper->isExecutePending()) {
        LOG_DEBUG(lcSuspendSync, "Can't suspend, sync is about to run");
        return false;
    }
    return true;
}

// An empty factory means createProxy. No helper exists yet; the first one waits for
// requestProtocol().
DocumentSyncInterface::DocumentSyncInterface(pefm::libs::library::Library &library,
                                             http::Manager &httpManager,
                                             pefm::libs::user::UserInfo &userInfo,
                                             SynchronizerProxyFactory proxyFactory)
    : m_library(library),
      m_httpManager(httpManager),
      m_userInfo(userInfo),
      m_proxyFactory(proxyFactory ? std::move(proxyFactory) : SynchronizerProxyFactory(createProxy))
{
    m_slumberInhibit = std::make_unique<SlumberInhibit>(this);
    m_events = std::make_shared<SyncEvents>();
    m_checker = std::make_shared<Checker>(library, *this,
                                          httpManager.createClient(http::CallerLocation {
                                              __FILE__, "DocumentSyncInterface", __LINE__}),
                                          userInfo, kCheckerTimeoutMs);
}

// The checker and the slumber inhibitor were given this object and can ask it for the helper's
// state, so this object lets go of them before the helper.
DocumentSyncInterface::~DocumentSyncInterface()
{
    m_proxyFactory = {};
    m_events.reset();
    m_checker.reset();
    m_slumberInhibit.reset();
    m_helper.reset();
}

bool DocumentSyncInterface::isSyncing() const
{
    return m_helper && m_helper->isSyncing();
}

bool DocumentSyncInterface::hasFailure() const
{
    return m_helper && m_helper->hasFailure();
}

void DocumentSyncInterface::retranslate()
{
    // The helper first: the check's failure quotes its reason.
    if (m_helper)
        m_helper->retranslate();
    if (m_checker)
        m_checker->retranslate();
}

QString DocumentSyncInterface::lastFailure() const
{
    return m_helper ? m_helper->lastFailure() : QString();
}

// None is merely noted and does not stop a helper that exists. A change between two other flags
// keeps the helper as well.
void DocumentSyncInterface::requestProtocol(qzsync::ProtocolFlag protocolFlag)
{
    if (m_protocolFlag == protocolFlag)
        return;
    m_protocolFlag = protocolFlag;
    if (protocolFlag == qzsync::ProtocolFlag::None)
        return;
    if (!m_helper) {
        LOG_DEBUG(lcDocumentSync, "Requesting sync initialization with flag={}", protocolFlag);
        init();
    }
}

void DocumentSyncInterface::init()
{
    PESTD_ASSERT(bool(m_proxyFactory), "the sync interface needs a proxy factory");
    std::unique_ptr<ISynchronizerProxy> proxy = m_proxyFactory(m_httpManager, m_userInfo);
    m_helper
        = std::make_unique<DocumentSyncInterfaceHelper>(m_library, m_httpManager, std::move(proxy));
    DocumentSyncInterfaceHelper *helper = m_helper.get();
    // These connections come before helper->init(), which already tells the proxy about the
    // network; a signal sent in answer would otherwise be lost.
    connect(helper, &DocumentSyncInterfaceHelper::syncStatusChanged, this,
            &DocumentSyncInterface::syncStatusChanged);
    connect(helper, &DocumentSyncInterfaceHelper::syncProgressChanged, this,
            &DocumentSyncInterface::onSyncProgressChanged);
    connect(helper, &DocumentSyncInterfaceHelper::isSyncingChanged, this,
            &DocumentSyncInterface::isSyncingChanged);
    connect(helper, &DocumentSyncInterfaceHelper::hasFailureChanged, this,
            &DocumentSyncInterface::hasFailureChanged);
    connect(helper, &DocumentSyncInterfaceHelper::error, this, &DocumentSyncInterface::error);
    connect(helper, &DocumentSyncInterfaceHelper::notice, this, &DocumentSyncInterface::notice);
    connect(helper, &DocumentSyncInterfaceHelper::updateRequired, this,
            &DocumentSyncInterface::updateRequired);
    connect(helper, &DocumentSyncInterfaceHelper::finished, this,
            &DocumentSyncInterface::onSyncFinished);
    // The resolvers have to be in place before init() lets the proxy's signals in.
    helper->setConflictResolvers(m_conflictResolvers);
    helper->init();
    if (m_availableDiskSpace)
        helper->setAvailableDiskSpace(*m_availableDiskSpace);
    LOG_DEBUG(lcDocumentSync, "Device is {}syncing for the first time", m_firstSync ? "" : "not ");
    // The mark is cleared before it is acted on, so one registration deletes the tree file once
    // and a later helper keeps its own.
    const bool firstSync = m_firstSync;
    m_firstSync = false;
    if (firstSync)
        helper->deleteTreeFile();
    // Comes last, so that a listener finds the helper connected and set up.
    Q_EMIT syncProtocolChanged();
}

void DocumentSyncInterface::requestSync()
{
    if (m_helper)
        m_helper->requestSync();
}

void DocumentSyncInterface::requestLogoutSync()
{
    if (m_helper)
        m_helper->requestLogoutSync();
}

void DocumentSyncInterface::suspend()
{
    if (m_helper)
        m_helper->suspend();
}

void DocumentSyncInterface::resume()
{
    if (m_helper)
        m_helper->resume();
}

void DocumentSyncInterface::onConnectedNotification()
{
    if (m_helper)
        m_helper->onConnectedNotification();
}

// With the empty id the run names no entry and asks for what the cloud changed.
void DocumentSyncInterface::onUpdateNotification()
{
    if (m_helper)
        m_helper->requestEntrySync(entry::Id());
}

// Stored even without a helper; init() passes it on to the next one.
void DocumentSyncInterface::onDiskSpaceAvailableChangedSignificantly(qint64 available)
{
    m_availableDiskSpace = available;
    if (m_helper)
        m_helper->setAvailableDiskSpace(available);
}

void DocumentSyncInterface::setConflictResolvers(const ConflictResolvers &resolvers)
{
    m_conflictResolvers = resolvers;
    if (m_helper)
        m_helper->setConflictResolvers(m_conflictResolvers);
}

// Takes effect in the next init(). A helper that already runs keeps its tree file.
void DocumentSyncInterface::onNewClientRegistration()
{
    m_firstSync = true;
}

void DocumentSyncInterface::onSyncProgressChanged(const qzsync::ProgressStats &stats)
{
    bool changed = false;
    // Compared with the value last taken over, not the last one received, so small steps add up:
    // after 0.50, a 0.505 is skipped, but a 0.512 counts.
    if (std::abs(m_progressCounts.progress - stats.progress) >= kProgressStep) {
        m_progressCounts.progress = stats.progress;
        changed = true;
    }
    if (stats.documentsFinished != m_progressCounts.transferred
        || stats.documentCount != m_progressCounts.scheduled) {
        m_progressCounts.transferred = stats.documentsFinished;
        m_progressCounts.scheduled = stats.documentCount;
        changed = true;
    }
    // Phase 0 empties the text, whatever the other fields say.
    const QString state = stats.phase == 0 ? QString()
        : stats.rateLimited ? QCoreApplication::translate("QObject", "Syncing (throttled)")
                            : QCoreApplication::translate("QObject", "Syncing");
    if (state != m_progressCounts.state) {
        m_progressCounts.state = state;
        changed = true;
    }
    // A full cloud hides the note on a slow link. The retry time is part of the note, so a new
    // time that reads differently counts as a change.
    const QString note = stats.cloudFull ? synctexts::cloudFull() + u'\n'
            + synctexts::retriesWithin(std::chrono::milliseconds(stats.retryInMs))
        : stats.slowTransfer ? synctexts::slowLink()
                             : QString();
    if (note != m_progressCounts.note) {
        m_progressCounts.note = note;
        changed = true;
    }
    // One signal covers all the changes of a report, and a report that changes nothing visible
    // sends none.
    if (changed)
        Q_EMIT progressCountsChanged(m_progressCounts);
}

void DocumentSyncInterface::onSyncFinished(bool success)
{
    if (success)
        m_events->syncResult(SyncResult {});
    else
        m_events->syncError(SyncError {});
}

// The abort is requested before the tree file goes, so that the file is not deleted under a run
// nobody has told to stop. The deletion needs the helper and must come before resetHelper().
void DocumentSyncInterface::logout()
{
    if (m_helper) {
        if (m_helper->isSyncing()) {
            LOG_WARNING(lcDocumentSync, "Forced logout, sync is still running");
            m_helper->abort();
        }
        m_helper->deleteTreeFile();
    }
    resetHelper();
}

// The destroyed helper can no longer report its end, so the final states are sent from here, even
// if it was idle. They follow the reset: a listener that asks back then gets false from
// isSyncing() and hasFailure(). Without a helper nothing is sent, so a second logout stays silent.
void DocumentSyncInterface::resetHelper()
{
    if (!m_helper)
        return;
    m_helper->abort();
    m_helper.reset();
    m_firstSync = false;
    Q_EMIT isSyncingChanged(false);
    Q_EMIT hasFailureChanged();
    Q_EMIT syncProtocolChanged();
    Q_EMIT syncStatusChanged(qzsync::Status::Aborted, QString());
}

} // namespace pefm::libs::syncinterface
