/*
 * Runs a diagnosis of syncing on demand and turns its outcome into a text, icon and detail for
 * display. startCheck rules out local obstacles, then a discovery request tests the connection, a
 * sync is requested, and its course is followed through the sync interface's status and progress
 * signals; when the run succeeds, a worker thread compares the library folder with the last sync.
 * One single-shot timer covers both the wait for a run and the run itself. State changes go
 * through setState, directly or by way of fail, and m_checking is true while a check still owes
 * its own verdict.
 */
#include "syncinterface/checker.h"

#include "sync-texts.h"
#include "syncinterface-log.h"
#include "syncinterface/document-sync-interface.h"

#include "http/reply.h"
#include "http/request.h"
#include "library/library.h"
#include "shared/log.h"
#include "user/userinfo.h"

#include "entry/entry.h"

#include <QCoreApplication>

#include <memory>

namespace pefm::libs::syncinterface {

namespace {

// The functions below build their text anew at each call. setState keeps the function, not just
// its result, so retranslate can call it again and get the text in the current language.
CheckerStatus fixedStatus(const QString &text, const char *icon)
{
    return {text, QString::fromLatin1(icon), QString()};
}

const char *const kWifiX = "qrc:/ark/icons/wifi_x";
const char *const kCloudX = "qrc:/ark/icons/cloud_x";
const char *const kCloudDownload = "qrc:/ark/icons/cloud_download";

CheckerStatus checkingInternetStatus()
{
    return fixedStatus(Checker::tr("Checking internet connection..."), "qrc:/ark/icons/wifi_3");
}
CheckerStatus noInternetStatus()
{
    return fixedStatus(synctexts::noInternet(), kWifiX);
}
CheckerStatus wifiWithoutInternetStatus()
{
    return fixedStatus(
        Checker::tr("You're connected to Wi-Fi, but not the internet.\nCheck your Wi-Fi "
                    "settings and try again."),
        kWifiX);
}
CheckerStatus noWifiStatus()
{
    return fixedStatus(Checker::tr("You're not connected to Wi-Fi"), kWifiX);
}
CheckerStatus appNotPairedStatus()
{
    return fixedStatus(synctexts::appNotPaired(), kCloudX);
}
CheckerStatus tabletNotPairedStatus()
{
    return fixedStatus(
        Checker::tr("You're not connected to the cloud. Check if your paper tablet is paired "
                    "to a Corvantine account."),
        kCloudX);
}
CheckerStatus unableToSyncStatus()
{
    return fixedStatus(synctexts::unableToSync(), kCloudX);
}
CheckerStatus contentNotReadyStatus()
{
    return fixedStatus(synctexts::contentNotReady(), kCloudX);
}
CheckerStatus waitingForSyncStatus()
{
    return fixedStatus(Checker::tr("Waiting for sync"), kCloudDownload);
}
CheckerStatus checkingSyncStatus()
{
    return fixedStatus(Checker::tr("Checking sync..."), kCloudDownload);
}
CheckerStatus noSyncErrorsStatus()
{
    return fixedStatus(Checker::tr("No syncing errors found. If you still experience problems, try "
                                   "restarting your device."),
                       "qrc:/ark/icons/checkmark");
}
CheckerStatus notSyncingStatus()
{
    return fixedStatus(Checker::tr("Not syncing.\nTry restarting if the problem persists"),
                       kCloudX);
}
CheckerStatus notComparedStatus(const std::string &reason)
{
    CheckerStatus status = fixedStatus(
        Checker::tr("Unable to compare the documents on this computer with the cloud."), kCloudX);
    // The reason goes into the detail as it came, untranslated; only the text above follows the
    // language.
    status.detail = QString::fromStdString(reason);
    return status;
}

// Names enough to find the documents; the rest are counted.
constexpr qsizetype kNamedDifferences = 5;

const char *differenceName(qzsync::EntryDifference::Kind kind)
{
    // No default case, so that a compiler can warn when a new kind is left out. The names serve
    // the log and are not translated.
    switch (kind) {
    case qzsync::EntryDifference::Kind::Changed:
        return "changed";
    case qzsync::EntryDifference::Kind::OnlyHere:
        return "only here";
    case qzsync::EntryDifference::Kind::OnlyInCloud:
        return "only in the cloud";
    }
    return "?";
}

} // namespace

Checker::Checker(pefm::libs::library::Library &library, DocumentSyncInterface &syncInterface,
                 std::unique_ptr<http::Client> client, pefm::libs::user::UserInfo &userInfo,
                 int timeoutMs, int syncingTimeoutMs)
    : m_library(library),
      m_syncInterface(syncInterface),
      m_client(std::move(client)),
      m_userInfo(userInfo),
      m_syncingTimeoutMs(syncingTimeoutMs)
{
    // One thread, so comparisons run one after another and never read the folder side by side.
    m_comparisons.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &Checker::onTimeout);
    connect(&m_syncInterface, &DocumentSyncInterface::syncStatusChanged, this,
            &Checker::syncStatusChanged);
    connect(&m_syncInterface, &DocumentSyncInterface::progressCountsChanged, this,
            &Checker::updateSyncProgress);
}

Checker::~Checker()
{
    m_timer.stop();
    // A comparison still reading the folder posts its result to this object.
    m_comparisons.waitForDone();
}

// Idle, Success and Error are the resting states: startCheck goes ahead from these alone.
bool Checker::running() const
{
    return m_state == CheckInternetConnection || m_state == WaitingForSync || m_state == Syncing;
}

// Runs the kept maker again and announces the status only if the wording came out different.
// Before the first setState there is no maker and nothing to redo.
void Checker::retranslate()
{
    if (!m_makeStatus)
        return;
    const CheckerStatus status = m_makeStatus();
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

// Stores the maker before the early return, so that retranslate uses the latest one even when its
// text equals the present one. stateChanged goes out before statusChanged: a listener to the first
// that reads the status still finds the old one. Either signal is sent only for a real change.
void Checker::setState(State state, StatusMaker makeStatus)
{
    const CheckerStatus status = makeStatus();
    m_makeStatus = std::move(makeStatus);
    if (state == m_state && status == m_status)
        return;
    if (state != m_state) {
        LOG_DEBUG(lcSyncChecker, "Changing state: {}->{}", m_state, state);
        m_state = state;
        Q_EMIT stateChanged(state);
    }
    if (!(status == m_status)) {
        m_status = status;
        LOG_DEBUG(lcSyncChecker, "Setting status text:{:?}, icon:{:?}, detail:{:?}",
                  status.text.toStdString(), status.icon.toStdString(),
                  status.detail.toStdString());
        Q_EMIT statusChanged(status);
    }
}

// Ends a check in Error. The timer stops so that it cannot fire into the finished check, and
// m_checking is cleared so that a comparison still under way is dropped by comparisonFinished.
void Checker::fail(StatusMaker makeStatus)
{
    m_timer.stop();
    m_checking = false;
    setState(Error, std::move(makeStatus));
}

// The tests run from the cheapest cause outwards: network, account, sync service, library. The
// first that fails gives the verdict, so with neither network nor account the person is told about
// the network.
void Checker::startCheck()
{
    if (running()) {
        LOG_WARNING(lcSyncChecker, "start check called when running");
        return;
    }
    m_timer.stop();
    // Passing through Idle with an empty status makes a repeated failure visible: setState would
    // swallow a second Error with the same text, but after Idle it announces both again.
    setState(Idle, [] { return CheckerStatus {}; });
    if (!m_client->networkAvailable())
        fail(noWifiStatus);
    else if (m_userInfo.id().isEmpty())
        fail(m_onDevice ? StatusMaker(tabletNotPairedStatus) : StatusMaker(appNotPairedStatus));
    else if (!m_syncInterface.hasService())
        fail(unableToSyncStatus);
    else if (m_library.isReady())
        checkInternetConnection();
    else
        fail(contentNotReadyStatus);
}

void Checker::checkInternetConnection()
{
    m_checking = true;
    setState(CheckInternetConnection, checkingInternetStatus);
    // Sent without authentication, so that a missing or expired token is not mistaken for a
    // missing connection.
    http::Request request = m_client->createRequest(cloudcalls::discovery, http::AuthMode::None);
    m_client->send(std::move(request), [this](const http::Reply &reply) {
        if (!reply.isError()) {
            LOG_DEBUG(lcSyncChecker, "Got ok reply from internet check:{}",
                      reply.statusCode().value_or(0));
            waitForSync();
            return;
        }
        // The error is captured by value, since the maker may be called again by retranslate long
        // after the reply is gone.
        fail([onDevice = m_onDevice, error = reply.error()] {
            return internetUnavailableStatus(onDevice, error);
        });
    });
}

// Certificate time and handshake errors replace the text, as they have a cause of their own to
// name; another error is appended to the usual text in quotes and brackets. The icon stays the
// same in each case, and without an error the plain status is returned.
CheckerStatus Checker::internetUnavailableStatus(bool onDevice, std::optional<http::Error> error)
{
    CheckerStatus status = onDevice ? wifiWithoutInternetStatus() : noInternetStatus();
    if (!error)
        return status;
    if (*error == http::Error::SslCertificateTimeError)
        status.text = tr("There might be an issue with the date/time information on your device. "
                         "Please check System time and try again");
    else if (*error == http::Error::SslHandshakeFailedError)
        status.text = tr("Unable to establish a secure connection to our servers. Please try "
                         "again, or connect to a different network");
    else
        // Set off from the sentence it follows, which ends in a full stop.
        status.text += QString::fromStdString(
            fmt::format(" ({:?})", std::string(http::errorMessage(*error))));
    return status;
}

void Checker::waitForSync()
{
    // The state is set before the sync is requested, so that a status signal sent from within
    // requestSync finds the check already waiting and is not overwritten afterwards.
    setState(WaitingForSync, waitingForSyncStatus);
    m_progressCounts.reset();
    if (!m_timer.isActive())
        m_timer.start();
    m_syncInterface.requestSync();
}

// In a state other than these two a timeout changes nothing.
void Checker::onTimeout()
{
    LOG_DEBUG(lcSyncChecker, "Got timeout in state:{}", m_state);
    if (m_state == WaitingForSync)
        fail(unableToSyncStatus);
    else if (m_state == Syncing)
        fail(notSyncingStatus);
}

// Does not ask whether a check is under way, so a run started elsewhere also moves the state. The
// difference shows on success: without m_checking the state goes straight to Success, with it the
// comparison comes first.
void Checker::syncStatusChanged(qzsync::Status status, const QString & /*detail*/)
{
    m_timer.stop();
    switch (status) {
    case qzsync::Status::Syncing:
        setState(Syncing, checkingSyncStatus);
        // A run that stalls would otherwise hold the check in Syncing for good.
        m_timer.start(m_syncingTimeoutMs);
        break;
    case qzsync::Status::Success:
        // A run that ended well says nothing of files written after it took the library's
        // state: the check's own run is followed by a look at the folder.
        if (m_checking)
            compareWithCloud();
        else
            setState(Success, noSyncErrorsStatus);
        break;
    default:
        // The run's detail is the engine's text for the log; a person is told why in the
        // words that the library's sidebar shows too.
        fail([this] {
            return CheckerStatus {tr("There was an issue with your last sync"),
                                  QString::fromLatin1(kCloudX), m_syncInterface.lastFailure()};
        });
        break;
    }
}

void Checker::compareWithCloud()
{
    setState(Syncing, checkingSyncStatus);
    QString basePath = m_library.basePath();
    if (!basePath.endsWith(u'/'))
        basePath += u'/';
    // Path and user id are read here, on this object's thread, and copied into the task, which
    // then needs neither m_library nor m_userInfo.
    const QString userId = m_userInfo.id();
    // Numbers the comparison so that an older result can be told apart. If a second success
    // arrives while round 1 is still reading, round 2 is queued and the result of round 1 is
    // ignored.
    const quint64 round = ++m_comparisonRound;
    LOG_DEBUG(lcSyncChecker, "Comparing the library with the cloud, round {}", round);
    m_comparisons.start([this, basePath, userId, round] {
        // Held by a shared pointer so that the posted lambda can be copied without copying the
        // list. The result is queued to this object's thread, where the state may be changed.
        auto compared
            = std::make_shared<pestd::expected<std::vector<qzsync::EntryDifference>, std::string>>(
                qzsync::compareWithLastSync(basePath, userId));
        QMetaObject::invokeMethod(
            this, [this, round, compared] { comparisonFinished(round, *compared); },
            Qt::QueuedConnection);
    });
}

void Checker::comparisonFinished(
    quint64 round,
    const pestd::expected<std::vector<qzsync::EntryDifference>, std::string> &compared)
{
    // Another run or check came meanwhile and has the say.
    if (round != m_comparisonRound || !m_checking || m_state != Syncing)
        return;
    // Cleared before either outcome is set: the check's verdict is due now, and a later success
    // from another run is then shown without a comparison.
    m_checking = false;
    if (!compared) {
        LOG_WARNING(lcSyncChecker, "Could not compare the library with the cloud: {}",
                    compared.unwrap_error_as());
        fail([why = compared.unwrap_error_as()] { return notComparedStatus(why); });
        return;
    }
    const std::vector<qzsync::EntryDifference> &differences = compared.unwrap_as();
    if (differences.empty()) {
        setState(Success, noSyncErrorsStatus);
        return;
    }
    QStringList names;
    for (const qzsync::EntryDifference &difference : differences) {
        const std::shared_ptr<Entry> entry = m_library.entry(difference.id);
        // A document that exists only in the cloud may have no entry in the library; its id stands
        // in for the name.
        names.append(entry ? entry->visibleName() : difference.id.toString());
        // The id and the kind only: the name is the user's.
        LOG_INFO(lcSyncChecker, "Differs from the cloud: {} ({}, {} file(s))", difference.id,
                 differenceName(difference.kind), difference.paths.size());
    }
    fail([names] { return differencesStatus(names); });
}

// Names at most five documents and counts the rest: with seven names the text says 7, and the
// detail lists five followed by " and 2 more".
CheckerStatus Checker::differencesStatus(const QStringList &names)
{
    CheckerStatus status;
    status.text = names.size() == 1
        ? tr("1 document on this computer differs from the cloud. Check again to sync it.")
        : tr("%1 documents on this computer differ from the cloud. Check again to sync them.")
              .arg(names.size());
    status.icon = QString::fromLatin1(kCloudX);
    status.detail = names.mid(0, kNamedDifferences).join(QStringLiteral(", "));
    if (names.size() > kNamedDifferences)
        status.detail += tr(" and %1 more").arg(names.size() - kNamedDifferences);
    return status;
}

void Checker::updateSyncProgress(const ProgressCounts &progressCounts)
{
    // Late progress must not pull a finished check back into Syncing or start its timer again.
    if (m_state != Syncing)
        return;
    m_progressCounts = progressCounts;
    // The counts are captured by value, so a retranslation shows the same numbers. With 3
    // transferred of 10 scheduled the text is the run's state followed by "(3 of 10)"; with
    // nothing scheduled the general text stays, which avoids "0 of 0".
    setState(Syncing, [progressCounts] {
        CheckerStatus status = checkingSyncStatus();
        if (progressCounts.scheduled > 0)
            status.text = tr("%1 (%2 of %3)")
                              .arg(progressCounts.state)
                              .arg(progressCounts.transferred)
                              .arg(progressCounts.scheduled);
        // What holds the run up, as the library's sidebar says it.
        status.detail = progressCounts.note;
        return status;
    });
    // Progress shows the run is alive.
    m_timer.start(m_syncingTimeoutMs);
}

} // namespace pefm::libs::syncinterface
