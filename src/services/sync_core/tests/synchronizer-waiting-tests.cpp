// A download of many batches holds the documents still to come out of its tree, and an upload
// of many leaves the new documents that a batch has no lock for out of it. Whatever the
// batches meet, a device that does so and one that takes every document into every batch
// must do the same: the same tree after each batch, the same documents in each, the same
// counts shown and the same library at the end.

#include "sync-cloud-test.h"

#include "sync_core/local-tree-builder.h"
#include "sync_core/settled-entries.h"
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

// The tree as a batch takes it, the settled documents held beside it in their places: read
// where they are, since putting them back would change what the next batch is given.
std::string stateOfTree(const StateTree &tree)
{
    // Not the generation: a row whose device changes the cloud puts the cloud's content back
    // before the other device syncs, under a later generation.
    std::string text
        = fmt::format("version {}\n", tree.metadata.version) + stateOfNode(tree.root) + "\n";
    std::vector<const EntryNode *> entries;
    for (const auto &entry : tree.root.entriesBesideSettled())
        entries.push_back(entry.get());
    for (const SettledEntries::Item &item : tree.root.settled().items())
        entries.push_back(item.entry.get());
    std::sort(entries.begin(), entries.end(), [](const EntryNode *a, const EntryNode *b) {
        return QByteArrayView(a->path()).compare(b->path()) < 0;
    });
    for (const EntryNode *entry : entries) {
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
    // The most settled documents held beside a kept tree.
    std::size_t mostSettled = 0;
};

} // namespace

// What a row may use of the test.
struct WaitingCloud
{
    QString firstLibrary;
    std::function<void(const QJsonObject &)> setFault;
    // The first device gives the document of the number a page more and syncs it.
    std::function<void(int)> changeOnFirst;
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
    // Once that sync succeeded: what changes before the device syncs once more.
    std::function<void(const WaitingCloud &, Device &)> then = nullptr;
    // Whether the row changes the cloud: the other run has a cloud of its own.
    bool changesCloud = false;
    // The documents the request for the first sync names, by number.
    std::vector<int> named = {};
};

class SyncWaitingTest : public SyncCloudTest, public ::testing::WithParamInterface<WaitingRow>
{
protected:
    void TearDown() override
    {
        WaitingEntries::setEnabled(true);
        SettledEntries::setEnabled(true);
        LocalTreeBuilder::setLeavingOutUnlockable(true);
        otherFirst.reset();
        SyncCloudTest::TearDown();
    }

    // A cloud of its own with the test's library, for the second run of a row that changes
    // the one the first run used.
    void useAnotherCloud()
    {
        ASSERT_TRUE(otherCloud.start(cloudOptions)) << otherCloud.errorString().toStdString();
        pointAt(otherCloud);
        otherHttps = std::make_unique<localcloud::testing::HttpsClient>(
            otherCloud.url(), otherCloud.sslConfiguration());
        otherFirst = std::make_unique<Device>(pairAnotherDevice(otherCloud, *otherHttps), user);
        uploadTheLibrary(*otherFirst);
        first.swap(otherFirst);
        https.swap(otherHttps);
        inOtherCloud = true;
    }

    void uploadTheLibrary(Device &device)
    {
        for (int n = 1; n <= kLibraryDocuments; ++n)
            writeDocument(device.library, n, 1 + n % 3);
        ASSERT_EQ(device.sync(), Status::Success) << describe(device);
    }

    localcloud::testing::Server &cloudInUse() { return inOtherCloud ? otherCloud : cloud; }

    // Declared after the fixture's: its devices end before it.
    localcloud::testing::Server otherCloud;
    std::unique_ptr<localcloud::testing::HttpsClient> otherHttps;
    std::unique_ptr<Device> otherFirst;
    bool inOtherCloud = false;

    Recording receive(bool holding)
    {
        WaitingEntries::setEnabled(holding);
        SettledEntries::setEnabled(holding);
        LocalTreeBuilder::setLeavingOutUnlockable(holding);
        const WaitingRow &row = GetParam();
        const WaitingCloud context {
            first->library.path(), [this](const QJsonObject &fault) { setFault(fault); },
            [this](int n) {
                writeDocument(first->library, n, 2 + n % 3);
                ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
            }};
        auto device = std::make_unique<Device>(pairAnotherDevice(cloudInUse(), *https), user);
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
            if (kept)
                recording.mostSettled
                    = std::max(recording.mostSettled, kept->root.settled().size());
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
        ExecuteRequest request;
        for (const int n : row.named)
            request.toSync.insert(entry::Id(notebookId(n)));
        for (int n = 0; n < row.syncs; ++n) {
            recording.results.push_back(device->sync(n == 0 ? request : ExecuteRequest()));
            endOfBatch();
            if (recording.results.back() == Status::Success)
                break;
        }
        if (row.then) {
            row.then(context, *device);
            recording.results.push_back(device->sync());
            endOfBatch();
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
    uploadTheLibrary(*first);
    const Recording whole = receive(false);
    if (GetParam().changesCloud)
        useAnotherCloud();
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
    EXPECT_GT(holding.mostSettled, 0u);
    EXPECT_EQ(whole.mostSettled, 0u);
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

// New documents go up a few a batch. Between two batches, one an earlier batch sent and one
// still to go are changed behind the sync's back, another is made and one still to go is
// removed: once the sync that the change asks for has run too, another device gets the
// library as it is now.
TEST_F(SyncCloudTest, newDocumentsChangedBetweenBatchesGoUpAsTheyAreNow)
{
    for (int n = 1; n <= 16; ++n)
        writeDocument(first->library, n, 1 + n % 2);
    Settings settings = first->engine->settings();
    settings.maxLockCountValue = kBatchLockLimit;
    first->engine->setSettings(settings);
    int batches = 0;
    const QString removed = notebookId(16);
    QObject::connect(first->engine.get(), &Synchronizer::stateTransition, [&](State, State to) {
        if (to != State(sync1_5::State::LoadPreviousTree) || ++batches != 3)
            return;
        writeDocument(first->library, 1, 4);
        writeDocument(first->library, 15, 4);
        writeDocument(first->library, 17, 1);
        QDir(first->library.filePath(removed)).removeRecursively();
        QFile::remove(first->library.filePath(removed + ".metadata"));
        QFile::remove(first->library.filePath(removed + ".content"));
    });
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_GE(batches, 4);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    const auto here = libraryFilesOf(first->library.path());
    const auto there = libraryFilesOf(other.library.path());
    ASSERT_EQ(libraryNames(there), libraryNames(here));
    EXPECT_TRUE(there == here);
    EXPECT_TRUE(QFile::exists(other.library.filePath(notebookId(1) + "/page-3.qz")));
    EXPECT_TRUE(QFile::exists(other.library.filePath(notebookId(15) + "/page-3.qz")));
    EXPECT_TRUE(QFile::exists(other.library.filePath(notebookId(17) + ".metadata")));
    EXPECT_FALSE(QFile::exists(other.library.filePath(removed + ".metadata")));
}

// Documents made on the device, a few batches' worth.
void makeDocumentsHere(const WaitingCloud &, Device &device)
{
    for (int n = 301; n <= 316; ++n)
        writeDocument(device.library, n, 1 + n % 2);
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
        // A document made on the device midway goes up with a root of its own: the next batch
        // finds another side of the cloud than the one the settled documents settled under.
        WaitingRow {"aDocumentMadeHereMidway",
                    {},
                    [](const WaitingCloud &, Device &device, int batch) {
                        if (batch == 7)
                            writeDocument(device.library, 200, 2);
                    },
                    1,
                    nullptr,
                    true},
        // Documents made on the device before its first sync go up a few a batch beside the
        // download, each batch with a root of its own.
        WaitingRow {"documentsMadeHereGoUpInBatches", makeDocumentsHere, {}, 1, nullptr, true},
        // Between two batches that send documents made on the device, one an earlier batch
        // sent and one still to go are changed behind the sync's back, another is made and one
        // still to go is removed: each change goes up, in a later batch of the same sync.
        WaitingRow {
            "documentsChangedHereBetweenBatches", makeDocumentsHere,
            [](const WaitingCloud &, Device &device, int batch) {
                if (batch != 3)
                    return;
                writeDocument(device.library, 301, 4);
                writeDocument(device.library, 315, 4);
                writeDocument(device.library, 317, 1);
                ASSERT_TRUE(QDir(device.library.filePath(notebookId(316))).removeRecursively());
                ASSERT_TRUE(QFile::remove(device.library.filePath(notebookId(316) + ".metadata")));
                ASSERT_TRUE(QFile::remove(device.library.filePath(notebookId(316) + ".content")));
            },
            1, nullptr, true},
        // Once the download is whole, documents made on the device go up a few a batch: each
        // batch finds in the cloud the tree the one before saved, the settled documents too.
        WaitingRow {
            "documentsMadeAfterTheDownloadGoUpInBatches", {}, {}, 1, makeDocumentsHere, true},
        // Once the download is whole, the other device changes documents the first batches
        // brought: the next sync starts from the tree the last one kept, settled documents
        // and all, and takes the changes.
        WaitingRow {"theCloudChangesSettledDocumentsBeforeTheNextSync",
                    {},
                    {},
                    1,
                    [](const WaitingCloud &cloud, Device &device) {
                        ASSERT_TRUE(
                            QFile::exists(device.library.filePath(notebookId(3) + ".metadata")));
                        cloud.changeOnFirst(3);
                        cloud.changeOnFirst(17);
                    },
                    true},
        // A sync asked for with documents named: every document is taken the locked way.
        WaitingRow {"aSyncThatNamesDocuments", {}, {}, 1, nullptr, false, {5, 21}},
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
