// Conflict copies settled by kind, and the sync state file kept only while it names its
// account.

#include "helper-fixture.h"

#include "syncinterface/metadata-resolver.h"

#include "entryfile/helper-functions.h"
#include "sync_core/common.h"
#include "sync_core/state-tree.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace syncinterfacetest;
using pefm::libs::syncinterface::ConflictResolvers;
using pefm::libs::syncinterface::SyncConflict;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The conflict of the entry's metadata file with the cloud's copy beside it, as the helper
// proposes it.
SyncConflict metadataConflict(const entry::Id &id, const QString &local)
{
    SyncConflict conflict;
    conflict.choice = SyncConflict::Theirs;
    conflict.entryId = id;
    conflict.localPath = local;
    conflict.remotePath = local + QStringLiteral(".remote");
    return conflict;
}

TEST(SyncConflictKind, theLocalPathsEndGivesTheKind)
{
    const std::vector<std::pair<QString, SyncConflict::Kind>> rows {
        {"/l/a/p.qz", SyncConflict::Qz},
        {"/l/a.metadata", SyncConflict::Metadata},
        {"/l/a/p-metadata.json", SyncConflict::JSON},
        {"/l/a.content", SyncConflict::Content},
        {"/l/a.pagedata", SyncConflict::Pagedata},
        {"/l/a.pdf", SyncConflict::Undefined},
        {"/l/a.QZ", SyncConflict::Undefined},
    };
    for (const auto &[local, kind] : rows) {
        SyncConflict conflict;
        conflict.localPath = local;
        EXPECT_EQ(conflict.kind(), kind) << local.toStdString();
    }
}

struct ConflictRow
{
    std::string name;
    // The resolver registered for page files, if any.
    std::optional<SyncConflict::Choice> answer;
    QByteArray localAfter;
    bool remoteStays;
    // Undecided reloads the entry, whose own store may ask for an upload.
    std::optional<bool> uploadsAgain;
};

// A page file changed on both sides: the registered resolver's choice is carried out, and
// without a resolver the cloud's copy replaces the local file.
TEST_F(HelperTest, aPageConflictIsCarriedOutAsItsResolverChooses)
{
    const std::vector<ConflictRow> rows {
        {"no resolver", std::nullopt, "theirs", false, false},
        {"ours", SyncConflict::Ours, "ours", false, true},
        {"merged into ours", SyncConflict::MergedOurs, "ours", false, true},
        {"theirs", SyncConflict::Theirs, "theirs", false, false},
        {"undecided", SyncConflict::None, "ours", true, std::nullopt},
    };
    const entry::Id id = writeDocument();
    makeHelper();
    const QString relative
        = id.toString() + QStringLiteral("/5d1e0c3b-2a49-4f87-9e6d-1c2b3a4d5e6f.qz");
    // The load's own upload request goes first.
    letTimerFire();
    markWholeLibrarySynced();
    for (const ConflictRow &row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(relative, "ours");
        writeFile(relative + QStringLiteral(".remote"), "theirs");
        ConflictResolvers resolvers;
        std::vector<SyncConflict> asked;
        if (row.answer) {
            resolvers[SyncConflict::Qz] = [&, answer = *row.answer](const SyncConflict &c) {
                asked.push_back(c);
                return answer;
            };
        }
        helper->setConflictResolvers(resolvers);
        record.executed.clear();
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        Q_EMIT record.proxy->documentFinished(
            id, {entry::file::Path(QByteArrayView((relative + ".remote").toUtf8()))}, {});
        EXPECT_EQ(readAll(path(relative)), row.localAfter);
        EXPECT_EQ(exists(relative + QStringLiteral(".remote")), row.remoteStays);
        if (row.answer) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked.front().choice, SyncConflict::Theirs);
            EXPECT_EQ(asked.front().entryId, id);
            EXPECT_EQ(asked.front().localPath, library->basePath() + relative);
        }
        if (row.localAfter == "theirs") {
            EXPECT_GE(QFileInfo(path(relative)).lastModified(), before);
        }
        letTimerFire();
        if (row.uploadsAgain) {
            EXPECT_EQ(!record.executed.empty(), *row.uploadsAgain);
        }
        if (row.uploadsAgain.value_or(false)) {
            EXPECT_TRUE(record.executed.front().request.toSync.contains(id));
        }
    }
}

TEST_F(HelperTest, conflictPathsFromTheLibraryAreTakenRelativeToItsRoot)
{
    const entry::Id id = writeDocument();
    makeHelper();
    const QString relative = id.toString() + QStringLiteral(".content");
    writeFile(relative, "ours");
    writeFile(relative + QStringLiteral(".remote"), "theirs");
    helper->updateConflictingFiles(id,
                                   {library->basePath() + relative + QStringLiteral(".remote")});
    EXPECT_EQ(readAll(path(relative)), QByteArray("theirs"));
}

// The metadata resolver leaves every proposal but Ours as it is; for Ours the cloud's copy
// wins only when the local one lay untouched for 50 days and the cloud's is a day newer.
TEST_F(HelperTest, theMetadataResolverKeepsOursUnlessTheCloudsIsClearlyNewerOfAnOldOne)
{
    constexpr qint64 kDay = 86'400'000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    struct Row
    {
        std::string name;
        SyncConflict::Choice proposal;
        std::optional<qint64> ours;
        std::optional<qint64> theirs;
        SyncConflict::Choice expected;
    };
    const std::vector<Row> rows {
        {"theirs stands", SyncConflict::Theirs, now, now, SyncConflict::Theirs},
        {"none stands", SyncConflict::None, now, now, SyncConflict::None},
        {"old ours, newer theirs", SyncConflict::Ours, now - 60 * kDay, now - 59 * kDay,
         SyncConflict::Theirs},
        {"lead under a day", SyncConflict::Ours, now - 60 * kDay, now - 60 * kDay + kDay - 3600000,
         SyncConflict::Ours},
        {"ours not old enough", SyncConflict::Ours, now - 49 * kDay, now, SyncConflict::Ours},
        {"ours implausible", SyncConflict::Ours, 0, now, SyncConflict::Ours},
        {"theirs in the future", SyncConflict::Ours, now - 60 * kDay, now + 2 * kDay,
         SyncConflict::Ours},
        {"remote missing", SyncConflict::Ours, now - 60 * kDay, std::nullopt, SyncConflict::Ours},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString local = writeFile(
            QStringLiteral("a.metadata"),
            QStringLiteral(R"({"lastModified":"%1"})").arg(row.ours.value_or(0)).toUtf8());
        QFile::remove(local + QStringLiteral(".remote"));
        if (row.theirs)
            writeFile(QStringLiteral("a.metadata.remote"),
                      QStringLiteral(R"({"lastModified":"%1"})").arg(*row.theirs).toUtf8());
        SyncConflict conflict;
        conflict.choice = row.proposal;
        conflict.localPath = local;
        conflict.remotePath = local + QStringLiteral(".remote");
        EXPECT_EQ(pefm::libs::syncinterface::metadata::resolve(conflict), row.expected);
    }
    SyncConflict content;
    content.localPath = path(QStringLiteral("a.content"));
    content.choice = SyncConflict::Ours;
    EXPECT_EQ(pefm::libs::syncinterface::metadata::resolve(content), SyncConflict::Ours);
}

// Two devices that changed different fields of one entry's metadata since they last shared it
// both keep their change, whichever of them meets the conflict; a field that both changed
// takes the value edited later, the cloud's when ours is not later: the field's own stamp
// tells, else the copy's lastModified, which a later tag of the entry also moves.
TEST_F(HelperTest, aMetadataFieldChangedOnOnlyOneDeviceKeepsThatDevicesValue)
{
    struct Change
    {
        QString key;
        QJsonValue value;
    };
    struct Row
    {
        std::string name;
        Change here;
        Change there;
        // When this device's copy changed, and the cloud's.
        std::string hereModified = "3000";
        std::string thereModified = "2000";
        // When each device changed its field, where it recorded that.
        std::string hereFieldModified {};
        std::string thereFieldModified {};
    };
    const std::string daysAhead
        = std::to_string(QDateTime::currentMSecsSinceEpoch() + 3 * 86'400'000LL);
    const QJsonObject base {{"lastModified", "1000"},
                            {"parent", ""},
                            {"pinned", false},
                            {"type", "DocumentType"},
                            {"visibleName", "Notes"}};
    const std::vector<Row> rows {
        {"rename against a move", {"visibleName", "Renamed"}, {"parent", "folder"}},
        {"trash against a drawing", {"parent", "trash"}, {"lastOpenedPage", 3}},
        {"move against a pin", {"parent", "folder"}, {"pinned", true}},
        {"rename against an earlier rename", {"visibleName", "Mine"}, {"visibleName", "Yours"}},
        {"rename against a later rename",
         {"visibleName", "Mine"},
         {"visibleName", "Yours"},
         "2000",
         "3000"},
        {"renames at the same time",
         {"visibleName", "Mine"},
         {"visibleName", "Yours"},
         "2000",
         "2000"},
        // A copy of this device stamped days ahead is not taken for the later one; the
        // cloud's copy stands whatever its stamp.
        {"rename from a clock days ahead",
         {"visibleName", "Mine"},
         {"visibleName", "Yours"},
         daysAhead,
         "2000"},
        // This device renamed first and tagged the entry after the other device's rename.
        {"rename, then a tag after a later rename",
         {"visibleName", "Mine"},
         {"visibleName", "Yours"},
         "3000",
         "2000",
         "1500",
         "2000"},
        {"rename after an earlier rename and a later tag",
         {"visibleName", "Mine"},
         {"visibleName", "Yours"},
         "2000",
         "3000",
         "2000",
         "1500"},
        {"move, then a page after a later move",
         {"parent", "folder"},
         {"parent", "trash"},
         "3000",
         "2000",
         "2500",
         "2600"},
    };
    const entry::Id id(QStringLiteral("7527de2b-870f-4202-ad59-6ab6825f1c06"));
    for (const Row &row : rows) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(row.name + (swapped ? " (resolved on the other device)" : ""));
            const Change &mine = swapped ? row.there : row.here;
            const Change &cloud = swapped ? row.here : row.there;
            QTemporaryDir library;
            const QString local = library.filePath(id.toString() + QStringLiteral(".metadata"));
            const QString synced = entry::file::syncedMetadataPath(library.path(), id);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(synced).path()));
            auto write = [](const QString &path, QJsonObject object, const Change &change,
                            const char *modified, const std::string &fieldModified = {}) {
                if (!change.key.isEmpty())
                    object.insert(change.key, change.value);
                if (!fieldModified.empty())
                    object.insert("fieldsModified",
                                  QJsonObject {{change.key, fieldModified.c_str()}});
                object.insert("lastModified", modified);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QJsonDocument(object).toJson());
            };
            const char *mineModified = (swapped ? row.thereModified : row.hereModified).c_str();
            const char *cloudModified = (swapped ? row.hereModified : row.thereModified).c_str();
            const std::string &mineField = swapped ? row.thereFieldModified : row.hereFieldModified;
            const std::string &cloudField
                = swapped ? row.hereFieldModified : row.thereFieldModified;
            write(synced, base, {}, "1000");
            write(local, base, mine, mineModified, mineField);
            write(local + QStringLiteral(".remote"), base, cloud, cloudModified, cloudField);

            const SyncConflict conflict = metadataConflict(id, local);
            const SyncConflict::Choice choice
                = pefm::libs::syncinterface::metadata::resolve(conflict);
            const bool sameField = mine.key == cloud.key;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            auto later = [now](const std::string &ours, const std::string &theirs) {
                return std::stoll(ours) > std::stoll(theirs) && std::stoll(ours) < now + 86'400'000;
            };
            const bool mineIsLater = later(mineModified, cloudModified);
            const bool mineEditedLater = later(mineField.empty() ? mineModified : mineField,
                                               cloudField.empty() ? cloudModified : cloudField);
            const bool mineKept = !sameField || mineEditedLater;
            EXPECT_EQ(choice, mineKept ? SyncConflict::MergedOurs : SyncConflict::Theirs);
            const QJsonObject result
                = QJsonDocument::fromJson(
                      readAll(choice == SyncConflict::Theirs ? conflict.remotePath : local))
                      .object();
            if (!sameField || !mineEditedLater) {
                EXPECT_EQ(result.value(cloud.key), cloud.value);
            }
            if (mineKept) {
                EXPECT_EQ(result.value(mine.key), mine.value);
                EXPECT_EQ(result.value("lastModified"),
                          QJsonValue(mineIsLater ? mineModified : cloudModified));
            }
            if (!mineField.empty() || !cloudField.empty()) {
                // The stamp goes with the value that was kept.
                const std::string &keptField = mineKept ? mineField : cloudField;
                EXPECT_EQ(result.value("fieldsModified").toObject().value(mine.key),
                          keptField.empty() ? QJsonValue() : QJsonValue(keptField.c_str()));
            }
            for (const QString &key : base.keys()) {
                if (key != mine.key && key != cloud.key && key != "lastModified") {
                    EXPECT_EQ(result.value(key), base.value(key)) << key.toStdString();
                }
            }

            if (choice == SyncConflict::Theirs) {
                // The cloud's copy taken whole is what both devices share from now on.
                EXPECT_EQ(readAll(synced), readAll(conflict.remotePath));
            }

            // Without the shared copy an edit that did not stamp its field tells nothing of it.
            QFile::remove(synced);
            write(local, base, mine, mineModified);
            EXPECT_EQ(pefm::libs::syncinterface::metadata::resolve(conflict), SyncConflict::Theirs);
        }
    }
}

// Without the copy both devices last shared (a library synced by an earlier version, or its
// copies lost), each field keeps the value stamped later: a rename made offline here is not
// undone by a tag or a rename made before it on the other device. Whichever device meets the
// conflict, both end with the same fields; an edit without its stamp loses to the cloud's.
TEST_F(HelperTest, withoutTheSharedCopyEachFieldKeepsItsLaterStampedEdit)
{
    struct Side
    {
        QJsonObject fields;
        QJsonObject stamps;
        const char *modified;
    };
    struct Row
    {
        std::string name;
        Side here;
        Side there;
        // The merge with this device's copy as ours; with the other's, when that differs.
        QJsonObject merged;
        std::optional<QJsonObject> mergedThere {};
    };
    const std::string daysAhead
        = std::to_string(QDateTime::currentMSecsSinceEpoch() + 3 * 86'400'000LL);
    const std::vector<Row> rows {
        {"rename against an earlier tag",
         {{{"visibleName", "Mine"}}, {{"visibleName", "3000"}}, "3000"},
         {{}, {}, "2500"},
         {{"visibleName", "Mine"}, {"fieldsModified", QJsonObject {{"visibleName", "3000"}}}}},
        // The other device tagged the document after the rename here: its lastModified is
        // later, its name is the old one it never edited.
        {"rename against a later tag",
         {{{"visibleName", "Mine"}}, {{"visibleName", "2000"}}, "2000"},
         {{}, {}, "3000"},
         {{"visibleName", "Mine"},
          {"lastModified", "3000"},
          {"fieldsModified", QJsonObject {{"visibleName", "2000"}}}},
         // Met there, the cloud's copy is taken whole, with its own lastModified.
         QJsonObject {{"visibleName", "Mine"},
                      {"lastModified", "2000"},
                      {"fieldsModified", QJsonObject {{"visibleName", "2000"}}}}},
        {"rename against an earlier rename",
         {{{"visibleName", "Mine"}}, {{"visibleName", "3000"}}, "3000"},
         {{{"visibleName", "Yours"}}, {{"visibleName", "2000"}}, "2000"},
         {{"visibleName", "Mine"},
          {"lastModified", "3000"},
          {"fieldsModified", QJsonObject {{"visibleName", "3000"}}}}},
        {"rename and an earlier pin",
         {{{"visibleName", "Mine"}}, {{"visibleName", "3000"}}, "3000"},
         {{{"pinned", true}}, {{"pinned", "2000"}}, "2000"},
         {{"visibleName", "Mine"},
          {"pinned", true},
          {"lastModified", "3000"},
          {"fieldsModified", QJsonObject {{"visibleName", "3000"}, {"pinned", "2000"}}}}},
        // A clock days ahead does not make this device's edit the later one; the cloud's copy
        // stands whatever its stamp, as with the shared copy.
        {"rename stamped days ahead against a rename",
         {{{"visibleName", "Mine"}}, {{"visibleName", daysAhead.c_str()}}, daysAhead.c_str()},
         {{{"visibleName", "Yours"}}, {{"visibleName", "2000"}}, "2000"},
         {{"visibleName", "Yours"}, {"fieldsModified", QJsonObject {{"visibleName", "2000"}}}},
         QJsonObject {{"visibleName", "Mine"},
                      {"fieldsModified", QJsonObject {{"visibleName", daysAhead.c_str()}}}}},
        // Edits of a version that did not stamp them: the cloud's copy stands.
        {"renames without stamps",
         {{{"visibleName", "Mine"}}, {}, "3000"},
         {{{"visibleName", "Yours"}}, {}, "2000"},
         {{"visibleName", "Yours"}, {"lastModified", "2000"}},
         QJsonObject {{"visibleName", "Mine"}, {"lastModified", "3000"}}},
    };
    const QJsonObject base {{"lastModified", "1000"},
                            {"parent", ""},
                            {"pinned", false},
                            {"type", "DocumentType"},
                            {"visibleName", "Notes"}};
    const entry::Id id(QStringLiteral("7527de2b-870f-4202-ad59-6ab6825f1c06"));
    for (const Row &row : rows) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(row.name + (swapped ? " (resolved on the other device)" : ""));
            const Side &mine = swapped ? row.there : row.here;
            const Side &cloud = swapped ? row.here : row.there;
            const QJsonObject &expected
                = swapped ? row.mergedThere.value_or(row.merged) : row.merged;
            QTemporaryDir library;
            const QString local = library.filePath(id.toString() + QStringLiteral(".metadata"));
            auto write = [&base](const QString &path, const Side &side) {
                QJsonObject object = base;
                for (auto field = side.fields.begin(); field != side.fields.end(); ++field)
                    object.insert(field.key(), field.value());
                if (!side.stamps.isEmpty())
                    object.insert("fieldsModified", side.stamps);
                object.insert("lastModified", side.modified);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QJsonDocument(object).toJson());
            };
            write(local, mine);
            write(local + QStringLiteral(".remote"), cloud);
            const QByteArray remote = readAll(local + QStringLiteral(".remote"));

            const SyncConflict conflict = metadataConflict(id, local);
            const SyncConflict::Choice choice
                = pefm::libs::syncinterface::metadata::resolve(conflict);
            const QString kept = choice == SyncConflict::Theirs ? conflict.remotePath : local;
            const QJsonObject result = QJsonDocument::fromJson(readAll(kept)).object();
            for (auto field = expected.begin(); field != expected.end(); ++field) {
                EXPECT_EQ(result.value(field.key()), field.value())
                    << field.key().toStdString() << ": " << readAll(kept).toStdString();
            }
            EXPECT_EQ(choice,
                      result == QJsonDocument::fromJson(remote).object()
                          ? SyncConflict::Theirs
                          : SyncConflict::MergedOurs);
            const QString synced = entry::file::syncedMetadataPath(library.path(), id);
            if (choice == SyncConflict::Theirs) {
                // The cloud's copy taken whole is what both devices share from now on.
                EXPECT_EQ(readAll(synced), remote);
            }
        }
    }
}

// A state file without its account's id cannot tell whose library it describes.
TEST_F(HelperTest, theStateFileIsKeptOnlyWhenItNamesItsAccount)
{
    struct Row
    {
        std::string name;
        std::optional<qint32> version;
        QByteArray bytes;
        bool kept;
    };
    const std::vector<Row> rows {
        {"version 8", 8, {}, true},
        {"version 7", 7, {}, false},
        {"unreadable", std::nullopt, "not a tree", false},
        {"missing", std::nullopt, {}, false},
    };
    makeHelper();
    const QString tree = qzsync::treeFilePath(library->basePath());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(tree);
        if (row.version) {
            QFile file(tree);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QDataStream stream(&file);
            qzsync::TreeMetadata metadata;
            metadata.version = *row.version;
            metadata.generation = 1;
            metadata.userId = QStringLiteral("auth0|owner");
            ASSERT_TRUE(qzsync::saveHeader(metadata, stream).has_value());
        } else if (!row.bytes.isEmpty()) {
            writeFile(QStringLiteral(".tree"), row.bytes);
        }
        helper->deleteTreeFile();
        EXPECT_EQ(QFileInfo::exists(tree), row.kept);
    }
}

} // namespace
