// A download of many batches holds the documents still to come out of its tree. Whatever the
// batches meet, a device that holds them and one that takes every document into every batch
// must do the same: the same tree after each batch, the same documents in each, the same
// counts shown and the same library at the end.

#include "sync-cloud-test.h"

#include "sync_core/state-tree.h"
#include "sync_core/synchronizer.h"
#include "sync_core/waiting-entries.h"

#include "localcloud/testing/faults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cloudsynctest {

using namespace qzsync;

namespace {

constexpr int kLibraryDocuments = 40;
constexpr int kBatchLockLimit = 4;

// A node's slots and state but for the stamps, which tell when each device did its work.
std::string stateOfNode(const Node &node)
{
    std::string text = node.path().toStdString();
    for (const Location location :
         {Location::Previous, Location::Local, Location::Server, Location::Final}) {
        const NodeHash &hash = node.hash(location);
        text += fmt::format(" [{} v{} {}{}]", hash.toHex().toStdString(),
                            hash.version() ? int(*hash.version()) : -1, hash.size(),
                            hash.bytes().isNull() ? " null" : "");
    }
    text += fmt::format(" markers {:#x} hints {} dirty {} stored {} {:#x}", node.markers(),
                        node.hints(), node.isDirty(), node.isStored(), node.storedMarkers());
    return text;
}

std::string stateOfTree(const StateTree &tree)
{
    std::string text
        = fmt::format("generation {} version {}\n", tree.metadata.generation, tree.metadata.version)
        + stateOfNode(tree.root) + "\n";
    for (const auto &entry : tree.root.entries()) {
        text += fmt::format("{} gen {}/{} count {}\n", stateOfNode(*entry),
                            entry->serverGeneration(), entry->syncedGeneration(),
                            entry->schemaChildCount() ? qint64(*entry->schemaChildCount()) : -1);
        for (const auto &child : entry->children())
            text += "  " + stateOfNode(*child) + "\n";
    }
    return text;
}

std::map<QString, QByteArray> libraryFilesOf(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        // The engine's own files, whose times differ from one device to the other, and the
        // mark a download leaves for the window to read the document again.
        if (relative.startsWith(u'.') || relative.contains(u"/.") || relative.endsWith(u".dirty"))
            continue;
        files[relative] = fileBytes(path);
    }
    return files;
}

std::string libraryNames(const std::map<QString, QByteArray> &files)
{
    std::string names;
    for (const auto &[name, bytes] : files)
        names += name.toStdString() + "\n";
    return names;
}

// What a device did in a sync, batch by batch.
struct Recording
{
    std::vector<std::string> trees;
    std::vector<std::set<std::string>> finished;
    std::vector<std::string> shown;
    std::vector<Status> results;
    std::map<QString, QByteArray> library;
    std::string savedTree;
};

} // namespace

// What a row may use of the test.
struct WaitingCloud
{
    QString firstLibrary;
    std::function<void(const QJsonObject &)> setFault;
};

struct WaitingRow
{
    const char *name;
    // Readies the receiving device before its sync.
    std::function<void(const WaitingCloud &, Device &)> before;
    // Called at the start of each batch but the first, with the batch's number from 1.
    std::function<void(const WaitingCloud &, Device &, int)> atBatch;
    // Syncs until a sync succeeds, at most this many times.
    int syncs = 1;
};

class SyncWaitingTest : public SyncCloudTest, public ::testing::WithParamInterface<WaitingRow>
{
protected:
    void TearDown() override
    {
        WaitingEntries::setEnabled(true);
        SyncCloudTest::TearDown();
    }

    Recording receive(bool holding)
    {
        WaitingEntries::setEnabled(holding);
        const WaitingRow &row = GetParam();
        const WaitingCloud context {first->library.path(),
                                    [this](const QJsonObject &fault) { setFault(fault); }};
        auto device = std::make_unique<Device>(pairAnotherDevice(cloud, *https), user);
        Settings settings = device->engine->settings();
        settings.maxLockCountValue = kBatchLockLimit;
        device->engine->setSettings(settings);
        if (row.before)
            row.before(context, *device);
        Recording recording;
        int batch = 0;
        const auto endOfBatch = [&] {
            const StateTree *kept = device->engine->keptTree();
            recording.trees.push_back(kept ? stateOfTree(*kept) : std::string("none"));
        };
        QObject::connect(device->engine.get(), &Synchronizer::stateTransition,
                         [&](State, State to) {
                             if (to != State(sync1_5::State::LoadPreviousTree))
                                 return;
                             if (++batch > 1)
                                 endOfBatch();
                             recording.finished.emplace_back();
                             if (batch > 1 && row.atBatch)
                                 row.atBatch(context, *device, batch);
                         });
        QObject::connect(
            device->engine.get(), &Synchronizer::documentFinished,
            [&](const entry::Id &id, const entry::file::Paths &, const entry::file::Paths &) {
                if (!recording.finished.empty())
                    recording.finished.back().insert(id.toStdString());
            });
        QObject::connect(device->engine.get(), &Synchronizer::syncProgressChanged,
                         [&](const ProgressStats &stats) {
                             const std::string text = fmt::format(
                                 "batches {} documents {}", stats.batchCount, stats.documentCount);
                             if (recording.shown.empty() || recording.shown.back() != text)
                                 recording.shown.push_back(text);
                         });
        for (int n = 0; n < row.syncs; ++n) {
            recording.results.push_back(device->sync());
            endOfBatch();
            if (recording.results.back() == Status::Success)
                break;
        }
        recording.library = libraryFilesOf(device->library.path());
        const QString userId = QString::fromStdString(user.userId());
        if (auto saved = load(treeFilePath(device->library.path()), userId))
            recording.savedTree = stateOfTree(saved.unwrap_as());
        EXPECT_TRUE(device->stop());
        return recording;
    }
};

TEST_P(SyncWaitingTest, aDeviceThatHoldsTheDocumentsStillToComeDoesWhatTheWholeWayDoes)
{
    for (int n = 1; n <= kLibraryDocuments; ++n)
        writeDocument(first->library, n, 1 + n % 3);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    const Recording whole = receive(false);
    const Recording holding = receive(true);
    ASSERT_EQ(holding.results, whole.results);
    ASSERT_EQ(holding.trees.size(), whole.trees.size());
    for (std::size_t batch = 0; batch < whole.trees.size(); ++batch) {
        SCOPED_TRACE(fmt::format("after batch {}", batch + 1));
        EXPECT_EQ(holding.trees[batch], whole.trees[batch]);
    }
    EXPECT_EQ(holding.finished, whole.finished);
    EXPECT_EQ(holding.shown, whole.shown);
    EXPECT_EQ(holding.savedTree, whole.savedTree);
    EXPECT_EQ(libraryNames(holding.library), libraryNames(whole.library));
    EXPECT_TRUE(holding.library == whole.library);
    // The rows hold documents back: the comparison is not of two empty runs.
    EXPECT_GT(whole.trees.size(), 3u);
}

// A document made on a device while a download goes on goes up in a later batch of it, with
// the root it publishes: that root lists every document of the cloud, the ones still to
// come too, and both libraries end whole, with the edit.
TEST_F(SyncCloudTest, theRootADownloadPublishesListsTheDocumentsStillToCome)
{
    for (int n = 1; n <= kLibraryDocuments; ++n)
        writeDocument(first->library, n, 1 + n % 3);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    Device &other = addSecondDevice();
    Settings settings = other.engine->settings();
    settings.maxLockCountValue = kBatchLockLimit;
    other.engine->setSettings(settings);
    int batches = 0;
    QString edited;
    QObject::connect(other.engine.get(), &Synchronizer::stateTransition, [&](State, State to) {
        if (to != State(sync1_5::State::BuildLocalTree) || ++batches != 4)
            return;
        // A new document: the batch finds it in the library without being asked.
        edited = writeDocument(other.library, 200, 2);
    });
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    ASSERT_GE(batches, 6);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    const auto there = libraryFilesOf(other.library.path());
    ASSERT_EQ(libraryNames(libraryFilesOf(first->library.path())), libraryNames(there));
    EXPECT_TRUE(libraryFilesOf(first->library.path()) == there);
    EXPECT_TRUE(QFile::exists(first->library.filePath(edited + "/page-1.qz")));
    // And a third device gets the same library.
    auto third = std::make_unique<Device>(pairAnotherDevice(cloud, *https), user);
    ASSERT_EQ(third->sync(), Status::Success) << describe(*third);
    EXPECT_EQ(libraryNames(libraryFilesOf(third->library.path())), libraryNames(there));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SyncWaitingTest,
    ::testing::Values(
        WaitingRow {"aLibraryToANewDevice", {}, {}},
        // The library holds a document that the cloud has and that the device never synced.
        WaitingRow {"aDocumentOfTheCloudAlreadyInTheLibrary",
                    [](const WaitingCloud &cloud, Device &device) {
                        const QString id = notebookId(23);
                        for (const auto &[name, bytes] : libraryFilesOf(cloud.firstLibrary)) {
                            if (name.startsWith(id))
                                device.library.writeFile(name, bytes);
                        }
                    },
                    {}},
        // One still to come appears in the library midway, as a copy made by hand: the batch
        // finds it as a document of the library that its tree lacks.
        WaitingRow {"aDocumentStillToComeCopiedInMidway",
                    {},
                    [](const WaitingCloud &cloud, Device &device, int batch) {
                        if (batch != 4)
                            return;
                        const QString id = notebookId(38);
                        ASSERT_FALSE(QFile::exists(device.library.filePath(id + ".metadata")));
                        for (const auto &[name, bytes] : libraryFilesOf(cloud.firstLibrary)) {
                            if (name.startsWith(id))
                                device.library.writeFile(name, bytes);
                        }
                    }},
        // Room for a few documents at a time.
        WaitingRow {"roomForAFewDocuments",
                    [](const WaitingCloud &, Device &device) {
                        device.engine->setAvailableDiskSpace(0x20000000 + 20000);
                    },
                    {},
                    3},
        // The disk fills in the middle of the download: the first candidate does not fit.
        WaitingRow {"theDiskFillsMidway",
                    {},
                    [](const WaitingCloud &, Device &device, int batch) {
                        if (batch == 4)
                            device.engine->setAvailableDiskSpace(0x20000000 + 100);
                    },
                    1},
        // A batch fails on the cloud's answer; the next sync goes on from the saved tree.
        WaitingRow {"aBatchThatFails",
                    {},
                    [](const WaitingCloud &cloud, Device &, int batch) {
                        if (batch == 3)
                            cloud.setFault({{"kind", "status"},
                                            {"path", "/sync/v3/files/"},
                                            {"status", 500},
                                            {"count", 1}});
                    },
                    3}),
    [](const ::testing::TestParamInfo<WaitingRow> &info) { return std::string(info.param.name); });

} // namespace cloudsynctest
