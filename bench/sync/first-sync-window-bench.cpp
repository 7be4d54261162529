// A new device's first sync of a large library as the program runs it: the library, the sync
// interface and a window with the library's grid, fed by a navigator as the program's is, on
// this thread (the window's), the engine on its Sync Thread. Timed are the
// round trips of a call that another thread hands to this one every few milliseconds, the
// way a click waits for the window's thread: while the library is open and nothing runs, and
// during the whole first sync. Beside them the peak memory of that download and of the same
// library opened afterwards by a fresh process state.

#include "engine-bench-support.h"

#include "benchsupport/library-qml.h"
#include "benchsupport/process-memory.h"
#include "benchsupport/quick.h"

#include "entry/document.h"
#include "library/library.h"
#include "syncinterface/document-sync-interface.h"
#include "user/featuretoggles.h"
#include "user/userinfo.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace syncbench;
using Clock = std::chrono::steady_clock;

const int kDocuments = benchsupport::sized(20000, 100);
constexpr auto kProbeEvery = std::chrono::milliseconds(5);

// Hands a call to this thread's loop again and again from a thread of its own, each as soon
// as the last was answered and a few milliseconds have passed, and keeps how long each
// waited for its answer.
class RoundTrips
{
public:
    explicit RoundTrips(QObject *receiver) : m_receiver(receiver)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~RoundTrips() { stop(); }

    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_stopping = true;
        // The last call may be waiting for this loop.
        while (!m_finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m_thread.join();
    }
    // In milliseconds, sorted.
    std::vector<double> sorted() const
    {
        std::vector<double> values = m_waits;
        std::sort(values.begin(), values.end());
        return values;
    }

private:
    void run()
    {
        while (!m_stopping) {
            std::this_thread::sleep_for(kProbeEvery);
            const Clock::time_point sent = Clock::now();
            std::unique_lock lock(m_mutex);
            bool answered = false;
            QMetaObject::invokeMethod(
                m_receiver,
                [this, &answered] {
                    const std::lock_guard guard(m_mutex);
                    answered = true;
                    m_answered.notify_one();
                },
                Qt::QueuedConnection);
            m_answered.wait(lock, [&] { return answered; });
            m_waits.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        m_finished = true;
    }

    QObject *m_receiver;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::vector<double> m_waits;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_finished = false;
    std::thread m_thread;
};

void reportRoundTrips(benchmark::State &state, const RoundTrips &trips)
{
    const std::vector<double> waits = trips.sorted();
    if (waits.empty())
        return;
    state.counters["round_trips"] = static_cast<double>(waits.size());
    state.counters["median_ms"] = waits[waits.size() / 2];
    state.counters["p99_ms"] = waits[waits.size() * 99 / 100];
    state.counters["longest_ms"] = waits.back();
}

// The grid of the documents at the top, refilled whenever its navigator lists anew.
const char kWindowQml[] = R"(
import QtQuick
import com.corvantine
import client.navigator

Window {
    width: 1270; height: 800; visible: true
    LibraryNavigator {
        id: documents
        library: gridLibrary
        sortOrder: LibraryView.LastModifiedDate
        filter: LibraryView.Documents
        onEntryIdsChanged: grid.setEntries(entryIds)
    }
    NavigatorSelection { id: selection; library: gridLibrary }
    LibraryHelpers { id: helpers; library: gridLibrary; thumbnailProvider: "" }
    EntryGridView {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        library: gridLibrary
        selection: selection
        helpers: helpers
    }
}
)";

// The library that a first device put in the cloud; empty on failure.
QString uploadedLibrary()
{
    static const QString library = [] {
        Setup &s = setup();
        if (!s.error.isEmpty())
            return QString();
        const QString folder = s.dir.filePath("uploaded");
        for (int n = 1; n <= kDocuments; ++n)
            writeDocument(folder, n);
        auto first = s.cloud.account(s.owner);
        return Setup::sync(*first, folder) == Status::Success ? folder : QString();
    }();
    return library;
}

// The program's pieces of a device paired with the cloud, over a library folder of its own.
struct Device
{
    explicit Device(const QString &folder)
    {
        Setup &s = setup();
        s.cloud.pointAt();
        const QByteArray token
            = localcloud::testing::pairDevice(s.cloud.server, *s.cloud.https,
                                              QUuid::createUuid().toString(QUuid::WithoutBraces))
                  .userToken;
        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        manager->setAuthProvider(std::make_unique<TokenProvider>(token));
        manager->setAvailability(LinkProvider::Online);
        pefm::libs::user::UserInfo::Data data;
        data.id = QString::fromStdString(s.owner.userId());
        data.scopes = {QStringLiteral("sync:tortoise")};
        userInfo.updateFromData(data);
        library = std::make_unique<pefm::libs::library::Library>(
            pefm::libs::library::LibraryConfig {folder + u'/', 10000});
    }
    ~Device()
    {
        sync.reset();
        window.reset();
        engine.reset();
        library.reset();
    }

    bool open()
    {
        benchsupport::prepareLibraryQml();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("gridLibrary"), library.get());
        QQmlComponent component(engine.get());
        component.setData(kWindowQml, QUrl(QStringLiteral("qrc:/first-sync-window-bench.qml")));
        window.reset(component.create());
        if (!window) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        library->init();
        QTimer tick;
        tick.start(20);
        Clock::time_point until = Clock::now() + std::chrono::minutes(5);
        while (!library->isReady() && Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return library->isReady();
    }

    // The whole first sync, as the program starts it once the account has its protocol.
    bool firstSync()
    {
        sync = std::make_unique<pefm::libs::syncinterface::DocumentSyncInterface>(
            *library, *manager, userInfo);
        bool ended = false;
        qzsync::Status status = qzsync::Status::Syncing;
        QObject::connect(sync.get(),
                         &pefm::libs::syncinterface::DocumentSyncInterface::syncStatusChanged,
                         [&](qzsync::Status now, const QString &) {
                             status = now;
                             ended = now != qzsync::Status::Syncing;
                         });
        sync->onNewClientRegistration();
        sync->requestProtocol(
            static_cast<qzsync::ProtocolFlag>(userInfo.featureToggles()->syncFlag()));
        sync->requestSync();
        QTimer tick;
        tick.start(20);
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return status == qzsync::Status::Success;
    }

    // The documents of the library, when its grid shows each of them; -1 otherwise.
    int documents() const
    {
        const auto *grid = window->findChild<QObject *>(QStringLiteral("grid"));
        const int shown = grid ? int(grid->property("files").toStringList().size()) : -1;
        const int held = static_cast<int>(library->documents().size());
        return shown == held ? held : -1;
    }

    std::unique_ptr<http::Manager> manager;
    pefm::libs::user::UserInfo userInfo;
    std::unique_ptr<pefm::libs::library::Library> library;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> window;
    std::unique_ptr<pefm::libs::syncinterface::DocumentSyncInterface> sync;
};

// Settles the events that a finished run left queued (deferred deletes among them).
void settle()
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Whether the device's grid comes to show that many documents within a minute.
bool showsDocuments(const Device &device, int count)
{
    const Clock::time_point until = Clock::now() + std::chrono::minutes(1);
    while (device.documents() != count && Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return device.documents() == count;
}

QString g_downloaded;

void windowRoundTripDuringTheFirstSyncOf20000Documents(benchmark::State &state)
{
    if (uploadedLibrary().isEmpty()) {
        state.SkipWithError("no service or the first upload failed");
        return;
    }
    for (auto _ : state) {
        g_downloaded = setup().newFolder(QStringLiteral("window"));
        QObject receiver;
        double peak = 0;
        bool whole = false;
        {
            Device device(g_downloaded);
            if (!device.open()) {
                state.SkipWithError("the empty library did not open");
                break;
            }
            settle();
            benchsupport::resetPeakResident();
            RoundTrips trips(&receiver);
            const bool synced = device.firstSync();
            trips.stop();
            peak = benchsupport::peakResidentMiB();
            reportRoundTrips(state, trips);
            whole = synced && showsDocuments(device, kDocuments);
        }
        settle();
        if (!whole) {
            state.SkipWithError("the library did not arrive whole");
            break;
        }
        state.counters["download_peak_MiB"] = peak;
    }
}
BENCHMARK(windowRoundTripDuringTheFirstSyncOf20000Documents)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The same library opened again by a device that does nothing more: the window's round
// trips while it is idle, and the peak of the opening beside the download's.
void windowRoundTripIdleAndOpeningPeakOf20000Documents(benchmark::State &state)
{
    if (g_downloaded.isEmpty()) {
        state.SkipWithError("no downloaded library");
        return;
    }
    for (auto _ : state) {
        QObject receiver;
        benchsupport::resetPeakResident();
        Device device(g_downloaded);
        if (!device.open() || !showsDocuments(device, kDocuments)) {
            state.SkipWithError("the library did not open whole");
            break;
        }
        settle();
        state.counters["opening_peak_MiB"] = benchsupport::peakResidentMiB();
        RoundTrips trips(&receiver);
        QTimer tick;
        tick.start(20);
        const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        trips.stop();
        reportRoundTrips(state, trips);
    }
}
BENCHMARK(windowRoundTripIdleAndOpeningPeakOf20000Documents)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
