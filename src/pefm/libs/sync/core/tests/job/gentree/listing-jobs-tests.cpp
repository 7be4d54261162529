// The gentree listings against the local cloud on 127.0.0.1: an entry made through the
// service's own calls comes back through both jobs; a reply naming the wrong entries fails.

#include "job/gentree/get-files-job.h"

#include "job/cloud-job-fixture.h"

#include "checksum-helpers.h"
#include "hash.h"
#include "network-worker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using ErrorCode = qzsync::NetworkJob::ErrorCode;
namespace gt = qzsync::gentree;

const QString kEntry = "0f8fad5b-d9cb-469f-a165-70867728950e";

class ListingJobsTest : public synctest::CloudJobFixture
{
protected:
    // The device's bearer token plus a "qz-path" header, which makeEntry sets to the entry id when
    // it opens the session and to the file path when it uploads.
    localcloud::testing::HttpsClient::Headers headers(const QString &path) const
    {
        auto result = localcloud::testing::HttpsClient::bearer(device.userToken);
        result.append(std::pair<QByteArray, QByteArray>("qz-path", path.toUtf8()));
        return result;
    }

    // One entry with one file, made through the service's own calls.
    void makeEntry(const QByteArray &contents)
    {
        const QString path = kEntry + ".content";
        const QString hash = QString::fromStdString(qzsync::hashData(contents).toString());
        // Announces the file before it is uploaded. For "some content" the operation carries
        // sizeBytes 12 and the hash of those bytes, and the same hash is given as postEntryHash.
        const QJsonObject session {
            {"ops",
             QJsonArray {QJsonObject {
                 {"hash", hash}, {"op", 0}, {"path", path}, {"sizeBytes", contents.size()}}}},
            {"postEntryHash", hash},
            {"preEntryGeneration", 0},
            {"uuid", kEntry}};
        const auto opened = https->send("POST", "/gentree/v1/EntrySession",
                                        QJsonDocument(session).toJson(), headers(kEntry));
        // A fatal assertion needs a function that returns void, and it leaves makeEntry alone; the
        // reply body is printed to show why the service refused.
        ASSERT_EQ(opened.status, 200) << opened.body.toStdString();
        // The upload has to name the session it belongs to, so the id is read from the reply
        // first.
        const QByteArray id = QJsonDocument::fromJson(opened.body)["payload"]["session"]["id"]
                                  .toString()
                                  .toLatin1();
        QUrlQuery query;
        query.addQueryItem("sessionId", QString::fromLatin1(id));
        query.addQueryItem("filePath", path);
        auto putHeaders = headers(path);
        putHeaders.append(
            std::pair<QByteArray, QByteArray>("content-type", "application/octet-stream"));
        // The checksum is taken over the same bytes that are sent as the body.
        putHeaders.append(std::pair<QByteArray, QByteArray>(
            "x-goog-hash", "crc32c=" + qzsync::generateXGoogHash(contents)));
        const auto put
            = https->send("POST", "/gentree/v1/PutFile?" + query.toString(QUrl::FullyEncoded),
                          contents, putHeaders);
        ASSERT_EQ(put.status, 200) << put.body.toStdString();
    }
};

// Lists the library while it is empty, makes one entry, then lists the library again and finally
// that entry's files, so the later results can come from makeEntry alone.
TEST_F(ListingJobsTest, anEntryComesBackThroughBothListings)
{
    auto empty = worker->makeJob<gt::GetEntriesJob>(context(), 0);
    EXPECT_EQ(empty->toString(), "GetEntriesJob(generation:0)");
    // Connected before runJob, since a spy records just what is emitted after it was made.
    QSignalSpy none(empty.get(), &gt::GetEntriesJob::downloaded);
    auto probe = runJob(empty);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    ASSERT_EQ(none.count(), 1);
    // Argument 0 of the signal is the library and argument 1 the entries.
    EXPECT_TRUE(none.at(0).at(1).value<std::vector<gt::Entry>>().empty());

    const QByteArray contents = "some content";
    makeEntry(contents);

    std::vector<gt::Entry> entries;
    gt::Library library;
    auto listing = worker->makeJob<gt::GetEntriesJob>(context(), 0);
    // The lambda writes into the locals above by reference, so they are declared before the job
    // and read after runJob has returned.
    QObject::connect(listing.get(), &gt::GetEntriesJob::downloaded,
                     [&](gt::Library lib, std::vector<gt::Entry> got, std::optional<std::int64_t>) {
                         library = lib;
                         entries = std::move(got);
                     });
    probe = runJob(listing);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, kEntry.toUtf8());
    // The listing was asked for from generation 0, and the library must have moved past that once
    // the entry was made.
    EXPECT_GT(library.generation, 0);

    gt::Entry entry;
    auto files = worker->makeJob<gt::GetFilesJob>(context(), 0, entry::Id(kEntry));
    EXPECT_EQ(files->toString(), "GetFiles(generation:0 entryId:" + kEntry.toStdString() + ")");
    // This job hands over a single entry instead of a vector, because it asks for one id.
    QObject::connect(files.get(), &gt::GetFilesJob::downloaded,
                     [&](gt::Library, gt::Entry got, std::optional<qint64>) { entry = got; });
    probe = runJob(files);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    ASSERT_EQ(entry.files.size(), 1u);
    EXPECT_EQ(entry.files[0].path, (kEntry + ".content").toUtf8());
    // The 12 bytes of "some content", the size announced in the session.
    EXPECT_EQ(entry.files[0].sizeBytes, contents.size());
    EXPECT_EQ(entry.files[0].hash, qzsync::hashData(contents));
}

// The fixture's cloud is running but no entry was made in it, so the id is well formed and unknown
// to the service.
TEST_F(ListingJobsTest, aListingOfAnUnknownEntryFailsAsNotFound)
{
    const entry::Id other(QString("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    auto job = worker->makeJob<gt::GetFilesJob>(context(), 0, other);
    QSignalSpy downloaded(job.get(), &gt::GetFilesJob::downloaded);
    const auto probe = runJob(job);
    ASSERT_EQ(probe->failures.size(), 1u);
    EXPECT_EQ(downloaded.count(), 0);
    // The code says just that the request failed; the HTTP status that tells why, 404, is in
    // domainError.
    EXPECT_EQ(probe->failures[0].code, ErrorCode::RequestNetworkError);
    // A listing has no file of its own to name, so the failure carries the entry id as its path.
    EXPECT_EQ(probe->failures[0].path, entry::file::Path(other.toByteArray()));
    EXPECT_EQ(probe->failures[0].domainError, 404);
}

// Calls the static check directly with hand-made replies, so it needs neither the cloud nor a
// worker.
TEST(GetFilesJob, checkResponseEntryWantsExactlyTheAskedEntry)
{
    const entry::Id id(kEntry);
    gt::Entry asked;
    asked.id = id.toByteArray();
    gt::Entry other;
    other.id = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    // An empty error marks a row that must be accepted; otherwise the text must match exactly.
    struct Row
    {
        const char *name;
        std::vector<gt::Entry> entries;
        std::string error;
    };
    const std::vector<Row> rows {
        {"none", {}, "expected exactly one entry, got 0"},
        {"two", {asked, asked}, "expected exactly one entry, got 2"},
        {"other",
         {other},
         "entry ID mismatch, expected " + kEntry.toStdString()
             + ", got 7c9e6679-7425-40de-944b-e07fc1f90ae7"},
        {"asked", {asked}, ""},
    };
    for (const Row &row : rows) {
        gt::EntriesResponse response;
        response.entries = row.entries;
        const auto checked = gt::GetFilesJob::checkResponseEntry(response, id);
        if (row.error.empty())
            EXPECT_TRUE(checked.has_value()) << row.name;
        else
            EXPECT_EQ(checked ? std::string() : checked.unwrap_error_as(), row.error) << row.name;
    }
    // A reply that already failed to parse keeps its own error text instead of being reported as a
    // wrong number of entries.
    const auto passed = gt::GetFilesJob::checkResponseEntry(
        pestd::make_unexpected(std::string("parse error")), id);
    ASSERT_FALSE(passed.has_value());
    EXPECT_EQ(passed.unwrap_error_as(), "parse error");
}

} // namespace
