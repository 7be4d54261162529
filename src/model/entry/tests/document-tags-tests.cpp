/*
 * Pins down how a document orders, filters, signals and stores its tags. Where order matters, the
 * tag times are given by hand, through content metadata or the entry's own tags, so the results do
 * not depend on the clock. Page tags are tied to page ids, so the pages have to exist before a tag
 * is made. The last test alone works on a document that was stored and loaded again.
 */
#include "document/documenttags.h"
#include "entry/document.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using qztest::CategoryLogCapture;

class DocumentTagsTest : public DocumentTest
{
protected:
    // The format version comes before the page count so that the new pages go into the page map,
    // which some tests write back as cPages.
    std::shared_ptr<Document> withPages(int count)
    {
        auto document = makeDocument();
        document->setCurrentFormatVersion();
        document->setPageCount(count);
        return document;
    }
    PageTag tag(const Document &document, int page, const char *name, std::uint64_t time)
    {
        return PageTag(document.pageIdAt(page), QString::fromLatin1(name), time);
    }
};

TEST_F(DocumentTagsTest, LabelsNewestFirst)
{
    const auto document = withPages(2);
    document->tags().replace({TagMoment(QStringLiteral("b"), 5)});
    document->setContentMetadata(QJsonObject {
        {"formatVersion", 2},
        {"cPages", document->pageMap().toJson()},
        {"pageTags",
         QJsonArray {tag(*document, 0, "a", 3).toJson(), tag(*document, 1, "b", 9).toJson()}}});
    // On the pages, b carries the time 9 and a the time 3, hence b first.
    EXPECT_EQ(document->tagLabels(false), QStringList({"b", "a"}));
    EXPECT_EQ(document->tagLabels(true), QStringList({"b", "a"}));
    document->tags().replace(
        {TagMoment(QStringLiteral("b"), 5), TagMoment(QStringLiteral("c"), 20)});
    // c exists only among the entry's own tags, so it is the argument true that brings those in.
    // By time: c at 20, b at 5 and 9, a at 3.
    EXPECT_EQ(document->tagLabels(true), QStringList({"c", "b", "a"}));
}

TEST_F(DocumentTagsTest, IrrelevantLabelsGo)
{
    const auto document = withPages(2);
    document->setPageTags(QList<int> {0}, {QStringLiteral("A"), QStringLiteral("B")}, {});
    document->setPageTags(QList<int> {1}, {QStringLiteral("C")}, {});
    {
        CategoryLogCapture log("qz.document.tags");
        // B shares page 0 with the given label A and stays. C is found only on page 1, which lacks
        // A, so it is left out and named in the warning.
        const QStringList labels = document->tagLabels(false, {QStringLiteral("A")});
        EXPECT_FALSE(labels.contains("C"));
        EXPECT_TRUE(labels.contains("B"));
        EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"ignoring irrelevant tag: C"});
    }
    CategoryLogCapture quiet("qz.document.tags");
    EXPECT_EQ(document->tagLabels(false).size(), 3);
    EXPECT_TRUE(quiet.messages(QtWarningMsg).isEmpty());
}

TEST_F(DocumentTagsTest, PagesAndTheirTags)
{
    const auto document = withPages(2);
    EXPECT_TRUE(document->tagsForPage(5).isEmpty());
    EXPECT_FALSE(document->hasPageTags(5));
    QSignalSpy changes(document.get(), &Document::pageTagsChanged);
    document->setLastModified(1);
    // Page 7 does not exist and is passed over, so the one signal carries just the id of page 0.
    document->setPageTags(QList<int> {0, 7}, {QStringLiteral("x")}, {});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toStringList(), QStringList {document->pageIdAt(0)});
    EXPECT_GT(document->lastModified(), 1);
    EXPECT_EQ(document->tagsForPage(0), QStringList {"x"});
    document->setPageTags(QList<int> {0}, {}, {});
    EXPECT_TRUE(document->tagsForPage(0).isEmpty());
    EXPECT_TRUE(document->hasPageTags(0)) << "an emptied page keeps its entry";
}

TEST_F(DocumentTagsTest, NothingToSetChangesNothing)
{
    const auto document = withPages(1);
    document->setLastModified(1);
    QSignalSpy changes(document.get(), &Document::pageTagsChanged);
    // The page has no tags to lose, so an empty list is no edit: neither the signal nor the
    // modified time may move.
    document->setPageTags(QList<int> {0}, {}, {});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(document->lastModified(), 1);
}

TEST_F(DocumentTagsTest, JsonForQmlAndTheLibrary)
{
    const auto document = withPages(2);
    document->setVisibleName(QStringLiteral("Doc"));
    const QString gone = entry::createUuidString();
    PageTags tags;
    document->setContentMetadata(QJsonObject {
        {"formatVersion", 2},
        {"cPages", document->pageMap().toJson()},
        {"pageTags",
         QJsonArray {tag(*document, 0, "old", 1).toJson(), tag(*document, 1, "new", 5).toJson(),
                     tag(*document, 1, "b", 4).toJson()}}});
    const QJsonArray json = document->pageTagsAsJson();
    // One flat entry per tag, newest first: new at 5, b at 4, old at 1, which puts page 0 last.
    ASSERT_EQ(json.size(), 3);
    EXPECT_EQ(json.at(0).toObject().value("name"), QStringLiteral("new"));
    EXPECT_EQ(json.at(0).toObject().value("page").toInt(), 1);
    EXPECT_EQ(json.at(2).toObject().value("page").toInt(), 0);
    const std::vector<tags::PageTagsReport> reports = document->tagsByPageReports();
    ASSERT_EQ(reports.size(), 2u);
    const QJsonArray reportJson = pageTagsReportsToJson(reports);
    for (const QJsonValue &value : reportJson) {
        const QJsonObject report = value.toObject();
        EXPECT_TRUE(report.value("isPage").toBool());
        EXPECT_EQ(report.value("title"), QStringLiteral("Doc"));
        if (report.value("page").toInt() == 1) {
            // Tags are grouped by page here, and the report takes the newest time, 5 out of 5 and
            // 4. The labels come as b, new, the reverse of the flat list above.
            EXPECT_EQ(report.value("tags").toArray(), QJsonArray({"b", "new"}));
            EXPECT_EQ(report.value("timestamp").toDouble(), 5.0);
        }
    }
    Q_UNUSED(gone)
    Q_UNUSED(tags)
}

TEST_F(DocumentTagsTest, EntryTagChangesMarkTheContent)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
    const auto document = loadDocument(id);
    ASSERT_TRUE(document->store());
    // store() has cleared the mark, so the true that follows can come only from the added tag.
    EXPECT_FALSE(document->storesContent());
    document->addEntryTag(QStringLiteral("t"));
    EXPECT_TRUE(document->storesContent());
    ASSERT_TRUE(document->store());
    EXPECT_EQ(readJson(id.toString() + QStringLiteral(".content")).value("tags").toArray().size(),
              1);
}

} // namespace
