// Syncs killed at random moments: a child process changes a library and syncs it, with a
// second device's library, against the local cloud, until the parent kills it with SIGKILL.
// After every kill both libraries sync again, their trees load, and every page the writer had
// finished is there whole.

#include "cloud-device.h"
#include "job/cloud-job-fixture.h"
#include "sync_core/common.h"
#include "sync_core/hash.h"
#include "sync_core/state-tree.h"

#include "filesystem/file-system.h"
#include "localcloud/testing/client-settings.h"
#include "testsupport/child-process.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace cloudsynctest {
namespace {

constexpr int kDocuments = 4;
constexpr int kPages = 3;

QString documentId(int n)
{
    return QStringLiteral("7b1e2c3d-4a5b-4c6d-9e7f-%1").arg(n, 12, 10, QChar(u'0'));
}

QByteArray sha(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool writeAndSync(const QString &path, const QByteArray &bytes, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size()
        && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The writer of the library, as the program writes a page: the whole file goes to a temporary
// file beside the library and is moved into place. The journal gets the page's path and hash
// before the move and a second line once the move is done: only a moved write is finished.
class Writer
{
public:
    Writer(QString library, QString scratch)
        : m_library(std::move(library)), m_scratch(std::move(scratch))
    { }

    bool step(int n)
    {
        const int document = n % kDocuments + 1;
        const QString id = documentId(document);
        if (!QFileInfo::exists(m_library + "/" + id + ".metadata")) {
            if (!put(id + ".content", R"({"fileType":"notebook"})")
                || !put(id + ".metadata",
                        QStringLiteral(R"({"type":"DocumentType","visibleName":"note %1"})")
                            .arg(document)
                            .toUtf8()))
                return false;
        }
        QByteArray page(2000 + (n * 373) % 6000, Qt::Uninitialized);
        for (int i = 0; i < page.size(); ++i)
            page[i] = static_cast<char>((i * 31 + n * 7) >> 2);
        return QDir(m_library).mkpath(id)
            && put(id + QStringLiteral("/page-%1.qz").arg(n / kDocuments % kPages), page);
    }

    QString journal() const { return m_scratch + "/journal"; }

    static constexpr const char *kMoved = "moved";

private:
    bool put(const QString &relative, const QByteArray &bytes)
    {
        const QString temporary = m_scratch + "/writer.tmp";
        const QByteArray line = relative.toUtf8() + ' ' + sha(bytes);
        return writeAndSync(temporary, bytes, O_CREAT | O_TRUNC)
            && writeAndSync(journal(), line + '\n', O_CREAT | O_APPEND)
            && ::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(m_library + "/" + relative).constData())
            == 0
            && writeAndSync(journal(), line + ' ' + kMoved + '\n', O_APPEND);
    }

    QString m_library;
    QString m_scratch;
};

struct Write
{
    QByteArray hash;
    bool moved = false;
};

// Each journalled path, with the writes to it in order; a line the kill cut short is left out.
std::map<QString, std::vector<Write>> readJournal(const QString &path)
{
    std::map<QString, std::vector<Write>> written;
    for (const QByteArray &line : qztest::readFile(path).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || fields[0].isEmpty() || fields[1].size() != 64)
            continue;
        std::vector<Write> &writes = written[QString::fromUtf8(fields[0])];
        if (fields.size() == 2)
            writes.push_back({fields[1]});
        else if (fields[2] == Writer::kMoved && !writes.empty() && writes.back().hash == fields[1])
            writes.back().moved = true;
    }
    return written;
}

struct ChildSettings
{
    static constexpr const char *kLibrary = "QZ_SYNC_KILL_LIBRARY";
    static constexpr const char *kOther = "QZ_SYNC_KILL_OTHER";
    static constexpr const char *kScratch = "QZ_SYNC_KILL_SCRATCH";
    static constexpr const char *kAddress = "QZ_SYNC_KILL_ADDRESS";
    static constexpr const char *kAuthority = "QZ_SYNC_KILL_AUTHORITY";
    static constexpr const char *kToken = "QZ_SYNC_KILL_TOKEN";
    static constexpr const char *kOtherToken = "QZ_SYNC_KILL_OTHER_TOKEN";
    static constexpr const char *kMode = "QZ_SYNC_KILL_MODE";
    static constexpr const char *kRound = "QZ_SYNC_KILL_ROUND";
};

class SyncKillTest : public synctest::CloudJobFixture,
                     public ::testing::WithParamInterface<SyncMode>
{
protected:
    void SetUp() override
    {
        synctest::CloudJobFixture::SetUp();
        if (HasFatalFailure())
            return;
        registerSyncTypes();
        other = pairAnotherDevice(cloud, *https);
    }

    // Both libraries sync to the end in this process; their trees load.
    void syncBoth(int round)
    {
        for (const auto &[paired, library] :
             {std::pair(device, library), std::pair(other, otherLibrary)}) {
            Device synced(paired, user, GetParam(), library);
            ASSERT_EQ(synced.sync(), Status::Success)
                << "round " << round << ": " << describe(synced);
            const auto tree = load(treeFilePath(library + "/"), QStringLiteral("auth0|owner"));
            ASSERT_TRUE(tree) << "round " << round << ": " << tree.unwrap_error_as();
        }
    }

    UserIdStub user;
    localcloud::testing::PairedDevice other;
    qztest::TempDir scratch;
    const QString library = scratch.makeDir("library");
    const QString otherLibrary = scratch.makeDir("other");
};

TEST_P(SyncKillTest, aSyncKilledAtRandomMomentsLosesNoPageAndTheNextSyncCompletes)
{
    constexpr int kKills = 30;
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 600);

    Writer writer(library, scratch.path());
    for (int n = 0; n < kDocuments; ++n)
        ASSERT_TRUE(writer.step(n));
    syncBoth(-1);
    for (int round = 0; round < kKills; ++round) {
        auto child = qztest::startChildTest(
            "SyncKillChild.DISABLED_WriteAndSyncForever", scratch.makeDir("child"),
            {{ChildSettings::kLibrary, library},
             {ChildSettings::kOther, otherLibrary},
             {ChildSettings::kScratch, scratch.path()},
             {ChildSettings::kAddress, QStringLiteral("127.0.0.1:%1").arg(cloud.port())},
             {ChildSettings::kAuthority, cloud.certificateAuthorityPath()},
             {ChildSettings::kToken, QString::fromLatin1(device.userToken)},
             {ChildSettings::kOtherToken, QString::fromLatin1(other.userToken)},
             {ChildSettings::kMode, QString::number(int(GetParam()))},
             {ChildSettings::kRound, QString::number(round)}});
        ASSERT_TRUE(qztest::waitForLine(*child, "syncing")) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        child->kill();
        ASSERT_TRUE(child->waitForFinished(-1));

        syncBoth(round);
        const auto files = libraryFiles(library);
        for (const auto &[path, writes] : readJournal(writer.journal())) {
            // A kill between the journal and the move leaves a write unfinished, and the
            // page's next write may come rounds later and be cut short in the same place: the
            // page holds its last finished write, or a later one whose move came before the
            // kill could note it, never an earlier one.
            const auto finished = std::find_if(writes.rbegin(), writes.rend(),
                                               [](const Write &write) { return write.moved; });
            const auto found = files.find(path);
            if (found == files.end()) {
                EXPECT_TRUE(finished == writes.rend())
                    << "round " << round << ": " << path.toStdString() << " is gone, though its "
                    << "write " << finished->hash.toStdString() << " was finished";
                continue;
            }
            const QByteArray hash = sha(found->second);
            const auto since = finished == writes.rend() ? writes.begin() : finished.base() - 1;
            EXPECT_TRUE(std::any_of(since, writes.end(),
                                    [&hash](const Write &write) { return write.hash == hash; }))
                << "round " << round << ": " << path.toStdString() << " holds "
                << hash.toStdString() << ", not its last finished write "
                << (finished == writes.rend() ? std::string("(none)")
                                              : finished->hash.toStdString())
                << " nor one after it (" << writes.end() - since << " of " << writes.size()
                << " writes)";
        }
        EXPECT_EQ(libraryFiles(otherLibrary), files) << "round " << round;
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, SyncKillTest,
                         ::testing::Values(SyncMode::Sync1_5, SyncMode::GenTree),
                         [](const ::testing::TestParamInfo<SyncMode> &info) {
                             return info.param == SyncMode::Sync1_5 ? std::string("sync1_5")
                                                                    : std::string("gentree");
                         });

// Writes a page and syncs both libraries, over and over, until it is killed.
TEST(SyncKillChild, DISABLED_WriteAndSyncForever)
{
    FileSystem fileSystem;
    QSettings settings;
    localcloud::testing::pointSettingsAt(settings, qEnvironmentVariable(ChildSettings::kAddress),
                                         qEnvironmentVariable(ChildSettings::kAuthority));
    registerSyncTypes();
    const auto mode = SyncMode(qEnvironmentVariableIntValue(ChildSettings::kMode));
    UserIdStub user;
    localcloud::testing::PairedDevice paired;
    paired.userToken = qgetenv(ChildSettings::kToken);
    Device device(paired, user, mode, qEnvironmentVariable(ChildSettings::kLibrary));
    paired.userToken = qgetenv(ChildSettings::kOtherToken);
    Device other(paired, user, mode, qEnvironmentVariable(ChildSettings::kOther));
    // One document a batch, and two documents changed a sync: kills also come between the
    // batches of a sync and in the middle of their saves.
    for (Device *each : {&device, &other}) {
        Settings oneByOne = each->engine->settings();
        oneByOne.maxLockCountValue = 1;
        each->engine->setSettings(oneByOne);
    }
    Writer writer(device.root, qEnvironmentVariable(ChildSettings::kScratch));
    for (int n = 1000 * (qEnvironmentVariableIntValue(ChildSettings::kRound) + 1);; n += 2) {
        ASSERT_TRUE(writer.step(n));
        ASSERT_TRUE(writer.step(n + 1));
        device.start();
        if (n % 1000 == 0)
            qztest::tellParent("syncing");
        while (!device.done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        other.sync();
    }
}

} // namespace
} // namespace cloudsynctest
