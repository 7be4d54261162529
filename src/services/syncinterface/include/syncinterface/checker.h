#pragma once

// The "Check sync" diagnostic of the cloud settings: network, pairing, sync set-up, library,
// the cloud's answer, then a sync followed to its end and the library folder compared with
// what that sync left in the cloud. It follows every sync run, also without a check, so that
// it holds the last run's outcome. GUI thread; the comparison reads the folder on a thread
// of its own.

#include "syncinterface/progress-counts.h"

#include "sync_core/library-comparison.h"
#include "sync_core/sync-values.h"

#include "http/client.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pefm::libs::library {
class Library;
}
namespace pefm::libs::user {
class UserInfo;
}

namespace pefm::libs::syncinterface {

class DocumentSyncInterface;

struct CheckerStatus
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString detail MEMBER detail)

public:
    QString text;
    QString icon;
    QString detail;

    friend bool operator==(const CheckerStatus &, const CheckerStatus &) = default;
};

class Checker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(bool error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool onDevice READ onDevice WRITE setOnDevice)
    Q_PROPERTY(pefm::libs::syncinterface::CheckerStatus status READ status NOTIFY statusChanged)

public:
    enum State {
        Idle = 0,
        CheckInternetConnection = 1,
        WaitingForSync = 2,
        Syncing = 3,
        Success = 4,
        Error = 5
    };
    Q_ENUM(State)

    // The time-out bounds the wait for a sync to start and, once it runs, for it to end.
    Checker(pefm::libs::library::Library &library, DocumentSyncInterface &syncInterface,
            std::unique_ptr<http::Client> client, pefm::libs::user::UserInfo &userInfo,
            int timeoutMs, int syncingTimeoutMs = kSyncingTimeoutMs);
    ~Checker() override;

    // Words the status again in the language installed now.
    void retranslate();

    // A sync that reports nothing for this long ends the check.
    static constexpr int kSyncingTimeoutMs = 120000;

    bool running() const;
    bool error() const { return m_state == Error; }
    bool onDevice() const { return m_onDevice; }
    void setOnDevice(bool onDevice) { m_onDevice = onDevice; }
    CheckerStatus status() const { return m_status; }
    State state() const { return m_state; }

    Q_INVOKABLE void startCheck();

    static CheckerStatus internetUnavailableStatus(bool onDevice, std::optional<http::Error> error);
    // What a check says of the documents that differ from the cloud; `names` are theirs, in
    // the order found.
    static CheckerStatus differencesStatus(const QStringList &names);

Q_SIGNALS:
    void statusChanged(const pefm::libs::syncinterface::CheckerStatus &status);
    void stateChanged(pefm::libs::syncinterface::Checker::State state);

private Q_SLOTS:
    void syncStatusChanged(qzsync::Status status, const QString &detail);
    void updateSyncProgress(const pefm::libs::syncinterface::ProgressCounts &progressCounts);

private:
    // The status is kept as the way it is made, so that it can be worded again.
    using StatusMaker = std::function<CheckerStatus()>;
    void setState(State state, StatusMaker makeStatus);
    void fail(StatusMaker makeStatus);
    void checkInternetConnection();
    void waitForSync();
    void onTimeout();
    void compareWithCloud();
    void comparisonFinished(
        quint64 round,
        const pestd::expected<std::vector<qzsync::EntryDifference>, std::string> &compared);

    pefm::libs::library::Library &m_library;
    DocumentSyncInterface &m_syncInterface;
    std::unique_ptr<http::Client> m_client;
    pefm::libs::user::UserInfo &m_userInfo;
    bool m_onDevice = true;
    CheckerStatus m_status;
    StatusMaker m_makeStatus;
    State m_state = Idle;
    std::optional<ProgressCounts> m_progressCounts;
    QTimer m_timer;
    int m_syncingTimeoutMs;
    // Set from the start of a check until its end: only the run of a check is compared.
    bool m_checking = false;
    // A comparison whose round is not the last one started is stale.
    quint64 m_comparisonRound = 0;
    QThreadPool m_comparisons;
};

} // namespace pefm::libs::syncinterface

Q_DECLARE_METATYPE(pefm::libs::syncinterface::CheckerStatus)
