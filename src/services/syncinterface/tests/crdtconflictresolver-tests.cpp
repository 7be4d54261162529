#include "syncinterface/crdtconflictresolver.h"

#include "entry/contentmetadata.h"
#include "entryfile/helper-functions.h"
#include "entryfile/pagemap.h"
#include "failing-file-system.h"
#include "filesystem/file-system.h"
#include "scene/model/scene.h"
#include "scene/pagefile/scenefile.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"
#include "testsupport/qstring-print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using crdtconflictresolver::Choice;
using crdtconflictresolver::Conflict;
using crdtconflictresolver::Kind;

QByteArray pageHeader(int version)
{
    return QByteArray("Corvantine .lines file, version=" + QByteArray::number(version))
        .leftJustified(43, ' ');
}

// A version-6 page file of an empty scene.
void writeV6Page(const QString &path, const Scene &scene)
{
    auto device = std::make_shared<QFile>(path);
    ASSERT_TRUE(device->open(QIODevice::WriteOnly));
    device->write(pageHeader(6));
    ASSERT_TRUE(SceneFile::writeV6({device, path}, &scene));
}

enum class PageCopy { Missing, V6, V5, Garbage };

void writeCopy(PageCopy copy, const QString &path, const Scene &scene)
{
    switch (copy) {
    case PageCopy::Missing:
        break;
    case PageCopy::V6:
        writeV6Page(path, scene);
        break;
    case PageCopy::V5:
        qztest::writeFile(path, pageHeader(5) + QByteArray(16, '\0'));
        break;
    case PageCopy::Garbage:
        qztest::writeFile(path, "not a page file");
        break;
    }
}

struct ResolverRow
{
    std::string name;
    PageCopy local;
    PageCopy remote;
    Choice expected;
    std::optional<QString> warningStart;
};

TEST(PageConflictResolver, DecidesByTheMigrationRecordsOfBothCopies)
{
    const std::vector<ResolverRow> rows = {
        // Equal migration records: no copy supersedes the other, the worker merges them.
        {"two equal version-6 copies", PageCopy::V6, PageCopy::V6, Choice::None, std::nullopt},
        // The cloud's older-format copy must not replace the local page, nor the reverse.
        {"version-6 here, version 5 in the cloud", PageCopy::V6, PageCopy::V5, Choice::None,
         QStringLiteral("File versions value(6) and value(5), keeping both copies")},
        {"version 5 here, version 6 in the cloud", PageCopy::V5, PageCopy::V6, Choice::None,
         QStringLiteral("File versions value(5) and value(6), keeping both copies")},
        {"unreadable header", PageCopy::V6, PageCopy::Garbage, Choice::Theirs,
         QStringLiteral("File versions value(6) and error(")},
        {"missing cloud copy", PageCopy::V6, PageCopy::Missing, Choice::Theirs,
         QStringLiteral("unable to open file: ")},
    };
    FileSystem fileSystem;
    for (const ResolverRow &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        const QString localPath = dir.filePath(QStringLiteral("page.qz"));
        const QString remotePath = localPath + QStringLiteral(".remote");
        Scene scene {scene::makeSceneHelpers};
        writeCopy(row.local, localPath, scene);
        writeCopy(row.remote, remotePath, scene);

        qztest::CategoryLogCapture log("qz.sync.conflict");
        EXPECT_EQ(crdtconflictresolver::resolvePageFiles(localPath, remotePath, Choice::Theirs),
                  row.expected);
        if (row.warningStart) {
            ASSERT_FALSE(log.records().empty());
            EXPECT_TRUE(log.records().back().message.startsWith(*row.warningStart))
                << log.records().back().message.toStdString();
        }
    }
}

TEST(ConflictResolvers, AreChosenByTheKindOfTheLocalFile)
{
    struct Row
    {
        const char *path;
        Kind kind;
    };
    for (const Row &row : {
             Row {"a/page.qz", Kind::Qz},
             Row {"a.content", Kind::Content},
             Row {"a.metadata", Kind::Metadata},
             Row {"a.pagedata", Kind::Pagedata},
             Row {"a/page-metadata.json", Kind::JSON},
             Row {"a.CONTENT", Kind::Undefined},
         }) {
        SCOPED_TRACE(row.path);
        const Conflict conflict {Choice::Theirs, entry::Id(), QString::fromLatin1(row.path), {}};
        EXPECT_EQ(conflict.kind(), row.kind);
    }
    // Each resolver refuses the other's kind.
    qztest::CategoryLogCapture log("qz.sync.conflict");
    EXPECT_EQ(crdtconflictresolver::content::resolve({Choice::Theirs, {}, "x.qz", "x.qz.remote"}),
              Choice::Theirs);
    EXPECT_EQ(crdtconflictresolver::resolve({Choice::Ours, {}, "x.content", "x.content.remote"}),
              Choice::Ours);
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList({"Kind::Qz not supported", "Kind::Content not supported"}));
}

QString newPageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A content object in format 2 whose page map holds the pages, written by one author.
QJsonObject format2(const QStringList &pages, const QString &author)
{
    PageMap map(crdt::Uuid::fromString(author.toUtf8()));
    for (const QString &page : pages)
        map.addPage(page, QStringLiteral("Blank"), -1, InsertMode::Normal);
    return QJsonObject {{"formatVersion", 2}, {"fileType", "notebook"}, {"cPages", map.toJson()}};
}

QJsonObject format1(const QStringList &pages)
{
    return QJsonObject {{"formatVersion", 1},
                        {"fileType", "notebook"},
                        {"pages", QJsonArray::fromStringList(pages)},
                        {"pageCount", pages.size()}};
}

QJsonArray tagsNamed(const QStringList &names, qint64 timestamp)
{
    QJsonArray tags;
    for (const QString &name : names)
        tags.append(QJsonObject {{"name", name}, {"timestamp", timestamp}});
    return tags;
}

class ContentConflict : public ::testing::Test
{
protected:
    QString local() const { return dir.filePath(QStringLiteral("doc.content")); }
    QString remote() const { return local() + QStringLiteral(".remote"); }
    void write(const QString &path, const QJsonObject &object)
    {
        ASSERT_TRUE(qztest::writeFile(path, QJsonDocument(object).toJson()));
    }
    QJsonObject read(const QString &path) const
    {
        return QJsonDocument::fromJson(qztest::readFile(path)).object();
    }
    static QStringList pagesOf(const QJsonObject &content)
    {
        PageMap map;
        readPageMap(content, map);
        return map.pageIds();
    }
    Choice resolve(Choice choice = Choice::Theirs)
    {
        return crdtconflictresolver::content::resolve(
            {choice, entry::Id(QStringLiteral("doc")), local(), remote()});
    }

    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    const QString ours = QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001");
    const QString theirs = QStringLiteral("bbbbbbbb-0000-0000-0000-000000000002");
};

TEST_F(ContentConflict, AnOlderFormatCopyIsConvertedAndBothPageMapsMerge)
{
    const QString first = newPageId();
    const QString second = newPageId();
    const QString cloudPage = newPageId();
    // The local copy is still in format 1; its templates come from the local page data.
    write(local(), format1({first, second}));
    qztest::writeFile(dir.filePath(QStringLiteral("doc.pagedata")), " P Lines \nP Grid\n\nstray\n");
    QJsonObject cloud = format2({cloudPage}, theirs);
    cloud.insert("tags", tagsNamed({"work"}, 10));
    cloud.insert("lastOpenedPage", 7);
    write(remote(), cloud);

    qztest::CategoryLogCapture log("qz.sync.conflict", true);
    EXPECT_EQ(resolve(), Choice::MergedOurs);
    const QJsonObject merged = read(local());
    EXPECT_EQ(merged.value("formatVersion").toInt(), 2);
    QStringList pages = pagesOf(merged);
    pages.sort();
    QStringList expected {first, second, cloudPage};
    expected.sort();
    EXPECT_EQ(pages, expected);
    PageMap map;
    readPageMap(merged, map);
    EXPECT_EQ(map.templateAt(map.indexOf(first)), "P Lines");
    EXPECT_EQ(map.templateAt(map.indexOf(second)), "P Grid");
    // With Theirs, the keys the merge does not decide come from the cloud's copy.
    EXPECT_EQ(merged.value("lastOpenedPage").toInt(), 7);
    EXPECT_EQ(merged.value("tags").toArray().size(), 1);
    EXPECT_FALSE(merged.contains("pageTags"));
    EXPECT_TRUE(log.messages(QtDebugMsg)
                    .contains(QStringLiteral("Converted our .content to v2 ") + local()));
    // The cloud's copy is left for sync to remove.
    EXPECT_EQ(read(remote()), cloud);
}

TEST_F(ContentConflict, TagsAreMergedOnlyWhereASideHasThem)
{
    QJsonObject here = format2({newPageId()}, ours);
    here.insert("tags", tagsNamed({"home"}, 20));
    write(local(), here);
    write(remote(), format2({newPageId()}, theirs));
    EXPECT_EQ(resolve(Choice::Ours), Choice::MergedOurs);
    const QJsonObject merged = read(local());
    EXPECT_EQ(merged.value("tags").toArray(), tagsNamed({"home"}, 20));
    EXPECT_FALSE(merged.contains("pageTags"));
    EXPECT_EQ(pagesOf(merged).size(), 2);
}

// Copies in format 1 keep the winning copy's page list, but a tag that either device added is
// kept whichever device the conflict is resolved on and whichever copy the proposal takes.
TEST_F(ContentConflict, TagsOfOlderFormatCopiesAreMergedWhicheverCopyWins)
{
    struct Row
    {
        const char *name;
        QJsonArray hereTags; // absent when empty
        QJsonArray thereTags;
        QJsonArray expectedTags;
    };
    const QJsonArray base = tagsNamed({"work"}, 10);
    QJsonArray withNew = base;
    withNew.prepend(QJsonObject {{"name", "urgent"}, {"timestamp", 50}});
    const std::vector<Row> rows = {
        {"tag added here, other tags untouched there", withNew, base, withNew},
        {"tag added there, other tags untouched here", base, withNew, withNew},
        {"first tag added here, none there",
         tagsNamed({"urgent"}, 50),
         {},
         tagsNamed({"urgent"}, 50)},
    };
    const QString herePage = newPageId();
    const QString therePage = newPageId();
    for (const Row &row : rows) {
        for (const Choice proposal : {Choice::Theirs, Choice::Ours}) {
            SCOPED_TRACE(std::string(row.name)
                         + (proposal == Choice::Ours ? " / Ours" : " / Theirs"));
            // The other device changed the page list: the proposed copy's list is kept.
            QJsonObject here = format1({herePage});
            QJsonObject there = format1({herePage, therePage});
            if (!row.hereTags.isEmpty())
                here.insert("tags", row.hereTags);
            if (!row.thereTags.isEmpty())
                there.insert("tags", row.thereTags);
            write(local(), here);
            write(remote(), there);
            const Choice choice = resolve(proposal);
            // What the document holds once the sync interface has carried the choice out.
            const QJsonObject result = read(choice == Choice::Theirs ? remote() : local());
            const QJsonObject &proposed = proposal == Choice::Ours ? here : there;
            // A proposed copy that already holds every tag is taken as it is.
            EXPECT_EQ(choice,
                      proposed.value("tags") == row.expectedTags ? proposal : Choice::MergedOurs);
            EXPECT_EQ(result.value("tags").toArray(), row.expectedTags);
            EXPECT_EQ(result.value("formatVersion").toInt(), 1);
            EXPECT_EQ(result.value("pages"), proposed.value("pages"));
        }
    }
}

QJsonArray pageTagsOn(const QString &page, const std::vector<std::pair<QString, qint64>> &tags)
{
    QJsonArray array;
    for (const auto &[name, timestamp] : tags)
        array.append(QJsonObject {{"name", name}, {"timestamp", timestamp}, {"pageId", page}});
    return array;
}

QString compact(const QJsonValue &array)
{
    return QString::fromUtf8(QJsonDocument(array.toArray()).toJson(QJsonDocument::Compact));
}

// The merged file holds each tag name once, and each page's tag names once a page, with the
// newest moment met for it, in both formats and whichever copy the proposal takes.
TEST_F(ContentConflict, AMergedFileHoldsEachTagNameOnce)
{
    struct Row
    {
        const char *name;
        QJsonArray hereTags;
        QJsonArray thereTags;
        QJsonArray herePageTags;
        QJsonArray therePageTags;
        QJsonArray expectedTags;
        QJsonArray expectedPageTags;
    };
    const QString page = QStringLiteral("00000000-0000-4000-8000-000000000001");
    QJsonArray newerThere = tagsNamed({"T"}, 15);
    newerThere.append(tagsNamed({"A"}, 10).first());
    QJsonArray olderHere = tagsNamed({"A"}, 10);
    olderHere.append(tagsNamed({"T"}, 5).first());
    const std::vector<Row> rows = {
        // T15 is taken as the cloud's newer tag while A10 is looked at; T5 then meets no T.
        {"a newer tag there taken before the older one here",
         olderHere,
         tagsNamed({"T"}, 15),
         {},
         {},
         newerThere,
         {}},
        {"the same on a page",
         {},
         {},
         pageTagsOn(page, {{"A", 10}, {"T", 5}}),
         pageTagsOn(page, {{"T", 15}}),
         {},
         pageTagsOn(page, {{"T", 15}, {"A", 10}})},
        {"one copy's page tags name a tag twice, the other has none",
         {},
         {},
         pageTagsOn(page, {{"X", 3}, {"X", 9}}),
         {},
         {},
         pageTagsOn(page, {{"X", 9}})},
    };
    for (const bool newerFormat : {false, true}) {
        for (const Row &row : rows) {
            for (const Choice proposal : {Choice::Theirs, Choice::Ours}) {
                SCOPED_TRACE(std::string(row.name) + (newerFormat ? " / format 2" : " / format 1")
                             + (proposal == Choice::Ours ? " / Ours" : " / Theirs"));
                QJsonObject here = newerFormat ? format2({page}, ours) : format1({page});
                QJsonObject there = newerFormat ? format2({page}, theirs) : format1({page});
                const auto insert
                    = [](QJsonObject &content, const char *key, const QJsonArray &tags) {
                          if (!tags.isEmpty())
                              content.insert(key, tags);
                      };
                insert(here, "tags", row.hereTags);
                insert(there, "tags", row.thereTags);
                insert(here, "pageTags", row.herePageTags);
                insert(there, "pageTags", row.therePageTags);
                write(local(), here);
                write(remote(), there);
                EXPECT_EQ(resolve(proposal), Choice::MergedOurs);
                const QJsonObject merged = read(local());
                EXPECT_EQ(compact(merged.value("tags")), compact(row.expectedTags));
                EXPECT_EQ(compact(merged.value("pageTags")), compact(row.expectedPageTags));
            }
        }
    }
}

QJsonArray tagsAt(const std::vector<std::pair<QString, qint64>> &tags)
{
    QJsonArray array;
    for (const auto &[name, timestamp] : tags)
        array.append(QJsonObject {{"name", name}, {"timestamp", timestamp}});
    return array;
}

QJsonArray joined(QJsonArray first, const QJsonArray &second)
{
    for (const QJsonValue &value : second)
        first.append(value);
    return first;
}

// Against the content this device last exchanged with the cloud, a tag that only one copy
// holds was added there unless the shared copy held it: then the other device removed it. The
// moments of the two devices' clocks decide nothing of it (the first device's clock an hour
// ahead of the second's here).
TEST_F(ContentConflict, TagsMergeAgainstTheContentBothCopiesCameFrom)
{
    struct Row
    {
        const char *name;
        QString key; // "tags" or "pageTags"
        QJsonArray shared;
        QJsonArray here;
        QJsonArray there;
        QJsonArray expected;
    };
    const QString page = QStringLiteral("0f0c5d8e-3a1b-4c2d-9e8f-7a6b5c4d3e2f");
    const QString otherPage = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
    const std::vector<Row> rows = {
        // The other device's tag came in by an earlier merge, then it added one more: the tag
        // added here is older than the tag both copies hold, and was never seen there.
        {"both added, one of them merged in already",
         "tags",
         {},
         tagsAt({{"kyxiop", 1798785760011}, {"rfdesy", 1798782151807}}),
         tagsAt({{"uqoajc", 1798785773983}, {"kyxiop", 1798785760011}}),
         tagsAt({{"uqoajc", 1798785773983}, {"kyxiop", 1798785760011}, {"rfdesy", 1798782151807}})},
        {"removed there, another added here",
         "tags",
         tagsAt({{"work", 1798782000000}}),
         tagsAt({{"urgent", 1798782100000}, {"work", 1798782000000}}),
         {},
         tagsAt({{"urgent", 1798782100000}})},
        {"removed here, another added there", "tags",
         tagsAt({{"work", 1798785000000}, {"home", 1798781000000}}),
         tagsAt({{"home", 1798781000000}}),
         tagsAt({{"urgent", 1798785900000}, {"work", 1798785000000}, {"home", 1798781000000}}),
         tagsAt({{"urgent", 1798785900000}, {"home", 1798781000000}})},
        // Removed there, then given again here: the newer intent stands.
        {"removed there, given again here",
         "tags",
         tagsAt({{"work", 1798782000000}}),
         tagsAt({{"work", 1798782300000}}),
         {},
         tagsAt({{"work", 1798782300000}})},
        {"page tags: removed there, another added here",
         "pageTags",
         pageTagsOn(page, {{"draft", 1798782000000}}),
         joined(pageTagsOn(otherPage, {{"final", 1798782100000}}),
                pageTagsOn(page, {{"draft", 1798782000000}})),
         {},
         pageTagsOn(otherPage, {{"final", 1798782100000}})},
    };
    const QString synced = entry::file::syncedContentPath(dir.path(), entry::Id("doc"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(synced).path()));
    const QString herePage = newPageId();
    for (const Row &row : rows) {
        // The imported documents of the older format and the notebooks of the newer one.
        for (const int format : {1, 2}) {
            SCOPED_TRACE(std::string(row.name) + " / format " + std::to_string(format));
            const auto copy = [&](const QJsonArray &tags, const QString &author) {
                QJsonObject content
                    = format == 1 ? format1({herePage}) : format2({herePage}, author);
                content.insert(row.key, tags);
                return content;
            };
            write(synced, copy(row.shared, ours));
            write(local(), copy(row.here, ours));
            write(remote(), copy(row.there, theirs));
            const Choice choice = resolve();
            const QJsonObject result = read(choice == Choice::Theirs ? remote() : local());
            EXPECT_EQ(compact(result.value(row.key)), compact(row.expected));
        }
    }
}

TEST_F(ContentConflict, FallsBackWhereNothingCanBeMerged)
{
    struct Row
    {
        const char *name;
        QByteArray localBytes;
        QByteArray remoteBytes;
        QStringList debugLines;
        QStringList warnings;
    };
    const QByteArray v1 = QJsonDocument(format1({newPageId()})).toJson();
    const QByteArray v2 = QJsonDocument(format2({newPageId()}, theirs)).toJson();
    const std::vector<Row> rows = {
        {"both in format 1",
         v1,
         v1,
         {"Only version 2 is supported for crdt resolution our=1 their=1"},
         {}},
        // An array is no content object, and no parse error either.
        {"an array", "[1, 2]", v2, {}, {}},
        {"not JSON", "{", v2, {}, {"Could not parse json file: " + local()}},
        {"empty", "", v2, {}, {"unable to read file: " + local()}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::writeFile(local(), row.localBytes);
        qztest::writeFile(remote(), row.remoteBytes);
        qztest::CategoryLogCapture log("qz.sync.conflict", true);
        EXPECT_EQ(resolve(), Choice::Theirs);
        EXPECT_EQ(qztest::readFile(local()), row.localBytes);
        for (const QString &line : row.debugLines)
            EXPECT_TRUE(log.messages(QtDebugMsg).contains(line)) << line.toStdString();
        const QStringList warnings = log.messages(QtWarningMsg);
        ASSERT_EQ(warnings.size(), row.warnings.size()) << warnings.join('|').toStdString();
        for (qsizetype i = 0; i < warnings.size(); ++i)
            EXPECT_TRUE(warnings[i].startsWith(row.warnings[i])) << warnings[i].toStdString();
    }
}

TEST_F(ContentConflict, AFailedWriteKeepsTheLocalFile)
{
    const QJsonObject here = format2({newPageId()}, ours);
    write(local(), here);
    write(remote(), format2({newPageId()}, theirs));
    fileSystem.fail(fstest::FailingFileSystem::Operation::WriteFile);
    qztest::CategoryLogCapture log("qz.sync.conflict");
    EXPECT_EQ(resolve(), Choice::Theirs);
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList({"Unable to write file " + local() + " - fallback to Choice::Theirs"}));
    EXPECT_EQ(read(local()), here);
}

TEST(ContentConflictPaths, OnlyContentFilesAreMerged)
{
    qztest::CategoryLogCapture log("qz.sync.conflict", true);
    EXPECT_EQ(crdtconflictresolver::content::resolve(
                  {Choice::Theirs, {}, "doc.content", "doc.content.cloud"}),
              Choice::Theirs);
    EXPECT_TRUE(log.messages(QtDebugMsg).contains("File not supported doc.content.cloud"));
}

} // namespace
