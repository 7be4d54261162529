// The gentree jobs against the local cloud on 127.0.0.1: an entry made in a session comes
// back through both listings and goes again; a reply naming the wrong entries fails.

#include "job/gentree/delete-entry-job.h"
#include "job/gentree/get-entries-job.h"
#include "job/gentree/put-file-job.h"
#include "sync_core/job/gentree/get-files-job.h"

#include "job/cloud-job-fixture.h"

#include "sync_core/checksum-helpers.h"
#include "sync_core/hash.h"
#include "sync_core/network-worker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using ErrorCode = qzsync::NetworkJob::ErrorCode;
namespace gt = qzsync::gentree;

const QString kEntry = "0f8fad5b-d9cb-469f-a165-70867728950e";
const QString kPath = kEntry + ".content";

// Puts an entry on the local cloud for tests to list or delete. openSession declares the file
// through a plain HTTPS call, putFile builds the upload that belongs to that session, and
// makeEntry does both and runs the upload. Completing the session gives the library a new
// generation, which a later delete has to name.
class ListingJobsTest : public synctest::CloudJobFixture
{
protected:
    // The path header names the object of the call: a session is opened for the entry id, not for
    // the path of a file in it.
    localcloud::testing::HttpsClient::Headers headers(const QString &path) const
    {
        auto result = localcloud::testing::HttpsClient::bearer(device.userToken);
        result.append(std::pair<QByteArray, QByteArray>("qz-path", path.toUtf8()));
        return result;
    }

    // A session creating one file of the entry, opened through the service's own call.
    QByteArray openSession(const QByteArray &contents)
    {
        // The entry has one file, and the hash of that file serves as the hash of the whole entry
        // as well.
        const QString hash = QString::fromStdString(qzsync::hashData(contents).toString());
        // Generation 0 goes with an entry that does not exist yet. The upload built by putFile
        // carries the same hash, path and size.
        const QJsonObject session {
            {"ops",
             QJsonArray {QJsonObject {
                 {"hash", hash}, {"op", 0}, {"path", kPath}, {"sizeBytes", contents.size()}}}},
            {"postEntryHash", hash},
            {"preEntryGeneration", 0},
            {"uuid", kEntry}};
        const auto opened = https->send("POST", "/gentree/v1/EntrySession",
                                        QJsonDocument(session).toJson(), headers(kEntry));
        // This function returns a value, so the fatal ASSERT form cannot be used; when the reply
        // lacks the id, the missing JSON fields read as an empty string and the test goes on with
        // an empty id.
        EXPECT_EQ(opened.status, 200) << opened.body.toStdString();
        return QJsonDocument::fromJson(opened.body)["payload"]["session"]["id"]
            .toString()
            .toLatin1();
    }

    std::shared_ptr<gt::PutFileJob> putFile(const QByteArray &contents, const QByteArray &session)
    {
        // The local name is fixed, so a second call overwrites the file of the first: run one
        // upload before building the next.
        const QString local = dir.writeFile("upload", contents);
        auto job = worker->makeJob<gt::PutFileJob>(
            context(), QByteArray::fromStdString(qzsync::hashData(contents).toString()),
            entry::file::Path(kPath.toUtf8()), contents.size(), local, std::string());
        job->setSessionId(session);
        return job;
    }

    // One entry with one file; the generation of the library after it.
    std::int64_t makeEntry(const QByteArray &contents)
    {
        auto job = putFile(contents, openSession(contents));
        QSignalSpy complete(job.get(), &gt::PutFileJob::sessionComplete);
        const auto probe = runJob(job);
        EXPECT_EQ(probe->finished, 1) << failureText(*probe);
        EXPECT_EQ(complete.count(), 1);
        // Without the signal there is no argument to read; -1 cannot pass for a real generation,
        // and a caller's check for more than 0 fails on it.
        return complete.isEmpty() ? -1 : complete.at(0).at(0).value<std::int64_t>();
    }
};

TEST_F(ListingJobsTest, anEntryComesBackThroughBothListings)
{
    // An empty library is an ordinary result: the job finishes and still emits downloaded once,
    // with no entries.
    auto empty = worker->makeJob<gt::GetEntriesJob>(context(), 0);
    EXPECT_EQ(empty->toString(), "GetEntriesJob(generation:0)");
    QSignalSpy none(empty.get(), &gt::GetEntriesJob::downloaded);
    auto probe = runJob(empty);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    ASSERT_EQ(none.count(), 1);
    EXPECT_TRUE(none.at(0).at(1).value<std::vector<gt::Entry>>().empty());

    const QByteArray contents = "some content";
    const std::int64_t generation = makeEntry(contents);
    EXPECT_GT(generation, 0);

    std::vector<gt::Entry> entries;
    gt::Library library;
    auto listing = worker->makeJob<gt::GetEntriesJob>(context(), 0);
    // The lambda writes to locals by reference, which works because runJob returns only after the
    // job has ended.
    QObject::connect(listing.get(), &gt::GetEntriesJob::downloaded,
                     [&](gt::Library lib, std::vector<gt::Entry> got, std::optional<std::int64_t>) {
                         library = lib;
                         entries = std::move(got);
                     });
    probe = runJob(listing);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, kEntry.toUtf8());
    EXPECT_GT(library.generation, 0);

    gt::Entry entry;
    auto files = worker->makeJob<gt::GetFilesJob>(context(), 0, entry::Id(kEntry));
    EXPECT_EQ(files->toString(), "GetFiles(generation:0 entryId:" + kEntry.toStdString() + ")");
    QObject::connect(files.get(), &gt::GetFilesJob::downloaded,
                     [&](gt::Library, gt::Entry got, std::optional<qint64>) { entry = got; });
    probe = runJob(files);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    ASSERT_EQ(entry.files.size(), 1u);
    EXPECT_EQ(entry.files[0].path, (kEntry + ".content").toUtf8());
    EXPECT_EQ(entry.files[0].sizeBytes, contents.size());
    EXPECT_EQ(entry.files[0].hash, qzsync::hashData(contents));
}

TEST_F(ListingJobsTest, anEntryIsDeletedAtItsGenerationOnly)
{
    const std::int64_t generation = makeEntry("content");
    // The entry was made at a later generation than 0, so 0 is out of date and the cloud refuses
    // the delete.
    auto stale = worker->makeJob<gt::DeleteEntryJob>(context(), entry::Id(kEntry), 0);
    EXPECT_EQ(stale->toString(),
              "DeleteEntry(uuid:" + kEntry.toStdString() + ", currentGeneration:0)");
    auto probe = runJob(stale);
    ASSERT_EQ(probe->failures.size(), 1u);
    // The refusal has to leave the entry in place, or the second delete below would have nothing
    // to remove.
    EXPECT_EQ(probe->failures[0].code, ErrorCode::RootHashGenerationMismatch);

    // The entry's own generation is the library's after its one session.
    auto job = worker->makeJob<gt::DeleteEntryJob>(context(), entry::Id(kEntry), generation);
    QSignalSpy deleted(job.get(), &gt::DeleteEntryJob::entryDeleted);
    probe = runJob(job);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    ASSERT_EQ(deleted.count(), 1);
}

TEST_F(ListingJobsTest, anUploadWaitsForItsSessionAndFailsWithoutItsFile)
{
    // A session of two files stays pending after the first.
    const QByteArray first = "first", second = "second";
    const QString secondPath = kEntry + "/page.rm";
    // The session declares both files but receives only the first, so it stays open. postEntryHash
    // has the length of a hash but is not the sum of these two; the cloud accepts the opening with
    // it, and the session does not get as far as completing.
    const QJsonObject session {
        {"ops",
         QJsonArray {
             QJsonObject {{"hash", QString::fromStdString(qzsync::hashData(first).toString())},
                          {"op", 0},
                          {"path", kPath},
                          {"sizeBytes", first.size()}},
             QJsonObject {{"hash", QString::fromStdString(qzsync::hashData(second).toString())},
                          {"op", 0},
                          {"path", secondPath},
                          {"sizeBytes", second.size()}}}},
        {"postEntryHash", QString(64, 'b')},
        {"preEntryGeneration", 0},
        {"uuid", kEntry}};
    const auto opened = https->send("POST", "/gentree/v1/EntrySession",
                                    QJsonDocument(session).toJson(), headers(kEntry));
    ASSERT_EQ(opened.status, 200) << opened.body.toStdString();
    const QByteArray id
        = QJsonDocument::fromJson(opened.body)["payload"]["session"]["id"].toString().toLatin1();
    auto job = putFile(first, id);
    QSignalSpy complete(job.get(), &gt::PutFileJob::sessionComplete);
    auto probe = runJob(job);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    // The upload itself succeeded, but sessionComplete waits for the second file.
    EXPECT_EQ(complete.count(), 0);

    // Built by hand because putFile would write the file first; nothing in this test writes
    // absent, so the job fails on opening it.
    auto missing = worker->makeJob<gt::PutFileJob>(
        context(), QByteArray::fromStdString(qzsync::hashData(second).toString()),
        entry::file::Path(secondPath.toUtf8()), second.size(), dir.filePath("absent"),
        std::string());
    missing->setSessionId(id);
    probe = runJob(missing);
    ASSERT_EQ(probe->failures.size(), 1u);
    EXPECT_EQ(probe->failures[0].code, ErrorCode::CannotOpenFileError);
}

TEST_F(ListingJobsTest, aListingOfAnUnknownEntryFailsAsNotFound)
{
    const entry::Id other(QString("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    auto job = worker->makeJob<gt::GetFilesJob>(context(), 0, other);
    QSignalSpy downloaded(job.get(), &gt::GetFilesJob::downloaded);
    const auto probe = runJob(job);
    ASSERT_EQ(probe->failures.size(), 1u);
    EXPECT_EQ(downloaded.count(), 0);
    // The 404 is kept in domainError while the code stays the general network error. The path
    // reported is the bare entry id, because the listing is about an entry and not one file.
    EXPECT_EQ(probe->failures[0].code, ErrorCode::RequestNetworkError);
    EXPECT_EQ(probe->failures[0].path, entry::file::Path(other.toByteArray()));
    EXPECT_EQ(probe->failures[0].domainError, 404);
}

// Checks the static helper alone, with no cloud: one entry is expected, its id must be the asked
// one, and an error that came in is handed on.
TEST(GetFilesJob, checkResponseEntryWantsExactlyTheAskedEntry)
{
    const entry::Id id(kEntry);
    gt::Entry asked;
    asked.id = id.toByteArray();
    gt::Entry other;
    other.id = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    struct Row
    {
        const char *name;
        std::vector<gt::Entry> entries;
        // Empty means the response has to be accepted.
        std::string error;
    };
    // The count is judged before the id: two copies of the right entry are still refused, with got
    // 2 in the message.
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
    // A response that failed to parse holds no entries to count, so its own message has to come
    // through unchanged.
    const auto passed = gt::GetFilesJob::checkResponseEntry(
        pestd::make_unexpected(std::string("parse error")), id);
    ASSERT_FALSE(passed.has_value());
    EXPECT_EQ(passed.unwrap_error_as(), "parse error");
}

} // namespace
