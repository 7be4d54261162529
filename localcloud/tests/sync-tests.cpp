// The sync calls on the wire through a plain HTTPS client: the root and its generation, blobs
// and schemas with their checksums and ranges, what is missing, and the reports.

#include "sync-fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lctest;

using LocalCloudSync = SyncFixture;

// Drives the sync service over HTTPS and checks status, headers and body of its replies. A test
// usually uploads blobs and schemas, then swaps the account's root to name them, and asks the
// cloud what is still missing. The root moves by compare and swap: a client sends the generation
// it last saw, and a swap that succeeds raises it by one. Walking from the root through its
// schemas gives the missing names, so tests that expect a complete library must upload both the
// schemas and the files they list. Two tests also alter or delete blob files in the server's data
// folder.
const QByteArray SomeHash = blobName("some root");

// Follows one account through its generations: no root, then 0 to 1, a refused second swap from 0,
// and 1 to 2. The refused swap must leave both hash and generation alone, which the last swap from
// 1 proves.
TEST_F(LocalCloudSync, newAccountHasNoRootUntilTheFirstSwap)
{
    const Response none = getRoot();
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.header("content-type"), "application/problem+json");
    EXPECT_EQ(none.problemId(), "sync/root-not-found");

    // Generation 0 stands for "no root yet".
    const Response first = putRoot(0, SomeHash);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_EQ(json(first).value("generation").toInteger(), 1);

    const Response root = getRoot();
    ASSERT_EQ(root.status, 200);
    // The checksum of a root reply covers the JSON body that was received, unlike that of a root
    // update, which covers the hash it names.
    EXPECT_TRUE(checksumMatches(root, root.body)) << root.header("x-goog-hash").toStdString();
    EXPECT_EQ(json(root).value("hash").toString().toLatin1(), SomeHash);
    EXPECT_EQ(json(root).value("generation").toInteger(), 1);
    EXPECT_EQ(json(root).value("schemaVersion").toInt(), 3);
    EXPECT_TRUE(json(root).value("hasMissingHashes").isBool());

    // A client that read before the swap loses.
    const Response stale = putRoot(0, blobName("other root"));
    // The root is read again after the 412, because a status alone would not show that the first
    // client's hash is still in place.
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(json(getRoot()).value("hash").toString().toLatin1(), SomeHash);
    const Response next = putRoot(1, blobName("other root"));
    EXPECT_EQ(json(next).value("generation").toInteger(), 2);
}

TEST_F(LocalCloudSync, rootUpdateRefusesWhatIsNotARootUpdate)
{
    // A root update is signed over the text of the hash it sets, not over its JSON. The rows with
    // malformed fields carry this checksum so that the field is what they are refused for; only
    // the last two rows are about the checksum itself.
    const QByteArray checksum = localcloud::googHashOf(SomeHash);
    const struct
    {
        const char *name;
        QByteArray body;
        QByteArray checksum;
        int status;
        const char *problem;
    } rows[] = {
        {"not JSON", "{", checksum, 400, "request/malformed-json"},
        {"upper-case hash", R"({"generation": 0, "hash": ")" + SomeHash.toUpper() + R"("})",
         checksum, 400, "request/invalid-field"},
        {"short hash", R"({"generation": 0, "hash": "abc"})", checksum, 400,
         "request/invalid-field"},
        {"negative generation", R"({"generation": -1, "hash": ")" + SomeHash + R"("})", checksum,
         400, "request/invalid-field"},
        {"fractional generation", R"({"generation": 0.5, "hash": ")" + SomeHash + R"("})", checksum,
         400, "request/invalid-field"},
        {"generation as text", R"({"generation": "0", "hash": ")" + SomeHash + R"("})", checksum,
         400, "request/invalid-field"},
        {"broadcast as text",
         R"({"broadcast": "yes", "generation": 0, "hash": ")" + SomeHash + R"("})", checksum, 400,
         "request/invalid-field"},
        {"checksum of the body", rootBody(0, SomeHash, true),
         localcloud::googHashOf(rootBody(0, SomeHash, true)), 400, "sync/invalid-checksum"},
        {"no checksum", rootBody(0, SomeHash, true), "", 400, "sync/invalid-checksum"},
    };
    for (const auto &row : rows) {
        // An empty checksum in a row means that the header is left out altogether, not sent with
        // an empty value.
        HttpsClient::Headers headers = identity();
        if (!row.checksum.isEmpty())
            headers.append(std::pair<QByteArray, QByteArray>("x-goog-hash", row.checksum));
        const Response reply = client->send("PUT", "/sync/v3/root", row.body, headers);
        EXPECT_EQ(reply.status, row.status) << row.name;
        EXPECT_EQ(reply.problemId().toStdString(), row.problem) << row.name;
    }
    // Refused updates must leave no trace: the account still has no root after all the rows.
    EXPECT_EQ(getRoot().status, 404);
    // Without a token nothing of the account is seen.
    EXPECT_EQ(client->get("/sync/v4/root").status, 401);
    // The body and the checksum are good here, so the missing identity is the only ground for the
    // 401.
    EXPECT_EQ(
        client
            ->send("PUT", "/sync/v3/root", rootBody(0, SomeHash, true), {{"x-goog-hash", checksum}})
            .status,
        401);
}

// Only an open range, from an offset to the end, is served in part. Of the 5000 bytes,
// "bytes=1024-" gives the 3976 from 1024 to 4999, while an offset of 5000 is one past the last
// byte and gets 416 with the size alone.
TEST_F(LocalCloudSync, blobDownloadServesRangesWithTheWholeObjectsChecksum)
{
    // The bytes step by 7 modulo 256, so neighbouring bytes differ and a reply that starts one
    // byte off does not compare equal. The last one is 4999 * 7 = 34993, which is 177 as an
    // unsigned byte.
    QByteArray data;
    for (int index = 0; index < 5000; ++index)
        data += char(index * 7);
    const QByteArray name = blobName(data);
    ASSERT_EQ(putBlob(data).status, 200);
    const QByteArray size = QByteArray::number(data.size());
    const struct
    {
        const char *name;
        QByteArray range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    } rows[] = {
        {"no range", {}, 200, data, {}},
        {"from the start", "bytes=0-", 206, data, "bytes 0-4999/" + size},
        {"the tail", "bytes=1024-", 206, data.mid(1024), "bytes 1024-4999/" + size},
        {"the last byte", "bytes=4999-", 206, data.right(1), "bytes 4999-4999/" + size},
        {"beyond the end", "bytes=5000-", 416, {}, "bytes */" + size},
        // Forms that clients never send get the whole object, which a client checks whole.
        {"closed range", "bytes=0-10", 200, data, {}},
        {"suffix range", "bytes=-10", 200, data, {}},
        {"two ranges", "bytes=0-1,5-", 200, data, {}},
        {"other unit", "items=3-", 200, data, {}},
    };
    for (const auto &row : rows) {
        const Response reply = getFile(name, row.range);
        EXPECT_EQ(reply.status, row.status) << row.name;
        // The status line needs a real reason phrase for 206 and 416 as much as for 200.
        EXPECT_NE(reply.reason, "Unknown") << row.name;
        // Rows answered with the whole object expect an empty value, so a Content-Range on a 200
        // fails the row.
        EXPECT_EQ(reply.header("content-range"), row.contentRange) << row.name;
        // A 416 carries no part of the object, so neither body nor checksum is compared.
        if (row.status == 416)
            continue;
        EXPECT_EQ(reply.body, row.body) << row.name;
        EXPECT_EQ(reply.header("accept-ranges"), "bytes") << row.name;
        // The checksum is held against all of the data even when the reply is a tail. A client
        // that resumes at 1024 can thus join its first 1024 bytes with the reply and check the
        // result as a whole.
        EXPECT_TRUE(checksumMatches(reply, data)) << row.name;
    }
}

// The checksum is the one taken when the blob was stored, not one of the file as it is now:
// a download need not read the whole blob before its first byte, and a blob that went bad on
// disk is found out by the client that checks it.
TEST_F(LocalCloudSync, blobDownloadAnswersWithTheChecksumOfWhatWasStored)
{
    const QByteArray data(300000, 'p');
    ASSERT_EQ(putBlob(data).status, 200);
    const QString file = QString::fromLatin1(blobName(data));
    // The blob is looked up by file name in all subfolders, so the test depends on the file being
    // named after the blob but not on the folder layout.
    QDirIterator blobs(server.dataFolder(), {file}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(blobs.hasNext());
    QFile stored(blobs.next());
    // Opening for reading as well keeps the contents; opening with WriteOnly alone would truncate
    // the file, and its size would change too.
    ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
    // One byte turns from p to q and the length stays at 300000, so nothing but the contents tells
    // the stored file from the upload.
    ASSERT_TRUE(stored.seek(1000));
    ASSERT_EQ(stored.write("q"), 1);
    stored.close();

    // The whole download includes the changed byte at 1000, the one-byte tail does not. Both must
    // carry the checksum of the data as uploaded, so one computed from the file at download time
    // would fail here.
    for (const QByteArray &range : {QByteArray(), QByteArray("bytes=299999-")}) {
        const Response reply = getFile(blobName(data), range);
        ASSERT_EQ(reply.status, range.isEmpty() ? 200 : 206) << range.toStdString();
        EXPECT_TRUE(checksumMatches(reply, data)) << range.toStdString();
    }
}

// Refused uploads come first and must store nothing; then the same data goes in under the same
// name with a good checksum. Checksum faults and a wrong content hash give 400, while a name that
// is not 64 lower-case hex digits gives 404.
TEST_F(LocalCloudSync, uploadsAreStoredOnlyWhenTheirChecksumAndNameHold)
{
    const QByteArray data = "the contents of a page";
    // A schema with a single child: its last field, 22, is the length of the data above in bytes.
    const QByteArray schema = "3\n" + blobName(data)
        + ":0:3f6c2a1e-0000-4000-8000-000000000001"
          ".content:0:22\n";
    // This hash is taken of an unrelated text, so the upload below succeeds only if schemas are
    // exempt from the check of name against content.
    const QByteArray schemaName = blobName("a v3 schema is named by its children's hashes");
    // A checksum without a value marks rows that must fail on the name, not on the checksum; an
    // empty QByteArray is a value of its own and stands for the upload without one. The name with
    // a path is "../" and 61 digits, 64 characters in all, so its length cannot be what gives it
    // away.
    const struct
    {
        const char *name;
        QByteArray blob;
        QByteArray body;
        QByteArray fileName;
        std::optional<QByteArray> checksum;
        int status;
        const char *problem;
    } rows[] = {
        {"wrong checksum", blobName(data), data, "a.content", localcloud::googHashOf("other"), 400,
         "sync/invalid-checksum"},
        {"no checksum", blobName(data), data, "a.content", QByteArray(), 400,
         "sync/invalid-checksum"},
        {"md5 only", blobName(data), data, "a.content", "md5=1B2M2Y8AsgTpgAmY7PhCfg==", 400,
         "sync/invalid-checksum"},
        {"checksum not four bytes", blobName(data), data, "a.content", "crc32c=AAAA", 400,
         "sync/invalid-checksum"},
        {"name is not the content's hash", blobName("else"), data, "a.content", std::nullopt, 400,
         "sync/hash-mismatch"},
        {"name in capitals", blobName(data).toUpper(), data, "a.content", std::nullopt, 404,
         "not-found"},
        {"name too short", blobName(data).left(63), data, "a.content", std::nullopt, 404,
         "not-found"},
        {"name with a path", "../" + blobName(data).left(61), data, "a.content", std::nullopt, 404,
         "not-found"},
    };
    for (const auto &row : rows) {
        const Response reply = putFile(row.blob, row.body, row.fileName, row.checksum);
        EXPECT_EQ(reply.status, row.status) << row.name;
        EXPECT_EQ(reply.problemId().toStdString(), row.problem) << row.name;
        // The form that clients recognise and send again, and only for checksums.
        EXPECT_EQ(reply.body.contains(R"("message":"invalid checksum")"),
                  std::string(row.problem) == "sync/invalid-checksum")
            << row.name;
    }
    // Several refused rows used this very name, so a 404 shows that none of them left the blob
    // behind.
    EXPECT_EQ(getFile(blobName(data)).status, 404);

    // A checksum field may hold several parts; the crc32c one counts.
    ASSERT_EQ(putFile(blobName(data), data, "a.content",
                      "md5=AAAAAAAAAAAAAAAAAAAAAA==, " + localcloud::googHashOf(data))
                  .status,
              200);
    EXPECT_EQ(getFile(blobName(data)).body, data);
    // A schema's name is not the hash of its text.
    const Response stored
        = putFile(schemaName, schema, "3f6c2a1e-0000-4000-8000-000000000001.docSchema");
    EXPECT_EQ(stored.status, 200) << stored.body.toStdString();
    EXPECT_EQ(getFile(schemaName).body, schema);

    // An empty blob is a blob like others: it is stored under the hash of no bytes, and its
    // CRC-32C is zero, which is still sent as a full four-byte field.
    const Response empty = putBlob({});
    EXPECT_EQ(empty.status, 200);
    const Response emptyBack = getFile(QByteArray(localcloud::EmptyContentHash.data(), 64));
    EXPECT_EQ(emptyBack.status, 200);
    EXPECT_EQ(emptyBack.header("x-goog-hash"), "crc32c=AAAAAA==");
}

// Builds a library of one root, one entry and two files, and leaves the second file out. The cloud
// has to read the root schema to find the entry, and the entry schema to find the file, before it
// can name what is missing.
TEST_F(LocalCloudSync, missingNamesAreFoundThroughTheRootsSchemas)
{
    const QByteArray content = "content", metadata = "metadata";
    const QByteArray entry = "3f6c2a1e-0000-4000-8000-000000000001";
    const QByteArray entrySchema = "3\n" + blobName(content) + ":0:" + entry + ".content:0:7\n"
        + blobName(metadata) + ":0:" + entry + ".metadata:0:8\n";
    const QByteArray entryName = blobName("entry " + entrySchema);
    // The entry's line gives its 2 children and their 15 bytes together, 7 of content and 8 of
    // metadata.
    const QByteArray rootSchema = "3\n" + entryName + ":80000000:" + entry + ":2:15\n";
    const QByteArray rootName = blobName("root " + rootSchema);
    ASSERT_EQ(putFile(rootName, rootSchema, "root.docSchema").status, 200);
    ASSERT_EQ(putFile(entryName, entrySchema, entry + ".docSchema").status, 200);
    ASSERT_EQ(putBlob(content).status, 200);
    ASSERT_EQ(putRoot(0, rootName).status, 200);

    EXPECT_TRUE(json(getRoot()).value("hasMissingHashes").toBool());
    const Response missing = client->get("/sync/v3/missing", identity());
    ASSERT_EQ(missing.status, 200);
    EXPECT_TRUE(checksumMatches(missing, missing.body));
    EXPECT_EQ(json(missing).value("hashes").toArray(),
              QJsonArray {QString::fromLatin1(blobName(metadata))});

    // The files are taken as raw JSON, so that elements which are not names, or not even strings,
    // can be sent as well.
    const auto check = [&](const QJsonArray &files) {
        return client->post("/sync/v3/check-files",
                            QJsonDocument(QJsonObject {{"filename", QString::fromLatin1(entry)},
                                                       {"files", files},
                                                       {"reason", "Logout"}})
                                .toJson(),
                            identity());
    };
    // This call goes by the names it is given and not by the root: a stored file and a stored
    // schema are left out of the answer, and the one never uploaded comes back.
    const Response checked
        = check({QString::fromLatin1(blobName(content)), QString::fromLatin1(blobName(metadata)),
                 QString::fromLatin1(rootName)});
    ASSERT_EQ(checked.status, 200);
    EXPECT_TRUE(checksumMatches(checked, checked.body));
    EXPECT_EQ(json(checked).value("missingFiles").toArray(),
              QJsonArray {QString::fromLatin1(blobName(metadata))});

    // The limit is 500 names in a call. None of the 500 numbers was uploaded as a blob, so all
    // their names come back as missing; the 501st name is a stored one, and the call is refused
    // for its length.
    QJsonArray most, tooMany;
    for (int index = 0; index < 500; ++index)
        most.append(QString::fromLatin1(blobName(QByteArray::number(index))));
    tooMany = most;
    tooMany.append(QString::fromLatin1(rootName));
    EXPECT_EQ(json(check(most)).value("missingFiles").toArray().size(), 500);
    EXPECT_EQ(check(tooMany).status, 400);
    EXPECT_EQ(check({"not a hash"}).status, 400);
    EXPECT_EQ(check({42}).status, 400);

    // The root does not move here. Its answer must turn complete through the upload alone, so a
    // result kept for generation 1 may not be served unchanged.
    ASSERT_EQ(putBlob(metadata).status, 200);
    EXPECT_FALSE(json(getRoot()).value("hasMissingHashes").toBool());
    EXPECT_TRUE(
        json(client->get("/sync/v3/missing", identity())).value("hashes").toArray().isEmpty());
}

// A library that changes upload by upload, its root moving now and then: after every step the
// cloud's missing names are those of a model that walks the whole library from scratch. The
// cloud remembers what earlier walks found, and that must never outlive what it stood on: an
// entry schema whose text is replaced under the same name, a blob that two entries share, a
// blob that arrives after the walk that missed it.
TEST_F(LocalCloudSync, missingNamesFollowEveryChangeOfTheLibrary)
{
    constexpr int Files = 8, Entries = 4, Steps = 40;
    // The seeds share one server and account, so the generation runs on through all of them;
    // starting again from 0 with the second seed would be refused as stale.
    qint64 generation = 0;
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // Each seed's names are its own: what one seed uploaded is not there for the next.
        const QByteArray salt = QByteArray::number(seed) + ' ';
        const auto fileBody = [&](int file) { return salt + "file " + QByteArray::number(file); };
        // The number is appended as the last digit of the id, so the entries must stay below 10
        // for the id to keep its length.
        const auto entryId = [](int entry) {
            return QByteArray("3f6c2a1e-0000-4000-8000-00000000000") + QByteArray::number(entry);
        };
        // Not the hash of its text: a replaced text keeps the name.
        const auto entryName
            = [&](int entry) { return blobName(salt + "entry " + QByteArray::number(entry)); };
        // The generator's sequence is fixed by the standard, and taking a plain remainder avoids
        // the library's distributions, whose results may differ between implementations. A failing
        // seed and step can therefore be run again as they were.
        std::mt19937 random(seed);
        const auto pick = [&](int count) { return int(random() % unsigned(count)); };
        // These four are the model: the names stored so far, the files in the latest text of an
        // entry schema, and the entries and name of the current root. They are updated only after
        // the server has accepted the change.
        std::set<QByteArray> uploaded;
        std::map<int, std::vector<int>> entryFiles;
        std::vector<int> rootEntries;
        QByteArray rootName;
        for (int step = 0; step < Steps; ++step) {
            SCOPED_TRACE(::testing::Message() << "step " << step);
            // Twice as many uploads as root moves: most roots are read between uploads.
            const int kind = step == 0 ? 2 : pick(5) / 2;
            // Of the five picks, 0 and 1 upload a file, 2 and 3 an entry schema, and 4 moves the
            // root. Step 0 is forced to move it, since the checks at the end of a step need a root
            // to read.
            if (kind == 0) {
                const QByteArray body = fileBody(pick(Files));
                ASSERT_EQ(putBlob(body).status, 200);
                uploaded.insert(blobName(body));
            } else if (kind == 1) {
                const int entry = pick(Entries);
                // Both picks may be the same file, and other entries may hold it too, so one
                // upload can settle several places at once.
                std::vector<int> files {pick(Files), pick(Files)};
                QByteArray text = "3\n";
                for (const int file : files)
                    text += blobName(fileBody(file)) + ":0:" + entryId(entry) + ".f"
                        + QByteArray::number(file) + ":0:6\n";
                // A later step may send another text under this same name. The files of the old
                // text then no longer count, which is why the model replaces its list instead of
                // adding to it.
                ASSERT_EQ(putFile(entryName(entry), text, entryId(entry) + ".docSchema").status,
                          200);
                uploaded.insert(entryName(entry));
                entryFiles[entry] = files;
            } else {
                rootEntries = {pick(Entries), pick(Entries), pick(Entries)};
                QByteArray text = "3\n";
                for (const int entry : rootEntries)
                    text += entryName(entry) + ":80000000:" + entryId(entry) + ":2:12\n";
                // The step is part of the name, so a root that picks the same entries again is a
                // new name and is not taken for one uploaded earlier.
                rootName = blobName(salt + "root " + text + QByteArray::number(step));
                // One root in four, on average, is set without its schema being uploaded. Then its
                // own name is the only one missing, as its entries cannot be known.
                if (pick(4) != 0) {
                    ASSERT_EQ(putFile(rootName, text, "root.docSchema").status, 200);
                    uploaded.insert(rootName);
                }
                ASSERT_EQ(putRoot(generation, rootName).status, 200);
                ++generation;
            }
            // The expected names are worked out afresh after a step, from the root down. The
            // helper notes a name that is not stored and tells whether the walk may go on below
            // it: an absent entry schema adds its own name but none of its files.
            std::set<std::string> expected;
            const auto need = [&](const QByteArray &name) {
                if (uploaded.count(name) == 0)
                    expected.insert(name.toStdString());
                return uploaded.count(name) > 0;
            };
            if (need(rootName)) {
                for (const int entry : rootEntries) {
                    if (!need(entryName(entry)))
                        continue;
                    for (const int file : entryFiles[entry])
                        need(blobName(fileBody(file)));
                }
            }
            // Both sides are sets, so neither the order of the names nor a repeated one matters.
            std::set<std::string> found;
            for (const QJsonValue &name :
                 json(client->get("/sync/v3/missing", identity())).value("hashes").toArray())
                found.insert(name.toString().toStdString());
            ASSERT_EQ(found, expected);
            // The flag on the root must agree with the list at the same moment, true exactly when
            // the list has names.
            EXPECT_EQ(json(getRoot()).value("hasMissingHashes").toBool(), !expected.empty());
        }
    }
}

// A blob's index row can reach the disk before its name does, which a power loss between
// the two would leave behind: such a blob counts as missing, so that a client sends it again.
TEST_F(LocalCloudSync, anIndexedBlobWhoseFileIsGoneIsMissing)
{
    const QByteArray content = "content";
    const QByteArray entry = "3f6c2a1e-0000-4000-8000-000000000001";
    const QByteArray entrySchema = "3\n" + blobName(content) + ":0:" + entry + ".content:0:7\n";
    const QByteArray entryName = blobName("entry " + entrySchema);
    const QByteArray rootSchema = "3\n" + entryName + ":80000000:" + entry + ":1:7\n";
    const QByteArray rootName = blobName("root " + rootSchema);
    ASSERT_EQ(putFile(rootName, rootSchema, "root.docSchema").status, 200);
    ASSERT_EQ(putFile(entryName, entrySchema, entry + ".docSchema").status, 200);
    ASSERT_EQ(putBlob(content).status, 200);
    ASSERT_EQ(putRoot(0, rootName).status, 200);
    // The library is complete first, so that the removed file is the only cause of the change
    // further down.
    EXPECT_FALSE(json(getRoot()).value("hasMissingHashes").toBool());

    const QString file = QString::fromLatin1(blobName(content));
    QDirIterator blobs(server.dataFolder(), {file}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(blobs.hasNext());
    ASSERT_TRUE(QFile::remove(blobs.next()));
    // The new process starts without anything the old one held in memory, so its answer rests on
    // what the data folder still holds.
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();

    EXPECT_TRUE(json(getRoot()).value("hasMissingHashes").toBool());
    EXPECT_EQ(json(client->get("/sync/v3/missing", identity())).value("hashes").toArray(),
              QJsonArray {QString::fromLatin1(blobName(content))});
    // Sending the blob again must put the file back although its name was stored before; an upload
    // skipped as already known would leave it missing.
    ASSERT_EQ(putBlob(content).status, 200);
    EXPECT_FALSE(json(getRoot()).value("hasMissingHashes").toBool());
}

// Makes a sync report with the given number of messages, the part whose limit the tests probe. The
// times do not fit 32 bits and are cast to qint64 to select the 64-bit constructor of QJsonValue.
QByteArray reportBody(int messages)
{
    QJsonArray list;
    for (int index = 0; index < messages; ++index)
        list.append(QJsonObject {{"detail", "detail"},
                                 {"path", "a.content"},
                                 {"time", qint64(1700000000000)},
                                 {"type", "syncinfo:Note"}});
    return QJsonDocument(QJsonObject {{"currentGeneration", 3},
                                      {"id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                                      {"lastSyncTime", qint64(1700000000000)},
                                      {"loadedGeneration", 2},
                                      {"loadedTreeVersion", 1},
                                      {"messages", list},
                                      {"minimalSync", false},
                                      {"result", "Success"},
                                      {"schemaVersion", 3}})
        .toJson();
}

TEST_F(LocalCloudSync, reportsAreStoredForTheAccountToReadBack)
{
    // Two messages are accepted, while 101 messages and a JSON array in place of the object are
    // refused. The list read back then holds one report, so the refused ones were not stored.
    EXPECT_EQ(client->post("/sync/reports/v1", reportBody(2), identity()).status, 200);
    EXPECT_EQ(client->post("/sync/reports/v1", reportBody(101), identity()).status, 400);
    EXPECT_EQ(client->post("/sync/reports/v1", "[]", identity()).status, 400);
    const Response reports
        = client->get("/localcloud/v1/reports", HttpsClient::bearer(device.userToken));
    ASSERT_EQ(reports.status, 200);
    const QJsonArray list = json(reports).value("reports").toArray();
    ASSERT_EQ(list.size(), 1);
    // The body names no device, so this comes from the identity that the report was sent with.
    EXPECT_EQ(list[0]["deviceID"].toString(), "desktop-1");
    EXPECT_EQ(list[0]["report"]["result"].toString(), "Success");
    EXPECT_EQ(list[0]["report"]["messages"].toArray().size(), 2);
    EXPECT_EQ(client->get("/localcloud/v1/reports").status, 401);
}

// Starts the server with reports turned off and blobs limited to 1000 bytes, by overriding the
// options that the fixture asks for.
class LocalCloudSyncRefusingReports : public SyncFixture
{
protected:
    localcloud::testing::ServerOptions options() override
    {
        localcloud::testing::ServerOptions options;
        options.extraArguments = {"--refuse-reports", "--max-blob-size", "1000"};
        return options;
    }
};

TEST_F(LocalCloudSyncRefusingReports, reportsAreGoneAndLargeBlobsRefused)
{
    // A report of this form is accepted by a server with default options, so the 410 is due to the
    // option.
    EXPECT_EQ(client->post("/sync/reports/v1", reportBody(1), identity()).status, 410);
    // The limit itself still fits: 1000 bytes are stored and 1001 are refused.
    EXPECT_EQ(putBlob(QByteArray(1000, 'a')).status, 200);
    // Refused on its head, before the body is read.
    const Response large = putBlob(QByteArray(1001, 'a'));
    EXPECT_EQ(large.status, 413);
    EXPECT_EQ(getFile(blobName(QByteArray(1001, 'a'))).status, 404);
    // A client that sends its whole body before reading (as Qt's network access does) reads
    // the refusal too, beyond what the service reads of other refused requests.
    const QByteArray huge(24 * 1024 * 1024, 'b');
    // The client must get the 413 after sending 24 MiB, not a broken connection, so the error text
    // is printed if the status differs.
    const Response sentWhole = putBlob(huge);
    EXPECT_EQ(sentWhole.status, 413) << sentWhole.errorString.toStdString();
    EXPECT_EQ(getFile(blobName(huge)).status, 404);
}

} // namespace
