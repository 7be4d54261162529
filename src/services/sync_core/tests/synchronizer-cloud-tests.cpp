// Whole batches of the engine, of both protocols, against the local cloud: two libraries of
// one account, each with its own device and request client.

#include "sync-cloud-test.h"
#include "sync_core/checksum-helpers.h"
#include "sync_core/synchronizer.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "filesystem/file-locker.h"
#include "http/client.h"
#include "http/manager.h"
#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/faults.h"

#include "fakes/fake-auth-provider.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"
#include "testsupport/throttling-proxy.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cloudsynctest {

using namespace qzsync;

namespace {

// Runs the statement on the cloud's own database, beside the running service.
QSqlQuery cloudQuery(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    EXPECT_TRUE(query.exec(statement))
        << statement.toStdString() << ": " << query.lastError().text().toStdString();
    return query;
}

template<typename Use>
void withCloudDatabase(const localcloud::testing::Server &cloud, Use use)
{
    const QString name = QStringLiteral("cloud-database");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(QDir(cloud.dataFolder()).filePath("sync.sqlite"));
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
        use(database);
    }
    QSqlDatabase::removeDatabase(name);
}

// The files' names alone, for a message that shows which are missing.
// The engine's requests go to the cloud through the link.
void pointRequestsThrough(const qztest::ThrottlingProxy &link,
                          const localcloud::testing::Server &cloud)
{
    EXPECT_NE(link.port(), 0) << "the link does not listen";
    QSettings settings;
    localcloud::testing::pointSettingsAt(settings, QStringLiteral("127.0.0.1:%1").arg(link.port()),
                                         cloud.certificateAuthorityPath());
}

// A document to rename and one to grow, both in the cloud.
// A large page's bytes, different for each step.
QByteArray largePage(qsizetype size, int step)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * step) >> 3);
    return bytes;
}

// Between two syncs of a device whose requests go through a slow link as well: a few a second
// are enough.
void pauseBetweenSyncs()
{
    QDeadlineTimer pause(300);
    while (!pause.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

std::string fileNames(const std::map<QString, QByteArray> &files)
{
    QStringList names;
    for (const auto &[name, bytes] : files)
        names.append(name);
    return names.join(u'\n').toStdString();
}

} // namespace

TEST_F(SyncCloudTest, aNewAccountUploadsItsLibraryAndASecondDeviceDownloadsItByteForByte)
{
    for (int n = 1; n <= 3; ++n)
        writeDocument(first->library, n, n + 1);
    const auto written = libraryFiles(first->library.path());

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_EQ(first->count(sync1_5::State::UpdateServerRootHash), 1);
    EXPECT_EQ(first->count(sync1_5::State::Finished), 1);

    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), written);
    // Nothing new came from the second library: the root stays as the first one left it.
    EXPECT_EQ(other.count(sync1_5::State::UpdateServerRootHash), 0);

    // A sync in which nothing changed ends at the resolution and publishes nothing.
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_EQ(first->count(sync1_5::State::TransfersAndRemoval), 0);
    EXPECT_EQ(first->count(sync1_5::State::UpdateServerRootHash), 0);
    EXPECT_EQ(libraryFiles(first->library.path()), written);
}

// What a batch noticed reaches the cloud as its report: a first sync has no previous tree to
// load, and says so.
TEST_F(SyncCloudTest, aBatchsReportReachesTheCloud)
{
    writeDocument(first->library, 1, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    auto reports = [this] {
        QStringList bodies;
        withCloudDatabase(cloud, [&bodies](QSqlDatabase &database) {
            QSqlQuery query = cloudQuery(database, QStringLiteral("SELECT body FROM reports"));
            while (query.next())
                bodies.append(query.value(0).toString());
        });
        return bodies;
    };
    QDeadlineTimer deadline(kSyncTimeoutMs);
    while (reports().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QStringList bodies = reports();
    ASSERT_EQ(bodies.size(), 1);
    const QJsonObject report = QJsonDocument::fromJson(bodies.front().toUtf8()).object();
    EXPECT_EQ(report.value("result").toString(), QStringLiteral("Success"));
    EXPECT_FALSE(report.value("messages").toArray().isEmpty());
}

// The cloud's rate limit on an upload slows the engine to one job at a time for a while; the
// library still reaches the cloud whole.
TEST_F(SyncCloudTest, aRateLimitedUploadSlowsTheEngineToOneJobAndTheLibraryStillGoesUp)
{
    for (int n = 1; n <= 3; ++n)
        writeDocument(first->library, n, 3);
    const auto written = libraryFiles(first->library.path());
    ASSERT_EQ(localcloud::testing::setFault(
                  *https, device.userToken,
                  {{"kind", "ratelimit"}, {"path", "/sync/v3/files/"}, {"seconds", 1}})
                  .status,
              200);
    qztest::CategoryLogCapture log("qz.synchronizer");

    Status status = first->sync();
    // The refused upload may fail its batch; the next one finds the cloud open again.
    if (status != Status::Success)
        status = first->sync();
    ASSERT_EQ(status, Status::Success) << describe(*first);
    EXPECT_TRUE(log.messages(QtInfoMsg).contains(QStringLiteral("Entering rate limited state")))
        << log.messages(QtInfoMsg).join(u'\n').toStdString();

    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), written);
}

// A cloud without room is told apart from its other failures: a 507 fails the run as a full
// cloud, and while the request layer waits to send again after a 507 that asked for it the
// run shows the cloud full, which it no longer does once the cloud stores; a 500 whose storage
// could not be written is the cloud's fault, not a want of room.
TEST_F(SyncCloudTest, aCloudWithoutRoomIsShownAsSuch)
{
    struct Row
    {
        std::string name;
        QJsonObject fault;
        Status status;
        // Shown full at some time of the run; at its end it never is.
        bool shownFull;
    };
    const std::vector<Row> rows {
        {"a 507",
         {{"kind", "status"}, {"path", "/sync/v3/files/"}, {"status", 507}, {"count", 100}},
         Status::CloudFull,
         false},
        {"a 507 that asks to be sent again, once",
         {{"kind", "status"},
          {"path", "/sync/v3/files/"},
          {"status", 507},
          {"error", "storage/full"},
          {"seconds", 2}},
         Status::Success,
         true},
        {"a 500 that could not write, once",
         {{"kind", "status"},
          {"path", "/sync/v3/files/"},
          {"status", 500},
          {"error", "storage/write-failed"}},
         Status::Success,
         false},
        {"a 503, once",
         {{"kind", "status"}, {"path", "/sync/v3/files/"}, {"status", 503}},
         Status::Success,
         false},
    };
    int document = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeDocument(first->library, ++document, 2);
        ASSERT_EQ(localcloud::testing::setFault(*https, device.userToken, row.fault).status, 200);
        std::vector<ProgressStats> shown;
        const QMetaObject::Connection watching
            = QObject::connect(first->engine.get(), &Synchronizer::syncProgressChanged,
                               [&](const ProgressStats &stats) { shown.push_back(stats); });
        EXPECT_EQ(first->sync(), row.status) << describe(*first);
        QObject::disconnect(watching);
        const auto full = std::find_if(shown.begin(), shown.end(),
                                       [](const ProgressStats &stats) { return stats.cloudFull; });
        EXPECT_EQ(full != shown.end(), row.shownFull);
        if (full != shown.end()) {
            // The wait that the cloud asked for, two seconds.
            EXPECT_GT(full->retryInMs, 0);
            EXPECT_LE(full->retryInMs, 2000);
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_FALSE(shown.back().cloudFull);
        ASSERT_EQ(
            localcloud::testing::setFault(*https, device.userToken, {{"kind", "clear"}}).status,
            200);
        if (row.status != Status::Success) {
            ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
        }
    }
}

// While the cloud refuses some documents' uploads, in batches of a few, "n of m" counts the
// documents of the library from the first batch on, each once however often its batch is
// tried again, and counts none as done before it is up.
TEST_F(SyncCloudTest, aRunThatTheCloudRefusesAtTimesCountsEachDocumentOnce)
{
    constexpr int kDocuments = 6;
    for (int n = 1; n <= kDocuments; ++n)
        writeDocument(first->library, n, 2);
    Settings settings = first->engine->settings();
    settings.maxLockCountValue = 2;
    first->engine->setSettings(settings);
    ASSERT_EQ(localcloud::testing::setFault(
                  *https, device.userToken,
                  {{"kind", "status"}, {"path", "/sync/v3/files/"}, {"status", 501}, {"count", 3}})
                  .status,
              200);
    std::vector<ProgressStats> shown;
    const QMetaObject::Connection watching
        = QObject::connect(first->engine.get(), &Synchronizer::syncProgressChanged,
                           [&](const ProgressStats &stats) { shown.push_back(stats); });
    // The refused documents fail the run, after its batches were tried again.
    first->sync();
    QObject::disconnect(watching);
    qint32 done = 0;
    for (const ProgressStats &stats : shown) {
        if (stats.documentCount > 0) {
            ASSERT_EQ(stats.documentCount, kDocuments)
                << stats.documentsFinished << " of " << stats.documentCount;
        }
        ASSERT_GE(stats.documentsFinished, done);
        done = stats.documentsFinished;
    }
    EXPECT_EQ(done, kDocuments);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
}

// A document whose upload the way to the cloud keeps cutting holds back no other: a rename
// made beside it reaches the cloud in the same sync, which then ends with the failure, and
// the document goes up once the way lets it through.
TEST_F(SyncCloudTest, aRenameReachesTheCloudBesideAnUploadThatKeepsFailing)
{
    const auto [renamed, growing] = documentsToRenameAndGrowOnBoth();
    ASSERT_FALSE(HasFailure());
    Device &other = *second;

    const QByteArray large = largePage(600000, 37);
    first->library.writeFile(growing + QStringLiteral("/page-large.qz"), large);
    const QByteArray name = R"({"type":"DocumentType","visibleName":"renamed"})";
    first->library.writeFile(renamed + QStringLiteral(".metadata"), name);
    const QString blob = QStringLiteral("/sync/v3/files/")
        + QString::fromLatin1(QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex());
    ASSERT_EQ(localcloud::testing::setFault(*https, device.userToken,
                                            {{"kind", "drop"}, {"path", blob}, {"count", 1000}})
                  .status,
              200);
    // Tried again later, and not shown as a cloud out of reach: it answered the rename.
    EXPECT_EQ(first->sync(), Status::CommunicationError) << describe(*first);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(fileBytes(other.library.path() + u'/' + renamed + QStringLiteral(".metadata"))
                  .toStdString(),
              name.toStdString());
    EXPECT_FALSE(
        QFile::exists(other.library.path() + u'/' + growing + QStringLiteral("/page-large.qz")));

    ASSERT_EQ(localcloud::testing::setFault(*https, device.userToken, {{"kind", "clear"}}).status,
              200);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
}

// A rename made while a large upload of the same device still moves over a slow link
// reaches the other device before that upload ends; the upload goes on meanwhile, its bytes
// sent once, as are those of the document's file that was up already, and the document
// arrives whole afterwards.
TEST_F(SyncCloudTest, aRenameReachesTheOtherDeviceWhileALargeUploadStillMoves)
{
    qztest::ThrottlingProxy link(quint16(cloud.port()), {qint64(1) << 30, 1500000});
    pointRequestsThrough(link, cloud);
    const auto [renamed, growing] = documentsToRenameAndGrowOnBoth();
    ASSERT_FALSE(HasFailure());
    Device &other = *second;

    const QByteArray large = largePage(700000, 41);
    first->library.writeFile(growing + QStringLiteral("/page-large.qz"), large);
    const QByteArray medium(40000, 'm');
    first->library.writeFile(growing + QStringLiteral("/page-medium.qz"), medium);
    // Some 28 s for the large file, taken in by the link a little at a time as it passes it on.
    link.setShape({25000, 32768});
    const qint64 before = link.bytesToServer();
    first->start();
    const QString mediumBlob = QStringLiteral("/sync/v3/files/")
        + QString::fromLatin1(QCryptographicHash::hash(medium, QCryptographicHash::Sha256).toHex());
    const auto bearer = localcloud::testing::HttpsClient::bearer(device.userToken);
    QDeadlineTimer moving(60000);
    while (https->get(mediumBlob, bearer).status != 200 && !first->done() && !moving.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(first->done()) << describe(*first);
    // Sent again, it would not reach the cloud.
    ASSERT_EQ(
        localcloud::testing::setFault(*https, device.userToken,
                                      {{"kind", "drop"}, {"path", mediumBlob}, {"count", 1000}})
            .status,
        200);
    const QByteArray name = R"({"type":"DocumentType","visibleName":"renamed"})";
    first->library.writeFile(renamed + QStringLiteral(".metadata"), name);
    first->engine->execute(first->root, {});

    const QString renamedAtOther
        = other.library.path() + u'/' + renamed + QStringLiteral(".metadata");
    const QString largeAtOther
        = other.library.path() + u'/' + growing + QStringLiteral("/page-large.qz");
    QDeadlineTimer deadline(120000);
    while (fileBytes(renamedAtOther) != name && !first->done() && !deadline.hasExpired()) {
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        pauseBetweenSyncs();
    }
    EXPECT_EQ(fileBytes(renamedAtOther).toStdString(), name.toStdString());
    EXPECT_FALSE(QFile::exists(largeAtOther)) << "the rename came with the large file";
    EXPECT_LT(link.bytesToServer() - before, large.size()) << "the upload had ended";

    link.setShape({qint64(1) << 30, 1500000});
    ASSERT_TRUE(first->waitUntilDone());
    EXPECT_EQ(first->result(), Status::Success) << describe(*first);
    // The bytes that went before the rename were not sent again.
    EXPECT_LT(link.bytesToServer() - before, large.size() * 3 / 2);
    ASSERT_EQ(localcloud::testing::setFault(*https, device.userToken, {{"kind", "clear"}}).status,
              200);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
    localcloud::testing::pointRequestsAt(cloud);
}

// A rename made while a large download of another document still moves over a slow link
// reaches the cloud before that download ends; the download goes on meanwhile, the later
// batch takes its file instead of fetching the bytes again, and the document arrives whole.
TEST_F(SyncCloudTest, aRenameReachesTheCloudWhileALargeDownloadOfAnotherDocumentStillMoves)
{
    qztest::ThrottlingProxy link(quint16(cloud.port()), {qint64(1) << 30, 1500000});
    pointRequestsThrough(link, cloud);
    const auto [renamed, growing] = documentsToRenameAndGrowOnBoth();
    ASSERT_FALSE(HasFailure());
    Device &other = *second;

    const QByteArray large = largePage(900000, 43);
    first->library.writeFile(growing + QStringLiteral("/page-large.qz"), large);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    // Some 36 s for the large file.
    link.setShape({25000, 32768});
    const qint64 before = link.bytesToClient();
    other.start();
    QDeadlineTimer moving(60000);
    while (link.bytesToClient() - before < 250000 && !other.done() && !moving.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(other.done()) << describe(other);
    const QByteArray name = R"({"type":"DocumentType","visibleName":"renamed"})";
    other.library.writeFile(renamed + QStringLiteral(".metadata"), name);
    other.engine->execute(other.root, {});

    const QString renamedAtFirst
        = first->library.path() + u'/' + renamed + QStringLiteral(".metadata");
    const QString largeAtOther
        = other.library.path() + u'/' + growing + QStringLiteral("/page-large.qz");
    QDeadlineTimer deadline(120000);
    while (fileBytes(renamedAtFirst) != name && !other.done() && !deadline.hasExpired()) {
        ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
        pauseBetweenSyncs();
    }
    EXPECT_EQ(fileBytes(renamedAtFirst).toStdString(), name.toStdString());
    EXPECT_FALSE(QFile::exists(largeAtOther)) << "the rename came after the large file";

    link.setShape({qint64(1) << 30, 1500000});
    ASSERT_TRUE(other.waitUntilDone());
    EXPECT_EQ(other.result(), Status::Success) << describe(other);
    // The bytes that came before the rename were not fetched again.
    EXPECT_LT(link.bytesToClient() - before, large.size() * 4 / 3);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
    localcloud::testing::pointRequestsAt(cloud);
}

// A sync does not end while an upload that one of its batches left to go on still moves:
// the window would say that all is synced while bytes still go up. Here the page on its way
// is deleted meanwhile, so the later batch publishes its document at once without it.
TEST_F(SyncCloudTest, aSyncEndsOnlyOnceTheUploadsItLeftToGoOnHaveEnded)
{
    qztest::ThrottlingProxy link(quint16(cloud.port()), {qint64(1) << 30, 1500000});
    pointRequestsThrough(link, cloud);
    const auto [renamed, growing] = documentsToRenameAndGrow();
    ASSERT_FALSE(HasFailure());

    const QByteArray large = largePage(300000, 37);
    const QString largePath = growing + QStringLiteral("/page-large.qz");
    first->library.writeFile(largePath, large);
    // Some 12 s for the file.
    link.setShape({25000, 32768});
    const qint64 before = link.bytesToServer();
    first->start();
    QDeadlineTimer moving(60000);
    while (link.bytesToServer() - before < 50000 && !first->done() && !moving.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(first->done()) << describe(*first);
    ASSERT_TRUE(QFile::remove(first->library.path() + u'/' + largePath));
    first->library.writeFile(renamed + QStringLiteral(".metadata"),
                             R"({"type":"DocumentType","visibleName":"renamed"})");
    first->engine->execute(first->root, {});

    ASSERT_TRUE(first->waitUntilDone());
    EXPECT_EQ(first->result(), Status::Success) << describe(*first);
    const QString largeBlob = QStringLiteral("/sync/v3/files/")
        + QString::fromLatin1(QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(
        https->get(largeBlob, localcloud::testing::HttpsClient::bearer(device.userToken)).status,
        200)
        << "the sync ended with the upload still on its way";
    localcloud::testing::pointRequestsAt(cloud);
}

// A Retry-After longer than a request waits for itself fails the request at once, and the
// runs that follow keep to it: the next one sends the cloud nothing before the time it asked
// for, however soon it starts.
TEST_F(SyncCloudTest, theRunsAfterALongRetryAfterWaitWhatTheCloudAskedFor)
{
    writeDocument(first->library, 1, 2);
    ASSERT_EQ(localcloud::testing::setFault(
                  *https, device.userToken,
                  {{"kind", "status"}, {"path", "/sync/"}, {"status", 503}, {"seconds", 600}})
                  .status,
              200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(first->sync(), Status::Success) << describe(*first);
    // Not the four tries of a 503 that asks for nothing, which take some 45 seconds.
    EXPECT_LT(clock.elapsed(), 40000);

    // The cloud would answer it now; but it asked for ten minutes.
    first->start();
    EXPECT_FALSE(first->waitUntilDone(5000))
        << "a run ended (" << fmt::format("{}", first->result())
        << ") within seconds of the cloud asking for ten minutes";
    EXPECT_TRUE(first->stop());
}

// A large file over a slow link is shown as such while it goes, not as a run that fails, and
// the run ends well; over a fast link nothing of the kind is said. The link passes the whole
// upload on at its pace after taking it in at once, as a proxy that scans uploads does.
TEST_F(SyncCloudTest, aLargeFileOverASlowLinkIsShownAsSuchWhileItGoes)
{
    const struct
    {
        const char *name;
        qint64 bytesPerSecond;
        bool shownSlow;
    } rows[] = {
        {"a fast link", qint64(1) << 30, false},
        {"a slow link", 40000, true},
    };
    int document = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::ThrottlingProxy link(quint16(cloud.port()), {row.bytesPerSecond, 1500000});
        ASSERT_NE(link.port(), 0);
        pointRequestsThrough(link, cloud);
        const QString id = writeDocument(first->library, ++document, 1);
        QByteArray large(900000, Qt::Uninitialized);
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char((i * 31 + document) >> 2);
        first->library.writeFile(id + QStringLiteral("/page-large.qz"), large);
        std::vector<ProgressStats> shown;
        const QMetaObject::Connection watching
            = QObject::connect(first->engine.get(), &Synchronizer::syncProgressChanged,
                               [&](const ProgressStats &stats) { shown.push_back(stats); });
        const qint64 before = link.bytesToServer();
        EXPECT_EQ(first->sync(), Status::Success) << describe(*first);
        QObject::disconnect(watching);
        localcloud::testing::pointRequestsAt(cloud);
        EXPECT_GT(link.bytesToServer() - before, large.size()) << "not through the link";
        EXPECT_EQ(std::any_of(shown.begin(), shown.end(),
                              [](const ProgressStats &stats) { return stats.slowTransfer; }),
                  row.shownSlow);
        ASSERT_FALSE(shown.empty());
        EXPECT_FALSE(shown.back().slowTransfer);
    }
}

// A receiving device is told of a download that takes long as the sending one is of an upload,
// also while the download has not received its first byte: the answer held back on the way
// is a link that is slow, not a run that hangs. A download that comes at once says nothing.
TEST_F(SyncCloudTest, aDownloadThatWaitsLongForItsBytesIsShownAsASlowLink)
{
    const struct
    {
        const char *name;
        // How long the cloud holds the answer to the file's download back; 0: not at all.
        int heldMs;
        bool shownSlow;
    } rows[] = {
        {"an answer at once", 0, false},
        {"an answer held before its first byte", 17000, true},
    };
    Device &other = addSecondDevice();
    int document = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString id = writeDocument(first->library, ++document, 1);
        QByteArray large(300000, Qt::Uninitialized);
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char((i * 37 + document) >> 3);
        first->library.writeFile(id + QStringLiteral("/page-large.qz"), large);
        ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
        if (row.heldMs > 0) {
            const QString path
                = QStringLiteral("/sync/v3/files/")
                + QString::fromLatin1(
                      QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex());
            ASSERT_EQ(localcloud::testing::setFault(
                          *https, device.userToken,
                          {{"kind", "delay"}, {"path", path}, {"milliseconds", row.heldMs}})
                          .status,
                      200);
        }
        std::vector<ProgressStats> shown;
        const QMetaObject::Connection watching
            = QObject::connect(other.engine.get(), &Synchronizer::syncProgressChanged,
                               [&](const ProgressStats &stats) { shown.push_back(stats); });
        EXPECT_EQ(other.sync(), Status::Success) << describe(other);
        QObject::disconnect(watching);
        EXPECT_EQ(qztest::readFile(other.library.filePath(id + QStringLiteral("/page-large.qz"))),
                  large);
        EXPECT_EQ(std::any_of(shown.begin(), shown.end(),
                              [](const ProgressStats &stats) { return stats.slowTransfer; }),
                  row.shownSlow);
        ASSERT_FALSE(shown.empty());
        EXPECT_FALSE(shown.back().slowTransfer);
    }
}

// A run is shown throttled while the cloud holds it back, not once the cloud answers again
// without a limit, however slowly, seconds after a limit that the engine still minds, and
// not while it waits out a cloud that is unavailable.
TEST_F(SyncCloudTest, aRunIsShownThrottledOnlyWhileTheCloudRateLimitsIt)
{
    struct Row
    {
        std::string name;
        QJsonObject fault;
        // Shown throttled at some time of the run; at its end it never is.
        bool throttled;
        // How long after the row before it the run starts: the cloud's pause has run out.
        int afterMs = 0;
    };
    const std::vector<Row> rows {
        // The back-off after a 503 pauses the host as a limit does, but the cloud fails
        // then, it does not throttle.
        {"an unavailable cloud",
         {{"kind", "status"}, {"path", "/sync/v3/files/"}, {"status", 503}},
         false},
        {"a rate limit",
         {{"kind", "ratelimit"}, {"path", "/sync/v3/files/"}, {"seconds", 1}},
         true,
         3000},
        {"a slow cloud after a rate limit",
         {{"kind", "delay"}, {"path", "/sync/v3/files/"}, {"milliseconds", 1500}},
         false,
         3000},
        // Held back for longer than a slow transfer takes to be told: the run is throttled,
        // the link is not slow.
        {"a long rate limit",
         {{"kind", "ratelimit"}, {"path", "/sync/v3/files/"}, {"seconds", 17}},
         true,
         3000},
    };
    int document = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTest::qWait(row.afterMs);
        writeDocument(first->library, ++document, 2);
        ASSERT_EQ(localcloud::testing::setFault(*https, device.userToken, row.fault).status, 200);
        std::vector<ProgressStats> shown;
        const QMetaObject::Connection watching
            = QObject::connect(first->engine.get(), &Synchronizer::syncProgressChanged,
                               [&](const ProgressStats &stats) { shown.push_back(stats); });
        Status status = first->sync();
        // A refused upload may fail its batch; the next one finds the cloud open again.
        if (status != Status::Success)
            status = first->sync();
        QObject::disconnect(watching);
        ASSERT_EQ(status, Status::Success) << describe(*first);
        EXPECT_EQ(std::any_of(shown.begin(), shown.end(),
                              [](const ProgressStats &stats) { return stats.rateLimited; }),
                  row.throttled);
        EXPECT_FALSE(std::any_of(shown.begin(), shown.end(),
                                 [](const ProgressStats &stats) { return stats.slowTransfer; }));
        ASSERT_FALSE(shown.empty());
        EXPECT_FALSE(shown.back().rateLimited);
    }
}

namespace {

// Another writer moves the root's generation on, as another device publishing does: the
// next root the engine publishes over the generation it read is refused with 412.
void moveTheRootOn(localcloud::testing::HttpsClient &https, const QByteArray &userToken)
{
    const auto bearer = localcloud::testing::HttpsClient::bearer(userToken);
    const auto current = https.get("/sync/v4/root", bearer);
    ASSERT_EQ(current.status, 200);
    const QJsonObject root = QJsonDocument::fromJson(current.body).object();
    const QByteArray hash = root.value("hash").toString().toLatin1();
    auto headers = bearer;
    headers.append(
        std::pair<QByteArray, QByteArray>("x-goog-hash", "crc32c=" + generateXGoogHash(hash)));
    headers.append(std::pair<QByteArray, QByteArray>("content-type", "application/json"));
    const auto put = https.send(
        "PUT", "/sync/v3/root",
        QJsonDocument(QJsonObject {{"hash", QString::fromLatin1(hash)},
                                   {"generation", root.value("generation").toInteger()},
                                   {"broadcast", false}})
            .toJson(),
        headers);
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
}

// Once, when the device's engine is about to publish its root: the root moves on, and then
// `meanwhile` runs. The flag tells that it happened.
std::shared_ptr<bool> moveTheRootBeforeItIsPublished(Device &device,
                                                     localcloud::testing::HttpsClient &https,
                                                     const QByteArray &userToken,
                                                     std::function<void()> meanwhile = {})
{
    auto moved = std::make_shared<bool>(false);
    QObject::connect(device.engine.get(), &Synchronizer::stateTransition,
                     [moved, &https, userToken, meanwhile](State, State to) {
                         if (*moved || to != State(sync1_5::State::UpdateServerRootHash))
                             return;
                         *moved = true;
                         moveTheRootOn(https, userToken);
                         if (meanwhile)
                             meanwhile();
                     });
    return moved;
}

} // namespace

TEST_F(SyncCloudTest, aRootChangedSinceTheBatchReadItStartsANewBatch)
{
    writeDocument(first->library, 1, 2);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    // The root moves on after the batch read it and before it publishes: the next batch reads
    // the newer generation and publishes on top of it.
    const auto moved = moveTheRootBeforeItIsPublished(*first, *https, device.userToken);
    writeDocument(first->library, 2, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_TRUE(*moved);
    EXPECT_EQ(first->count(sync1_5::State::UpdateServerRootHash), 2);
    EXPECT_EQ(first->count(sync1_5::State::SavePreviousTree), 1);

    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
}

// The batch for one document meets a root that moved on while a request for another document
// came: the batch that follows carries both, not only the one that came meanwhile.
TEST_F(SyncCloudTest, aDocumentWhoseBatchMetAMovedRootStillReachesTheCloudBesideALaterRequest)
{
    const QString one = writeDocument(first->library, 1, 1);
    const QString two = writeDocument(first->library, 2, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    writeDocument(first->library, 1, 3);
    writeDocument(first->library, 2, 2);

    const auto moved = moveTheRootBeforeItIsPublished(*first, *https, device.userToken, [&] {
        ExecuteRequest later;
        later.toSync.insert(entry::Id(two));
        first->engine->execute(first->root, later);
    });
    ExecuteRequest request;
    request.toSync.insert(entry::Id(one));
    ASSERT_EQ(first->sync(request), Status::Success) << describe(*first);
    ASSERT_TRUE(*moved);

    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    const auto files = libraryFiles(other.library.path());
    EXPECT_TRUE(files == libraryFiles(first->library.path())) << fileNames(files);
    EXPECT_TRUE(files.contains(one + QStringLiteral("/page-2.qz")));
    EXPECT_TRUE(files.contains(two + QStringLiteral("/page-1.qz")));
}

// A sync asked for by a push, or for one document, looks only at what changed. A root it
// cannot read tells it nothing of what changed, and is never an empty library: when the cloud
// has lost the account's root the sync publishes every document again, and over a root whose
// generation it cannot read (0 beside a hash) it publishes nothing. Either way the cloud still
// holds the whole library for the next device.
TEST_F(SyncCloudTest, aRootThatCannotBeReadIsNeverPublishedAsAnEmptyLibrary)
{
    for (int n = 1; n <= 3; ++n)
        writeDocument(first->library, n, 2);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    const auto written = libraryFiles(first->library.path());

    ExecuteRequest push;
    push.toSync.insert(entry::Id());
    ExecuteRequest oneDocument;
    oneDocument.toSync.insert(entry::Id(QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-000000000002")));
    struct Row
    {
        const char *name;
        const char *damage;
        ExecuteRequest request;
        Status result;
    };
    const std::vector<Row> rows = {
        {"root lost, a push", "DELETE FROM roots", push, Status::Success},
        {"root lost, one document", "DELETE FROM roots", oneDocument, Status::Success},
        {"unreadable generation, a push", "UPDATE roots SET generation = 0", push,
         Status::CommunicationError},
        {"unreadable generation, one document", "UPDATE roots SET generation = 0", oneDocument,
         Status::CommunicationError},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qint64 generation = 0;
        withCloudDatabase(cloud, [&](QSqlDatabase &database) {
            QSqlQuery read = cloudQuery(database, QStringLiteral("SELECT generation FROM roots"));
            ASSERT_TRUE(read.next());
            generation = read.value(0).toLongLong();
            read.finish();
            cloudQuery(database, QString::fromLatin1(row.damage));
        });
        EXPECT_EQ(first->sync(row.request), row.result) << describe(*first);
        // A root left unreadable is mended, as the cloud's operator would; what it names is
        // what the batch left there.
        withCloudDatabase(cloud, [&](QSqlDatabase &database) {
            cloudQuery(database,
                       QStringLiteral("UPDATE roots SET generation = %1 "
                                      "WHERE generation = 0")
                           .arg(generation));
        });
        Device &other = addSecondDevice();
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        const auto arrived = libraryFiles(other.library.path());
        EXPECT_EQ(fileNames(arrived), fileNames(written));
        EXPECT_TRUE(arrived == written);
        EXPECT_TRUE(libraryFiles(first->library.path()) == written);
    }
}

TEST_F(SyncCloudTest, twoDevicesPublishingTheRootAtOnceBothEndInSync)
{
    writeDocument(first->library, 1, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);

    // Both batches read the same generation: its replies are held back until both have asked,
    // so both publish on it and the cloud takes only the first.
    ASSERT_EQ(
        localcloud::testing::setFault(
            *https, device.userToken,
            {{"kind", "delay"}, {"path", "/sync/v4/root"}, {"milliseconds", 1500}, {"count", 2}})
            .status,
        200);
    writeDocument(first->library, 2, 2);
    writeDocument(other.library, 3, 2);
    first->start();
    other.start();
    ASSERT_TRUE(first->waitUntilDone() && other.waitUntilDone())
        << "the syncs have not ended; " << describe(*first) << "/ " << describe(other);
    ASSERT_EQ(first->result(), Status::Success) << describe(*first);
    ASSERT_EQ(other.result(), Status::Success) << describe(other);
    // One publish won; the other device was refused and published again in a new batch.
    const int firstPublishes = first->count(sync1_5::State::UpdateServerRootHash);
    const int otherPublishes = other.count(sync1_5::State::UpdateServerRootHash);
    EXPECT_EQ(std::min(firstPublishes, otherPublishes), 1);
    EXPECT_EQ(std::max(firstPublishes, otherPublishes), 2);

    // The device that lost already holds both; the winner fetches the other's document.
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    const auto files = libraryFiles(first->library.path());
    EXPECT_EQ(libraryFiles(other.library.path()), files);
    for (int n : {1, 2, 3})
        EXPECT_EQ(
            files.count(
                QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-%1.metadata").arg(n, 12, 10, QChar(u'0'))),
            1u)
            << n;
}

TEST_F(SyncCloudTest, gentreeANewAccountUploadsItsLibraryAndASecondDeviceDownloadsItByteForByte)
{
    useGentree();
    for (int n = 1; n <= 3; ++n)
        writeDocument(first->library, n, n + 1);
    const auto written = libraryFiles(first->library.path());

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_EQ(first->count(gentree::State::TransfersAndRemoval), 1);
    EXPECT_EQ(first->count(gentree::State::Finished), 1);

    Device &other = addSecondDevice(SyncMode::GenTree);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), written);

    // A sync in which nothing changed ends at the resolution.
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_EQ(first->count(gentree::State::TransfersAndRemoval), 0);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(other.count(gentree::State::TransfersAndRemoval), 0);
    EXPECT_EQ(libraryFiles(first->library.path()), written);
}

TEST_F(SyncCloudTest, gentreeAnEntryChangedSinceTheBatchListedItStartsANewBatch)
{
    useGentree();
    writeDocument(first->library, 1, 2);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    // Another writer changes the entry after the batch listed it and before its session is
    // opened: the cloud refuses the session's generation with 412, and the next batch lists
    // the newer entry and sends its own change on top of it.
    const QString id = QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-%1").arg(1, 12, 10, QChar(u'0'));
    bool moved = false;
    QObject::connect(first->engine.get(), &Synchronizer::stateTransition, [&](State, State to) {
        if (moved || to != State(gentree::State::TransfersAndRemoval))
            return;
        moved = true;
        const auto bearer = localcloud::testing::HttpsClient::bearer(device.userToken);
        const auto listed = https->get("/gentree/v1/GetEntries?generation=0", bearer);
        ASSERT_EQ(listed.status, 200);
        const QJsonObject entry
            = QJsonDocument::fromJson(listed.body)["payload"]["entries"][0].toObject();
        auto headers = bearer;
        headers.append(std::pair<QByteArray, QByteArray>("qz-path", id.toUtf8()));
        // The entry's own hash is left as it was: only its generation moves on.
        const QJsonObject session {
            {"ops",
             QJsonArray {QJsonObject {
                 {"hash", ""}, {"op", 2}, {"path", id + "/page-1.qz"}, {"sizeBytes", 0}}}},
            {"postEntryHash", entry.value("hash")},
            {"preEntryGeneration", entry.value("generation")},
            {"uuid", id}};
        const auto changed = https->send("POST", "/gentree/v1/EntrySession",
                                         QJsonDocument(session).toJson(), headers);
        ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    });
    first->library.writeFile(id + "/page-2.qz", "a new page");
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_TRUE(moved);
    EXPECT_EQ(first->count(gentree::State::BuildServerTree), 2);
    EXPECT_EQ(first->count(gentree::State::SavePreviousTree), 1);
    // The page the other writer removed is gone here too; the new page reached the cloud.
    const auto files = libraryFiles(first->library.path());
    EXPECT_EQ(files.count(id + "/page-1.qz"), 0u);
    EXPECT_EQ(files.count(id + "/page-2.qz"), 1u);

    Device &other = addSecondDevice(SyncMode::GenTree);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), files);
}

// What holds for whole batches of either protocol.
class SyncCloudModeTest : public SyncCloudTest, public ::testing::WithParamInterface<SyncMode>
{
protected:
    void SetUp() override
    {
        SyncCloudTest::SetUp();
        if (HasFatalFailure())
            return;
        first = std::make_unique<Device>(device, user, GetParam());
    }
    State step(sync1_5::State sync15, gentree::State genTree) const
    {
        return GetParam() == SyncMode::Sync1_5 ? State(sync15) : State(genTree);
    }
    // Five one-page documents in the first library, which syncs at most two per batch.
    void fiveDocumentsTwoABatch()
    {
        for (int n = 1; n <= 5; ++n)
            writeDocument(first->library, n, 1);
        Settings settings = first->engine->settings();
        settings.maxLockCountValue = 2;
        first->engine->setSettings(settings);
        ASSERT_EQ(first->engine->settings().maxLockCount(), 2);
    }
};

TEST_P(SyncCloudModeTest, aSyncLargerThanTheLockLimitRunsInBatchesUntilEveryDocumentIsUp)
{
    fiveDocumentsTwoABatch();

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    // Two, two and one document, each batch to its end.
    EXPECT_EQ(
        first->count(step(sync1_5::State::LoadPreviousTree, gentree::State::LoadPreviousTree)), 3);
    EXPECT_EQ(first->count(step(sync1_5::State::Finished, gentree::State::Finished)), 3);

    Device &other = addSecondDevice(GetParam());
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
}

// A device that downloads a library in batches finds, in each later batch of the sync, what
// the earlier ones put in its library: none of it is taken for a document deleted there.
// Enough documents that a later batch does not read the whole library's folder again.
TEST_P(SyncCloudModeTest, whatABatchDownloadedIsInTheLibraryOfTheBatchesAfterIt)
{
    constexpr int kDocuments = 100;
    for (int n = 1; n <= kDocuments; ++n)
        writeDocument(first->library, n, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    const auto written = libraryFiles(first->library.path());

    Device &other = addSecondDevice(GetParam());
    Settings settings = other.engine->settings();
    settings.maxLockCountValue = 2;
    other.engine->setSettings(settings);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(other.count(step(sync1_5::State::LoadPreviousTree, gentree::State::LoadPreviousTree)),
              kDocuments / 2);
    EXPECT_EQ(libraryFiles(other.library.path()), written);
    // The cloud still holds every document, and so does the device after another sync.
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_EQ(libraryFiles(first->library.path()), written);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), written);
}

// What a batch downloaded is known by its files' sizes and times in the batches after it: none
// of its files is read again to be hashed, in that sync or the next.
TEST_P(SyncCloudModeTest, whatABatchDownloadedIsNotHashedAgainByTheBatchesAfterIt)
{
    constexpr int kDocuments = 6;
    for (int n = 1; n <= kDocuments; ++n)
        writeDocument(first->library, n, 2);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    Device &other = addSecondDevice(GetParam());
    Settings settings = other.engine->settings();
    settings.maxLockCountValue = 2;
    other.engine->setSettings(settings);
    std::vector<std::string> hashed;
    {
        qztest::CategoryLogCapture log("qz.synchronizer.hasher", true);
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        EXPECT_EQ(
            other.count(step(sync1_5::State::LoadPreviousTree, gentree::State::LoadPreviousTree)),
            kDocuments / 2);
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        for (const QString &message : log.messages()) {
            if (message.startsWith(QStringLiteral("Started hashing of "))
                && message.contains(other.library.path()))
                hashed.push_back(message.toStdString());
        }
    }
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
    EXPECT_EQ(hashed, std::vector<std::string>());
}

// A document stored while the first batch runs asks for a sync of its own; the batches that
// follow still take the rest of the library.
TEST_P(SyncCloudModeTest, anEntryAskedForDuringABatchedSyncLeavesNoDocumentBehind)
{
    fiveDocumentsTwoABatch();
    bool asked = false;
    QObject::connect(first->engine.get(), &Synchronizer::stateTransition, [&](State, State to) {
        if (asked || to != step(sync1_5::State::BuildLocalTree, gentree::State::BuildLocalTree))
            return;
        asked = true;
        ExecuteRequest one;
        one.toSync.insert(entry::Id(QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-000000000001")));
        first->engine->execute(first->root, one);
    });

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    EXPECT_TRUE(asked);
    Device &other = addSecondDevice(GetParam());
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
}

// A later batch takes what an earlier one found unchanged without reading it again; an edit
// made meanwhile, with the request for a sync that comes with it, still reaches the cloud in
// the same sync, also when the request joins the rest of a library still to come.
TEST_P(SyncCloudModeTest, aDocumentEditedAfterABatchFoundItUnchangedStillReachesTheCloud)
{
    fiveDocumentsTwoABatch();
    // Seven: the third batch still finds more than it may lock.
    for (int n = 6; n <= 7; ++n)
        writeDocument(first->library, n, 1);
    int batches = 0;
    QObject::connect(first->engine.get(), &Synchronizer::stateTransition, [&](State, State to) {
        if (to != step(sync1_5::State::BuildLocalTree, gentree::State::BuildLocalTree))
            return;
        // The third batch: the second found the first document unchanged since the first.
        if (++batches != 3)
            return;
        writeDocument(first->library, 1, 2);
        ExecuteRequest one;
        one.toSync.insert(entry::Id(QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-000000000001")));
        first->engine->execute(first->root, one);
    });

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_GE(batches, 3);
    Device &other = addSecondDevice(GetParam());
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    const auto files = libraryFiles(other.library.path());
    EXPECT_EQ(files, libraryFiles(first->library.path()));
    EXPECT_TRUE(files.contains(QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-000000000001/page-1.qz")));
}

TEST_P(SyncCloudModeTest, aDownloadThatCouldNotBeMovedIsRecoveredWholeByTheNextBatch)
{
    writeDocument(first->library, 1, 3);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    // The second page fails to move into place after the first has moved.
    Device &other = addSecondDevice(GetParam());
    fileSystem.failContaining(fstest::FailingFileSystem::Operation::Replace, "page-1.qz");
    EXPECT_EQ(other.sync(), Status::DiskError) << describe(other);
    fileSystem.heal(fstest::FailingFileSystem::Operation::Replace);
    EXPECT_TRUE(QFile::exists(
        other.library.filePath(QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-000000000001/page-0.qz"))));

    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
    // And nothing is left to do afterwards.
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(
        other.count(step(sync1_5::State::TransfersAndRemoval, gentree::State::TransfersAndRemoval)),
        0);
}

namespace {

// As the person's delete leaves a document: its tombstone and none of its files.
void deleteForGood(qztest::TempDir &library, const QString &id)
{
    library.writeFile(id + ".tombstone", "");
    for (const QString &name : {id + ".metadata", id + ".content"})
        ASSERT_TRUE(QFile::remove(library.filePath(name)));
    ASSERT_TRUE(QDir(library.filePath(id)).removeRecursively());
}

} // namespace

TEST_P(SyncCloudModeTest, aDocumentRemovedOnOneDeviceGoesFromTheOther)
{
    writeDocument(first->library, 1, 1);
    writeDocument(first->library, 2, 2);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    Device &other = addSecondDevice(GetParam());
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);

    const QString id = QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-000000000002");
    ASSERT_NO_FATAL_FAILURE(deleteForGood(first->library, id));
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    const auto files = libraryFiles(other.library.path());
    EXPECT_EQ(files, libraryFiles(first->library.path()));
    EXPECT_TRUE(std::none_of(files.begin(), files.end(),
                             [&id](const auto &file) { return file.first.startsWith(id); }));
    EXPECT_FALSE(files.empty());
}

// The last shared copies kept for merging conflicts go with their document on both devices:
// kept on, they would grow the library with every document ever synced and hold the name and
// tags of one the person deleted. The other document's copies stay.
TEST_P(SyncCloudModeTest, theSharedCopiesOfARemovedDocumentGoWithIt)
{
    for (int n = 1; n <= 3; ++n)
        writeDocument(first->library, n, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    Device &other = addSecondDevice(GetParam());
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);

    const auto copies = [](const Device &device, int n) {
        const entry::Id id(notebookId(n));
        return std::vector<bool> {QFile::exists(entry::file::syncedMetadataPath(device.root, id)),
                                  QFile::exists(entry::file::syncedContentPath(device.root, id))};
    };
    const std::vector<bool> both {true, true};
    const std::vector<bool> none {false, false};
    for (const Device *device : {first.get(), &other}) {
        for (int n = 1; n <= 3; ++n)
            ASSERT_EQ(copies(*device, n), both) << n;
    }

    ASSERT_NO_FATAL_FAILURE(deleteForGood(first->library, notebookId(2)));
    ASSERT_NO_FATAL_FAILURE(deleteForGood(first->library, notebookId(3)));
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    // As a kill leaves the other device: the files of the third gone, its tree not yet saved.
    ASSERT_NO_FATAL_FAILURE(deleteForGood(other.library, notebookId(3)));
    ASSERT_TRUE(QFile::remove(other.library.filePath(notebookId(3) + ".tombstone")));
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);

    const struct
    {
        const char *name;
        const Device &device;
        int document;
    } cases[] = {
        {"removed on this device and synced", *first, 2},
        {"removed on another device and synced here", other, 2},
        {"files removed here by a sync killed before it saved the tree", other, 3},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(copies(row.device, row.document), none);
        EXPECT_EQ(copies(row.device, 1), both);
    }
}

// A library synced before the shared copies were kept, or whose copies were lost, has none for
// the documents that do not change: their next conflict had nothing to merge against, and the
// cloud's copy undid an offline rename. The next sync makes them, as the cloud holds them, on
// every device, and again after a sync the documents sit out.
TEST_P(SyncCloudModeTest, theSharedCopiesOfSettledDocumentsAreMadeWhenTheyAreMissing)
{
    for (int n = 1; n <= 3; ++n)
        writeDocument(first->library, n, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    Device &other = addSecondDevice(GetParam());
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    for (Device *device : {first.get(), &other}) {
        // Settled by a sync that found nothing to do, then the copies lost.
        ASSERT_EQ(device->sync(), Status::Success) << describe(*device);
        ASSERT_TRUE(QDir(QDir(device->root).filePath(".synced")).removeRecursively());
    }

    for (Device *device : {first.get(), &other}) {
        SCOPED_TRACE(device == first.get() ? "first device" : "second device");
        ASSERT_EQ(device->sync(), Status::Success) << describe(*device);
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            const entry::Id id(notebookId(n));
            const entry::Files files(device->root, id);
            for (const auto &[synced, file] :
                 {std::pair {entry::file::syncedMetadataPath(device->root, id),
                             files.metadataPath()},
                  std::pair {entry::file::syncedContentPath(device->root, id),
                             files.contentPath()}}) {
                QFile copy(synced);
                ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << synced.toStdString();
                QFile original(file);
                ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << file.toStdString();
                EXPECT_EQ(copy.readAll(), original.readAll()) << synced.toStdString();
            }
        }
    }
}

// A new document whose lock another holder has while a sync runs (its document worker, for
// one) is passed by, as is one the engine gives up mid-batch for a holder that asks for it;
// once the holder lets go, it reaches the cloud with no further edit or request, whether the
// sync was of the whole library or of that document alone.
TEST_P(SyncCloudModeTest, aDocumentHeldElsewhereDuringASyncReachesTheCloudOnceReleased)
{
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    Device &other = addSecondDevice(GetParam());
    struct Row
    {
        const char *name;
        bool wholeLibrary;
        // The holder asks for the lock once the batch has it, instead of having it first.
        bool askedForMidBatch;
    };
    const std::vector<Row> rows = {
        {"held through a sync of the whole library", true, false},
        {"held through a sync of the document alone", false, false},
        {"asked for during a sync of the whole library", true, true},
        {"asked for during a sync of the document alone", false, true},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeDocument(first->library, ++n, 2);
        const entry::Id id(fmt::format("5e0a9c1d-2b3f-4c5d-8e6f-{:012}", n));
        const QString metadata = QString::fromUtf8(id.toByteArray()) + QStringLiteral(".metadata");
        FileLocker holder(entry::Files::lockFilePath(id));
        QMetaObject::Connection asking;
        if (row.askedForMidBatch) {
            // Between the local tree and the transfers, as the program's entry lock does when
            // it finds the sync holding the document.
            const State resolve(step(sync1_5::State::ResolveTree, gentree::State::ResolveTree));
            // The state by value: the connection outlives this block.
            asking = QObject::connect(
                first->engine.get(), &Synchronizer::stateTransition, [&, resolve](State, State to) {
                    if (to != resolve || holder.ownsLock())
                        return;
                    first->engine->releaseEntryLock(id);
                    EXPECT_TRUE(holder.try_lock()) << "the engine kept the document";
                });
        } else {
            ASSERT_TRUE(holder.try_lock());
        }
        ExecuteRequest request;
        if (!row.wholeLibrary)
            request.toSync.insert(id);
        ASSERT_EQ(first->sync(request), Status::Success) << describe(*first);
        QObject::disconnect(asking);
        ASSERT_TRUE(holder.ownsLock());
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        ASSERT_FALSE(libraryFiles(other.library.path()).contains(metadata))
            << "the held document went up all the same";

        holder.unlock();
        ASSERT_EQ(awaitReleasedDocument(*first, other, metadata), "");
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
    }
}

// The documents a sync moves are counted as each one is up or down, while the others still
// move, whichever way they go: the window's "Syncing (n of m)" comes from here, and a count
// that waits for the last bytes of the whole sync tells a person nothing while it runs.
TEST_P(SyncCloudModeTest, documentsAreCountedAsEachOneIsMovedWhileTheSyncRuns)
{
    constexpr int kDocuments = 12;
    // Whether a report counted some documents while others were still on their way. Not tied
    // to the share of bytes moved: downloaded documents are counted once their files are on
    // the disk, which a busy machine's writer thread reaches well after their last bytes came.
    const auto countedOneByOne = [](Device &device) {
        auto between = std::make_shared<bool>(false);
        QObject::connect(device.engine.get(), &Synchronizer::syncProgressChanged,
                         device.engine.get(), [between](ProgressStats stats) {
                             if (stats.documentsFinished > 0
                                 && stats.documentsFinished < kDocuments)
                                 *between = true;
                         });
        EXPECT_EQ(device.sync(), Status::Success) << describe(device);
        return *between;
    };
    for (int n = 1; n <= kDocuments; ++n)
        writeDocument(first->library, n, 3);
    EXPECT_TRUE(countedOneByOne(*first)) << "uploads";
    EXPECT_TRUE(countedOneByOne(addSecondDevice(GetParam()))) << "downloads";
}

// Documents asked for while a sync runs go up in a round of its own once the first ends. The
// count then covers them besides the one the first round moved, so that the one moved is not
// taken for one of the new ones: "1 of 3", not "1 of 2" before either of the two has moved.
TEST_F(SyncCloudTest, aRoundForTheRequestsThatCameDuringASyncCountsItsDocumentsToo)
{
    writeDocument(first->library, 1, 1);
    auto rounds = std::make_shared<int>(0);
    // The most documents the second round tells as still to move, and its last counts.
    auto leftToMove = std::make_shared<int>(-1);
    auto last = std::make_shared<std::pair<int, int>>();
    QObject::connect(first->engine.get(), &Synchronizer::stateTransition, first->engine.get(),
                     [rounds](State, State to) {
                         if (to == State(sync1_5::State::LoadPreviousTree))
                             ++*rounds;
                     });
    QObject::connect(first->engine.get(), &Synchronizer::syncProgressChanged, first->engine.get(),
                     [rounds, leftToMove, last](ProgressStats stats) {
                         if (*rounds != 2)
                             return;
                         *leftToMove
                             = std::max(*leftToMove, stats.documentCount - stats.documentsFinished);
                         *last = {stats.documentsFinished, stats.documentCount};
                     });
    // The two new documents are asked for once the first one is up.
    QObject::connect(first->engine.get(), &Synchronizer::documentFinished, first->engine.get(),
                     [this, rounds] {
                         if (*rounds != 1)
                             return;
                         writeDocument(first->library, 2, 1);
                         writeDocument(first->library, 3, 1);
                         first->engine->execute(first->root, ExecuteRequest {});
                     });
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(*rounds, 2);
    EXPECT_EQ(*leftToMove, 2);
    EXPECT_EQ(*last, std::make_pair(3, 3));
}

// The cloud's faults on the transfers of whole syncs: a reply cut part way resumes from the
// bytes already on the disk, a server error is sent again; either way the sync ends in sync.
TEST_P(SyncCloudModeTest, aTransferThatMeetsAFaultResumesOrIsRetriedAndTheLibrariesEndAlike)
{
    const bool gentree = GetParam() == SyncMode::GenTree;
    const QString downloads = gentree ? "/gentree/v1/GetFile" : "/sync/v3/files/";
    const QString uploads = gentree ? "/gentree/v1/PutFile" : "/sync/v3/files/";
    struct Row
    {
        const char *name;
        bool onUpload;
        QJsonObject fault;
        // A debug line that shows the fault was met and handled as it should be.
        QRegularExpression evidence;
    };
    const std::vector<Row> rows = {
        {"a 500 on an upload",
         true,
         {{"kind", "status"}, {"path", uploads}, {"status", 500}},
         QRegularExpression("re-scheduling because of the response status=500")},
        {"a 503 on a download",
         false,
         {{"kind", "status"}, {"path", downloads}, {"status", 503}},
         QRegularExpression("re-scheduling because of the response status=503")},
        // The bytes that came before the cut stay and the rest is asked for as a range. The
        // describing files are shorter than the cut and take a count of their own; a range
        // reply is cut again.
        {"a download cut part way",
         false,
         {{"kind", "cut"}, {"path", downloads}, {"bytes", 1500}, {"count", 8}},
         QRegularExpression("^Received 1500/[0-9]+ bytes$")},
    };
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    Device &other = addSecondDevice(GetParam());
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeDocument(first->library, ++n, 2);
        qztest::CategoryLogCapture log("*", true);
        if (row.onUpload)
            setFault(row.fault);
        ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
        if (!row.onUpload)
            setFault(row.fault);
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
        EXPECT_FALSE(log.messages(QtDebugMsg).filter(row.evidence).isEmpty());
        setFault({{"kind", "clear"}});
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, SyncCloudModeTest,
                         ::testing::Values(SyncMode::Sync1_5, SyncMode::GenTree),
                         [](const ::testing::TestParamInfo<SyncMode> &info) {
                             return info.param == SyncMode::Sync1_5 ? std::string("sync1_5")
                                                                    : std::string("gentree");
                         });

} // namespace cloudsynctest
