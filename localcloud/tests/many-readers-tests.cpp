// 200 downloads at once of one blob of 32 MiB, whole and from offsets, each on a TLS
// connection of a thread of its own, while discovery requests are answered beside them. The
// blob is indexed without its checksum, as a data folder from before the index kept them
// holds it: the service reads the blob for it once, not on its one thread before every answer.

#include "checksums.h"
#include "load-run.h"

#include "localcloud/testing/blob-stream.h"
#include "localcloud/testing/pairing.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace lct = localcloud::testing;

constexpr qint64 ReaderBlobBytes = 32 * 1024 * 1024;
constexpr int ParallelReaders = 200;
constexpr int ReadersDeadlineMs = 900000;
// Far above what an answer to it takes beside the downloads; a service that reads the blob
// whole for each of them on its one thread kept it waiting for seconds.
constexpr int DiscoveryBoundMs = 15000;

// As an older data folder's index holds its blobs.
bool forgetChecksums(const QString &databasePath)
{
    bool forgotten = false;
    {
        QSqlDatabase database
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-index"));
        database.setDatabaseName(databasePath);
        forgotten = database.open()
            && QSqlQuery(database).exec(QStringLiteral("UPDATE blobs SET crc32c = NULL"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old-index"));
    return forgotten;
}

QString blobFile(const QString &dataFolder, const QByteArray &name)
{
    QDirIterator files(dataFolder + QStringLiteral("/blobs"), {QString::fromLatin1(name)},
                       QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

QByteArray madeBytes(const lct::MadeBlob &blob)
{
    lct::MadeBytes bytes(blob.size, blob.seed);
    return bytes.next(blob.size);
}

TEST(LocalCloudManyReaders, parallelDownloadsOfALargeBlobFinishWholeWhileTheServiceAnswers)
{
    lct::Server server;
    ASSERT_TRUE(lctest::startForLoad(server, ReadersDeadlineMs))
        << server.errorString().toStdString();
    lct::HttpsClient https(server.url(), server.sslConfiguration());
    const QByteArray token = lct::pairDevice(server, https, QStringLiteral("reader")).userToken;
    ASSERT_FALSE(token.isEmpty());
    const lct::MadeBlob blob = lct::describeBlob(ReaderBlobBytes, 95, &localcloud::crc32c::extend);
    const QByteArray checksum = localcloud::googHash(blob.checksum);
    ASSERT_EQ(lct::putStreamed(server, token, blob, checksum, ReadersDeadlineMs).status, 200);
    ASSERT_TRUE(server.stop()) << server.errorString().toStdString();
    ASSERT_TRUE(forgetChecksums(server.dataFolder() + QStringLiteral("/sync.sqlite")));
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();

    const QByteArray bytes = madeBytes(blob);
    struct ExpectedRead
    {
        std::optional<qint64> from;
        QByteArray sha256;
    };
    std::vector<ExpectedRead> reads;
    for (const std::optional<qint64> from :
         {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(1),
          std::optional<qint64>(ReaderBlobBytes / 2), std::optional<qint64>(ReaderBlobBytes - 1)}) {
        reads.push_back({from,
                         QCryptographicHash::hash(QByteArrayView(bytes).sliced(from.value_or(0)),
                                                  QCryptographicHash::Sha256)
                             .toHex()});
    }

    // Reported, not asserted: the benchmarks hold the memory targets.
    const bool peakReset = server.resetPeakResident();
    const std::optional<qint64> idleKiB = server.residentKiB();
    std::vector<lct::StreamedAnswer> answers(ParallelReaders);
    std::atomic<int> finished = 0;
    std::vector<std::thread> readers;
    for (int index = 0; index < ParallelReaders; ++index) {
        readers.emplace_back([&, index] {
            answers[index] = lct::getStreamed(server, token, blob.name, ReadersDeadlineMs,
                                              reads[index % reads.size()].from);
            ++finished;
        });
    }
    // Answered beside the downloads, each of them in time, until the last is done.
    https.timeout = std::chrono::milliseconds(DiscoveryBoundMs);
    int discoveries = 0;
    qint64 slowestMs = 0;
    do {
        QElapsedTimer answered;
        answered.start();
        const lct::Response discovery = https.get(QStringLiteral("/discovery/v1/endpoints"));
        EXPECT_EQ(discovery.status, 200)
            << "after " << answered.elapsed() << " ms, " << finished.load()
            << " downloads done: " << discovery.errorString.toStdString();
        ++discoveries;
        slowestMs = std::max(slowestMs, answered.elapsed());
    } while (finished < ParallelReaders && !HasFailure());
    for (std::thread &reader : readers)
        reader.join();
    RecordProperty("discoveries", discoveries);
    RecordProperty("slowestDiscoveryMs", int(slowestMs));
    const std::optional<qint64> peakKiB = server.peakResidentKiB();
    if (peakReset && idleKiB && peakKiB)
        RecordProperty("servicePeakAboveIdleKiB", int(*peakKiB - *idleKiB));

    for (int index = 0; index < ParallelReaders; ++index) {
        const ExpectedRead &read = reads[index % reads.size()];
        const lct::StreamedAnswer &answer = answers[index];
        SCOPED_TRACE("download " + std::to_string(index) + " from "
                     + std::to_string(read.from.value_or(-1)));
        EXPECT_EQ(answer.error.toStdString(), "");
        EXPECT_EQ(answer.status, read.from ? 206 : 200);
        EXPECT_EQ(answer.bodyBytes, ReaderBlobBytes - read.from.value_or(0));
        EXPECT_EQ(answer.bodySha256.toStdString(), read.sha256.toStdString());
        EXPECT_EQ(answer.googHash.toStdString(), checksum.toStdString());
    }

    // The checksum read from the file at the first download is the one answered from then
    // on: a file that goes bad on disk afterwards does not match it.
    QFile file(blobFile(server.dataFolder(), blob.name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << file.fileName().toStdString();
    ASSERT_TRUE(file.seek(ReaderBlobBytes / 3));
    ASSERT_EQ(file.write(QByteArray(1, char(~bytes.at(ReaderBlobBytes / 3)))), 1);
    file.close();
    const lct::StreamedAnswer bad = lct::getStreamed(server, token, blob.name, ReadersDeadlineMs);
    EXPECT_EQ(bad.status, 200);
    EXPECT_NE(bad.bodySha256, blob.name);
    EXPECT_EQ(bad.googHash.toStdString(), checksum.toStdString());
}

} // namespace
