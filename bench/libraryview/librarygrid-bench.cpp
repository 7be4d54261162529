// The memory of the library's grid in a window over 5,000 documents: spread over 500
// folders at the top, so that the grid shows 500 folder tiles, and all at the top, so that
// it shows 5,000 document cells. The grid makes cells only for what is in view, so the two
// should cost about the same. Each case has a library and an engine of its own, made and
// ended in turn: printed are the process's resident memory with the window settled, the
// ratio of the two, and how much of it the window itself took.

#include "entry/collection.h"
#include "entry/document.h"
#include "library/library.h"

#include "filesystem/file-system.h"

#include "benchsupport/library-qml.h"
#include "benchsupport/process-memory.h"
#include "benchsupport/quick.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

constexpr int kDocuments = 5000;
constexpr int kFolders = 500;

// The documents at the top, or spread evenly over folders at the top; the ids at the top.
struct GridLibrary
{
    FileSystem fileSystem;
    QTemporaryDir dir;
    std::unique_ptr<pefm::libs::library::Library> library;
    QStringList topIds;

    GridLibrary(int documents, int folders)
    {
        const QString base = dir.path() + QLatin1Char('/');
        library = std::make_unique<pefm::libs::library::Library>(
            pefm::libs::library::LibraryConfig {base, 2000});
        std::vector<entry::Id> folderIds;
        for (int index = 0; index < folders; ++index) {
            auto folder = std::make_shared<Collection>(entry::Id::createUuid(), base);
            folder->setVisibleName(QStringLiteral("Folder %1").arg(index));
            attach(folder, {});
            folderIds.push_back(folder->id());
        }
        for (int index = 0; index < documents; ++index) {
            auto document = std::make_shared<Document>(entry::Id::createUuid(), base, crdt::Uuid());
            document->setVisibleName(QStringLiteral("Meeting note %1").arg(index));
            document->setFileType(index % 3 == 0 ? Document::FileType::Pdf
                                                 : Document::FileType::Notebook);
            document->setPageCount(index % 40 + 1);
            attach(document,
                   folderIds.empty() ? entry::Id() : folderIds[size_t(index) % folderIds.size()]);
            document->setLastModified(1'700'000'000'000 + qint64(index) * 1000);
        }
        library->setState(pefm::libs::library::Library::State::Ready);
    }

    void attach(const std::shared_ptr<Entry> &entry, const entry::Id &parent)
    {
        entry->setParentId(parent);
        library->insertExistingEntry(entry);
        library->attachToParent(entry, pefm::libs::library::Library::OrphanType::Transient);
        if (parent.isEmpty())
            topIds.append(entry->id().toString());
    }
};

const char kWindowQml[] = R"(
import QtQuick
import client.navigator

Window {
    width: 1270; height: 800; visible: true
    property alias grid: grid
    NavigatorSelection { id: selection; library: gridLibrary }
    LibraryHelpers { id: helpers; library: gridLibrary; thumbnailProvider: "" }
    EntryGridView {
        id: grid
        objectName: "entryGrid"
        anchors.fill: parent
        library: gridLibrary
        selection: selection
        helpers: helpers
    }
}
)";

using benchsupport::residentMiB;

// Runs the event loop until the resident memory stops growing (less than 0.5 % over half a
// second, at most 60 s).
double settledResidentMiB()
{
    QElapsedTimer waited;
    waited.start();
    double before = residentMiB();
    while (waited.elapsed() < 60000) {
        QElapsedTimer slice;
        slice.start();
        while (slice.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const double now = residentMiB();
        if (now < before * 1.005)
            return now;
        before = now;
    }
    return residentMiB();
}

struct GridMemory
{
    double total = -1;
    double window = -1;
};

// The resident memory with the window settled over the top entries of a library of that
// many documents and folders, and its growth from before the window was made; negative,
// with the reason in error, when the grid shows the wrong entries.
GridMemory gridWindowMiB(int documents, int folders, QString &error)
{
    GridMemory memory;
    {
        const GridLibrary fixture(documents, folders);
        malloc_trim(0);
        const double before = residentMiB();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("gridLibrary"),
                                                 fixture.library.get());
        QQmlComponent component(&engine);
        component.setData(kWindowQml, QUrl(QStringLiteral("qrc:/librarygrid-bench.qml")));
        std::unique_ptr<QObject> window(component.create());
        if (!window) {
            error = component.errorString();
            return memory;
        }
        auto *grid = window->property("grid").value<QQuickItem *>();
        QMetaObject::invokeMethod(grid, "setEntries", Q_ARG(QVariant, fixture.topIds));
        const double after = settledResidentMiB();
        const qsizetype shown = grid->property("folderModel").toStringList().size()
            + grid->property("files").toStringList().size();
        if (shown != fixture.topIds.size()) {
            error = QStringLiteral("the grid shows %1 of %2 entries")
                        .arg(shown)
                        .arg(fixture.topIds.size());
            return memory;
        }
        memory = {after, after - before};
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return memory;
}

void BM_GridMemoryFoldersBesideNone(benchmark::State &state)
{
    state.SetLabel("target: folders_ratio at most 1.10");
    benchsupport::prepareLibraryQml();
    const int documents = benchsupport::sized(kDocuments, 500);
    const int folders = benchsupport::sized(kFolders, 50);
    GridMemory withFolders;
    GridMemory without;
    // Once, untimed: the types and compiled QML that the process keeps from its first
    // window on would count against whichever case came first.
    static const bool warm = [] {
        QString ignored;
        return gridWindowMiB(50, 5, ignored).total >= 0;
    }();
    (void)warm;
    for (auto _ : state) {
        QString error;
        // Without folders first: what the allocator keeps of it can only add to the other.
        without = gridWindowMiB(documents, 0, error);
        if (without.total >= 0)
            withFolders = gridWindowMiB(documents, folders, error);
        if (without.total < 0 || withFolders.total < 0) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["folders_mib"] = benchmark::Counter(withFolders.total);
    state.counters["no_folders_mib"] = benchmark::Counter(without.total);
    state.counters["folders_ratio"] = benchmark::Counter(withFolders.total / without.total);
    state.counters["window_folders_mib"] = benchmark::Counter(withFolders.window);
    state.counters["window_no_folders_mib"] = benchmark::Counter(without.window);
}
BENCHMARK(BM_GridMemoryFoldersBesideNone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(benchsupport::sized(3, 1))
    ->ReportAggregatesOnly(true);

} // namespace
