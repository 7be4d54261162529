// A device's engine keeps its tree across the batches of a sync and between syncs: whatever
// both devices change between syncs, the kept tree is the one its saved file reads back as,
// and the two libraries end alike. Each seed is a run of its own; a failure names it.

#include "sync-cloud-test.h"
#include "tree-compare.h"

#include "kept-tree.h"
#include "sync_core/common.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace cloudsynctest {

using namespace qzsync;

namespace {

// Random edits of one device's own documents: new ones, a page rewritten or added, a
// document removed. Each device has documents of its own, so that no edit conflicts.
class Editor
{
public:
    Editor(Device &device, int firstNumber, std::mt19937 &random)
        : m_device(device), m_next(firstNumber), m_random(random)
    { }

    void addDocuments(int count)
    {
        for (int n = 0; n < count; ++n) {
            writeDocument(m_device.library, m_next, 1 + below(2));
            m_documents.push_back(m_next++);
        }
    }

    void editSome()
    {
        // Only documents that a sync took are removed: the marker of one that never was
        // stays behind.
        std::size_t synced = m_documents.size();
        const int edits = below(4);
        for (int e = 0; e < edits; ++e) {
            const int kind = m_documents.empty() ? 0 : below(synced > 0 ? 4 : 3);
            if (kind == 0) {
                writeDocument(m_device.library, m_next, 1 + below(2));
                m_documents.push_back(m_next++);
                continue;
            }
            const std::size_t which
                = static_cast<std::size_t>(below(int(kind == 3 ? synced : m_documents.size())));
            const QString id = notebookId(m_documents[which]);
            if (kind == 3) {
                remove(id);
                m_documents.erase(m_documents.begin() + static_cast<std::ptrdiff_t>(which));
                --synced;
                continue;
            }
            QByteArray page(500 + below(4000), Qt::Uninitialized);
            for (char &byte : page)
                byte = static_cast<char>(below(256));
            m_device.library.writeFile(id + QStringLiteral("/page-%1.qz").arg(below(3)), page);
        }
    }

private:
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    void remove(const QString &id)
    {
        m_device.library.writeFile(id + ".tombstone", "");
        for (const QString &name : {id + ".metadata", id + ".content"})
            QFile::remove(m_device.library.filePath(name));
        QDir(m_device.library.filePath(id)).removeRecursively();
    }

    Device &m_device;
    int m_next;
    std::mt19937 &m_random;
    std::vector<int> m_documents;
};

class KeptTreeRunTest : public SyncCloudTest, public ::testing::WithParamInterface<unsigned>
{ };

TEST_P(KeptTreeRunTest, theKeptTreeIsTheSavedOneAndBothLibrariesEndAlike)
{
    const unsigned seed = GetParam();
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    Device &other = addSecondDevice();
    // A few documents a batch, so that a sync runs through several.
    Settings settings = first->engine->settings();
    settings.maxLockCountValue = 1 + std::uniform_int_distribution<int>(0, 2)(random);
    first->engine->setSettings(settings);
    Editor mine(*first, 1, random);
    Editor theirs(other, 1001, random);
    const QString treePath = treeFilePath(first->root + u'/');
    // After every batch, the last of a sync or not: what it kept is what the file (with its
    // journal) reads back as. A batch that only appended to the journal left the tree file
    // as it was.
    QByteArray lastTree;
    int appendedOnly = 0;
    std::string batchDifference;
    QObject::connect(first->engine.get(), &Synchronizer::stateTransition, first->engine.get(),
                     [&](State from, State to) {
                         if (!isFirst(to) || from != last(from.mode()))
                             return;
                         const StateTree *kept = first->engine->keptTree();
                         if (kept == nullptr)
                             return;
                         auto stored = load(treePath, QString::fromStdString(user.userId()));
                         const std::string difference = stored
                             ? synctest::treeDifference(*kept, stored.unwrap_as())
                             : stored.unwrap_error_as();
                         if (batchDifference.empty())
                             batchDifference = difference;
                         const QByteArray tree = fileBytes(treePath);
                         if (tree == lastTree && QFile::exists(treeJournalPath(treePath)))
                             ++appendedOnly;
                         lastTree = tree;
                     });
    // More documents than a batch takes: the first sync runs through several batches.
    mine.addDocuments(8);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(batchDifference, "");
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round));
        mine.editSome();
        theirs.editSome();
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        const QByteArray before = fileBytes(treePath);
        ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

        const StateTree *kept = first->engine->keptTree();
        // A sync that found nothing to save keeps nothing: the next one reads the file.
        if (fileBytes(treePath) != before) {
            ASSERT_NE(kept, nullptr);
        }
        if (kept) {
            auto stored = load(treePath, QString::fromStdString(user.userId()));
            ASSERT_TRUE(stored) << stored.unwrap_error_as();
            ASSERT_EQ(synctest::treeDifference(*kept, stored.unwrap_as()), "");
        }
        ASSERT_EQ(batchDifference, "");
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        ASSERT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
    }
    EXPECT_GT(appendedOnly, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeptTreeRunTest, ::testing::Range(1u, 9u));

} // namespace

} // namespace cloudsynctest
