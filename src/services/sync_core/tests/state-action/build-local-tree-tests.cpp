#include "fake-sync-context.h"
#include "state-action/build-local-tree-action.h"
#include "sync-test-support.h"

#include "failing-file-system.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qzsync;
using synctest::digest;

entry::Id localDoc(int n)
{
    return entry::Id(fmt::format("00000000-0000-4000-8000-{:012}", n + 500));
}

class BuildLocalTreeTest : public ::testing::Test
{
protected:
    BuildLocalTreeTest()
        : m_locker({m_dir.path() + "/", 64, &m_context.m_tree, false, &m_context.m_request}),
          m_report(nullptr, SyncReport::engineConfig())
    {
        qRegisterMetaType<qzsync::Status>();
        m_context.m_tree.metadata.version = 8;
    }

    void addDocument(int n)
    {
        const QString id = localDoc(n).toString();
        m_dir.writeFile(id + ".metadata", R"({"type":"DocumentType","visibleName":"x"})");
        m_dir.writeFile(id + ".content", "{}");
    }

    // Runs the step to its end; true when it succeeded.
    template<typename Action = BuildLocalTreeAction>
    std::optional<bool> run()
    {
        Action step({&m_context, m_dir.path() + "/", nullptr, m_locker, m_report});
        QSignalSpy succeeded(&step, &StateAction::actionSucceeded);
        QSignalSpy failed(&step, &StateAction::syncFailed);
        step.execute();
        for (int i = 0; i < 1000 && succeeded.isEmpty() && failed.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        if (!failed.isEmpty()) {
            lastFailure = failed[0][1].value<std::string>();
            return false;
        }
        return succeeded.isEmpty() ? std::nullopt : std::optional<bool>(true);
    }

    fstest::FailingFileSystem m_fs;
    qztest::TempDir m_dir;
    synctest::FakeSyncContext m_context;
    EntryLocker m_locker;
    SyncReport m_report;
    std::string lastFailure;
};

// A document that appeared after the tree was loaded gets its node before it is locked.
TEST_F(BuildLocalTreeTest, LibraryThatGainedADocument)
{
    addDocument(0);
    m_context.m_tree.root.getOrCreateEntry(localDoc(1));
    addDocument(1);
    ASSERT_EQ(run(), true);
    const RootNode &root = m_context.m_tree.root;
    ASSERT_NE(root.findEntry(localDoc(0)), nullptr);
    EXPECT_FALSE(root.findEntry(localDoc(0))->hash(Location::Local).isEmpty());
    // Not on the server yet: both stay locked for their upload.
    EXPECT_TRUE(m_locker.isLocked(localDoc(0)));
    EXPECT_TRUE(m_locker.isLocked(localDoc(1)));
    EXPECT_FALSE(root.hash(Location::Local).isEmpty());
}

TEST_F(BuildLocalTreeTest, GentreeStepIsItsOwnState)
{
    gentree::BuildLocalTreeAction step(
        {&m_context, m_dir.path() + "/", nullptr, m_locker, m_report});
    EXPECT_EQ(step.state(), State(gentree::State::BuildLocalTree));
    EXPECT_EQ(step.builderConfig().syncMode, SyncMode::GenTree);
    EXPECT_EQ(BuildLocalTreeAction({&m_context, m_dir.path() + "/", nullptr, m_locker, m_report})
                  .builderConfig()
                  .syncMode,
              SyncMode::Sync1_5);
}

TEST_F(BuildLocalTreeTest, LibraryThatCannotBeListed)
{
    m_fs.fail(fstest::FailingFileSystem::Operation::CreateLockFile);
    EXPECT_EQ(run(), false);
    EXPECT_EQ(lastFailure, "Unable to read library");
    ASSERT_EQ(m_report.messages().size(), 1u);
    EXPECT_EQ(m_report.messages()[0].type,
              SyncReport::Type(SyncReport::ErrorType::LocalTreeBuilderFindEntries));
    EXPECT_EQ(m_report.messages()[0].detail, "Error::FailedToLockLibrary");
}

TEST_F(BuildLocalTreeTest, SchemaMigrationAtCloudRequest)
{
    struct Row
    {
        const char *name;
        std::optional<SchemaVersion> requested;
        QByteArray serverEntryId;
        std::optional<SchemaVersion> rootServerVersion;
        SchemaVersion expected;
        std::optional<SyncReport::InfoType> reported;
    };
    const QByteArray uuid = localDoc(7).data();
    const std::vector<Row> rows = {
        {"nothing asked", std::nullopt, uuid, SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfHashesV3, std::nullopt},
        {"same version", SchemaVersion::hashOfHashesV3, uuid, SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfHashesV3, std::nullopt},
        {"upgrade reported", SchemaVersion::hashOfSchemaV4, uuid, SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfSchemaV4, SyncReport::InfoType::SchemaVersionUpgraded},
        {"server already v4", SchemaVersion::hashOfSchemaV4, uuid, SchemaVersion::hashOfSchemaV4,
         SchemaVersion::hashOfSchemaV4, std::nullopt},
        {"non-uuid on the server", SchemaVersion::hashOfSchemaV4, "trash",
         SchemaVersion::hashOfHashesV3, SchemaVersion::hashOfHashesV3,
         SyncReport::InfoType::SchemaVersionUpgradeFailed},
    };
    for (const Row &row : rows) {
        m_context.m_tree = StateTree();
        m_context.m_tree.metadata.version = 8;
        m_context.m_settings = Settings();
        m_context.m_settings.cloudRequestedVersion = row.requested;
        RootNode &root = m_context.m_tree.root;
        root.hash(Location::Server) = NodeHash(digest('r'), 0, 0, row.rootServerVersion);
        root.getOrCreateEntry(entry::Id(QByteArrayView(row.serverEntryId))).hash(Location::Server)
            = NodeHash(digest('e'), 0, 0);
        SyncReport report(nullptr, SyncReport::engineConfig());
        BuildLocalTreeAction step({&m_context, m_dir.path() + "/", nullptr, m_locker, report});
        QSignalSpy done(&step, &StateAction::actionSucceeded);
        step.execute();
        for (int i = 0; i < 200 && done.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(m_context.m_settings.schemaVersion, row.expected) << row.name;
        std::vector<SyncReport::Type> types;
        for (const auto &msg : report.messages())
            types.push_back(msg.type);
        const std::vector<SyncReport::Type> expected = row.reported
            ? std::vector<SyncReport::Type> {*row.reported}
            : std::vector<SyncReport::Type> {};
        EXPECT_EQ(types, expected) << row.name;
    }
}

TEST_F(BuildLocalTreeTest, ArchiveRequestsOfAHashedDocument)
{
    // Both asked: unarchiving wins and the archive request stays for later.
    addDocument(0);
    m_context.m_request.toArchive.insert(localDoc(0));
    m_context.m_request.toUnarchive.insert(localDoc(0));
    ASSERT_EQ(run(), true);
    EXPECT_TRUE(m_context.m_request.toArchive.contains(localDoc(0)));

    // A token on disk that the tree does not know: the state is repaired, both requests go.
    m_locker.unlockAll();
    m_context.m_tree = StateTree();
    m_context.m_tree.metadata.version = 8;
    addDocument(1);
    m_dir.writeFile(localDoc(1).toString() + ".cloudarchive", "");
    m_context.m_request.toArchive = {localDoc(1)};
    m_context.m_request.toUnarchive = {localDoc(1)};
    qztest::CategoryLogCapture log("qz.synchronizer");
    ASSERT_EQ(run(), true);
    EXPECT_FALSE(m_context.m_request.toArchive.contains(localDoc(1))
                 && m_context.m_request.toUnarchive.contains(localDoc(1)));
    EXPECT_FALSE(log.messages(QtWarningMsg)
                     .filter("mismatch with node marking and token on disk")
                     .isEmpty());
}

} // namespace
