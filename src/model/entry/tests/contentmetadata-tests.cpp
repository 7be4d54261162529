/*
 * Tests how the JSON of a content file becomes document state and how that state is written back.
 * Many tests feed an object to setContentMetadata and read the document's getters, or take
 * contentMetadataJson and look at the keys; a few call the parsing functions directly. Two rules
 * run through them: bad or missing values fall back to a default instead of failing, and keys the
 * code does not know are carried over unchanged. Some warnings are part of the expected result and
 * are read from the category log.
 */
#include "entry/contentmetadata.h"
#include "entry/document.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using qztest::CategoryLogCapture;

QJsonObject object(const char *json)
{
    // Text that fails to parse gives an empty object without an error, so a typing slip in a
    // literal would quietly test the defaults.
    return QJsonDocument::fromJson(json).object();
}

class ContentMetadata : public DocumentTest
{ };

TEST_F(ContentMetadata, AnEmptyObjectGivesTheDefaults)
{
    const auto document = makeDocument();
    // Five bytes in the document's folder, because with no size key in the object the size is
    // taken from the files.
    writeFile(document->id().toString() + QStringLiteral("/x.qz"), "12345");
    document->setContentMetadata({});
    EXPECT_EQ(document->fileType(), Document::FileType::Notebook);
    EXPECT_EQ(document->formatVersion(), 1);
    EXPECT_EQ(document->pageCount(), 0);
    EXPECT_EQ(document->coverPageNumberSetting(), -1);
    EXPECT_EQ(document->orientation(), 2);
    EXPECT_EQ(document->zoomMode(), Document::ZoomMode::BestFit);
    EXPECT_EQ(document->customZoomScale(), 1.0);
    // The centre lies at half the default page height: 1872 / 2 = 936.
    EXPECT_EQ(document->customZoomCenter(), QPointF(0, 936));
    EXPECT_EQ(document->customZoomPageSize(), QSizeF(1404, 1872));
    EXPECT_EQ(document->epubLayout(), entry::file::EpubLayout());
    EXPECT_TRUE(document->viewBackgroundFilter().isEmpty());
    EXPECT_EQ(document->sizeInBytes(), 5) << "the size comes from the files";
}

TEST_F(ContentMetadata, FileTypeFromTheFilesOnDisk)
{
    const auto pdf = makeDocument();
    writeFile(pdf->id().toString() + QStringLiteral(".pdf"), "%PDF");
    // An empty type counts as none given, so the files beside the document decide: a .pdf here, an
    // .epub below.
    pdf->setContentMetadata(object(R"({"fileType": ""})"));
    EXPECT_EQ(pdf->fileType(), Document::FileType::Pdf);
    const auto epub = makeDocument();
    writeFile(epub->id().toString() + QStringLiteral(".epub"), "PK");
    epub->setContentMetadata({});
    EXPECT_EQ(epub->fileType(), Document::FileType::Ebook);
    // No PDF or EPUB lies beside this one, so the unknown type ends as a notebook, with one
    // warning.
    const auto other = makeDocument();
    CategoryLogCapture log("qz.document.entry");
    other->setContentMetadata(object(R"({"fileType": "scroll"})"));
    EXPECT_EQ(other->fileType(), Document::FileType::Notebook);
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
}

TEST_F(ContentMetadata, FormatVersions)
{
    const struct
    {
        const char *json;
        int expected;
    } rows[] = {
        {R"({"formatVersion": 0})", 1},   {R"({"formatVersion": -3})", 1},
        {R"({"formatVersion": "2"})", 1}, {R"({"formatVersion": 2.5})", 1},
        {R"({"formatVersion": 2})", 2},   {R"({})", 1},
    };
    // With 1 as the fallback, a rejected value and a missing key look alike here. The call with 7
    // shows that a missing key gives the caller's fallback and not a fixed 1.
    for (const auto &row : rows)
        EXPECT_EQ(readFormatVersion(object(row.json), 1), row.expected) << row.json;
    EXPECT_EQ(readFormatVersion({}, 7), 7);
}

TEST_F(ContentMetadata, LockedByPasswordWhateverItsValue)
{
    const auto document = makeDocument();
    document->setContentMetadata(object(R"({"lockedByPassword": false})"));
    // The presence of the key locks the document; its false is not looked at.
    EXPECT_TRUE(document->lockedByPassword());
}

TEST_F(ContentMetadata, PageCountsOfVersion1)
{
    const QString a = entry::createUuidString();
    const QString b = entry::createUuidString();
    const QString c = entry::createUuidString();
    const auto three = makeDocument();
    // A count of -1 has to be worked out: three listed ids give 3, and without a list the result
    // is 1.
    three->setContentMetadata(QJsonObject {{"pageCount", -1}, {"pages", QJsonArray {a, b, c}}});
    EXPECT_EQ(three->pageCount(), 3);
    const auto none = makeDocument();
    none->setContentMetadata(object(R"({"pageCount": -1})"));
    EXPECT_EQ(none->pageCount(), 1);
    const auto longer = makeDocument();
    longer->setContentMetadata(QJsonObject {{"pageCount", 4}, {"pages", QJsonArray {a}}});
    EXPECT_EQ(longer->pageCount(), 4);
    // A count above the length of the list wins, and the list is filled up from one id to four.
    EXPECT_EQ(longer->pageIds().size(), 4);
}

TEST_F(ContentMetadata, RedirectionMaps)
{
    // One bad entry drops the whole map, not just that entry. With five original pages -1 and 4
    // pass, while 5 and -2 fail; with no count, or a count of 0, even 0 is out of range.
    const struct
    {
        const char *json;
        QList<int> expected;
    } rows[] = {
        {R"({"redirectionPageMap": [0, 1, 5], "originalPageCount": 5})", {}},
        {R"({"redirectionPageMap": [0, -1, 4], "originalPageCount": 5})", {0, -1, 4}},
        {R"({"redirectionPageMap": [-2], "originalPageCount": 5})", {}},
        {R"({"redirectionPageMap": [0], "originalPageCount": 0})", {}},
        {R"({"redirectionPageMap": [0]})", {}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(redirectionMap(object(row.json)), row.expected) << row.json;
}

TEST_F(ContentMetadata, EntryTags)
{
    CategoryLogCapture log("qz.document.content");
    const std::vector<TagMoment> tags = entryTags(object(
        R"({"tags": [{"name": "a", "timestamp": 2}, {"name": "a", "timestamp": 3},
                     {"name": "", "timestamp": 1}, {"name": "b", "timestamp": 1}]})"));
    ASSERT_EQ(tags.size(), 2u);
    // The first of two equal names is kept, even though the second has the later timestamp.
    EXPECT_EQ(tags[0], TagMoment(QStringLiteral("a"), 2));
    EXPECT_EQ(tags[1], TagMoment(QStringLiteral("b"), 1));
    const QStringList warnings = log.messages(QtWarningMsg);
    EXPECT_TRUE(warnings.contains("Duplicate entry tag: a"));
    EXPECT_EQ(warnings.filter("Invalid tag: ").size(), 1);
}

TEST_F(ContentMetadata, TextAlignment)
{
    const auto document = makeDocument();
    document->setContentMetadata(object(R"({"textAlignment": "center"})"));
    EXPECT_EQ(document->epubLayout().textAlignment, 8);
    document->setContentMetadata(object(R"({"textAlignment": "left"})"));
    EXPECT_EQ(document->epubLayout().textAlignment, 1);
    // The layout is read, changed and set whole. The new value stays out of the written JSON,
    // which repeats the text read from the file.
    entry::file::EpubLayout layout = document->epubLayout();
    layout.textAlignment = 4;
    document->setEpubLayout(layout);
    EXPECT_EQ(document->contentMetadataJson().value("textAlignment"), QStringLiteral("left"))
        << "the key read stays";
}

TEST_F(ContentMetadata, UnknownKeysSurviveAndLastOpenedPageIsNeverWritten)
{
    const auto document = makeDocument();
    document->setContentMetadata(object(R"({"somethingNew": {"x": 1}, "lastOpenedPage": 4})"));
    EXPECT_EQ(document->metadata().lastOpenedPage(), 4);
    document->setLastOpenedPage(0);
    const QJsonObject written = document->contentMetadataJson();
    EXPECT_EQ(written.value("somethingNew"), object(R"({"x": 1})"));
    // The 4 comes from the object read earlier and is passed on; the page set to 0 does not reach
    // the content.
    EXPECT_EQ(written.value("lastOpenedPage").toInt(), 4);
}

// What a document writes back, read by another document, is written back the same: the
// keys it keeps of the file and the ones it writes itself together make the whole object.
TEST_F(ContentMetadata, WrittenContentReadAgainIsWrittenTheSame)
{
    struct Row
    {
        const char *name;
        QJsonObject content;
    };
    const std::vector<Row> rows = {
        {"format 1 with pages",
         QJsonObject {{"formatVersion", 1},
                      {"fileType", "pdf"},
                      {"pages", QJsonArray {entry::createUuidString(), entry::createUuidString()}},
                      {"originalPageCount", 2},
                      {"redirectionPageMap", QJsonArray {0, 1}},
                      {"margins", 50},
                      {"keyboardMetadata", object(R"({"count": 3})")},
                      {"somethingNew", 7}}},
        {"format 2",
         QJsonObject {{"formatVersion", 2},
                      {"fileType", "notebook"},
                      {"textAlignment", "left"},
                      {"viewBackgroundFilter", "dark"},
                      {"tags", QJsonArray {}},
                      {"somethingNew", object(R"({"x": [1, 2]})")}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto first = makeDocument();
        first->setContentMetadata(row.content);
        const QJsonObject written = first->contentMetadataJson();
        const auto second = makeDocument();
        second->setContentMetadata(written);
        // Whole objects are compared, so a key added, lost or changed on the second pass fails.
        EXPECT_EQ(second->contentMetadataJson(), written);
        // Guards the case the comparison above cannot see: both documents dropping the unknown
        // key.
        EXPECT_EQ(written.value("somethingNew"), row.content.value("somethingNew"));
    }
}

TEST_F(ContentMetadata, Version2WritesThePageMapOnly)
{
    const auto document = makeDocument();
    document->setContentMetadata(QJsonObject {{"formatVersion", 1},
                                              {"pages", QJsonArray {entry::createUuidString()}},
                                              {"originalPageCount", 1},
                                              {"redirectionPageMap", QJsonArray {0}}});
    // Raising the version moves the page list into cPages; the three old keys must go, or the file
    // would describe its pages twice.
    ASSERT_TRUE(document->setCurrentFormatVersion());
    const QJsonObject written = document->contentMetadataJson();
    EXPECT_FALSE(written.contains("pages"));
    EXPECT_FALSE(written.contains("redirectionPageMap"));
    EXPECT_FALSE(written.contains("originalPageCount"));
    EXPECT_TRUE(written.value("cPages").isObject());
    EXPECT_EQ(written.value("formatVersion").toInt(), 2);
}

TEST_F(ContentMetadata, FilterAndKeyboard)
{
    const auto document = makeDocument();
    document->setContentMetadata(
        object(R"({"viewBackgroundFilter": "sepia", "keyboardMetadata": {"count": 2}})"));
    // An empty filter takes the key out instead of writing an empty text.
    document->setViewBackgroundFilter(QString());
    QJsonObject written = document->contentMetadataJson();
    EXPECT_FALSE(written.contains("viewBackgroundFilter"));
    EXPECT_EQ(written.value("keyboardMetadata").toObject().value("count").toInt(), 2);
    document->setContentMetadata(object(R"({"keyboardMetadata": {"count": 5}})"));
    EXPECT_EQ(document->keyboardMetadata().value("count").toInt(), 5);
}

TEST_F(ContentMetadata, SizeInBytesIsText)
{
    const auto document = makeDocument();
    document->setContentMetadata(object(R"({"sizeInBytes": "12345"})"));
    EXPECT_EQ(document->sizeInBytes(), 12345);
    EXPECT_EQ(document->contentMetadataJson().value("sizeInBytes"), QStringLiteral("12345"));
    // The same size as a JSON number is not accepted and reads as 0, not 12345.
    document->setContentMetadata(object(R"({"sizeInBytes": 12345})"));
    EXPECT_EQ(document->sizeInBytes(), 0);
}

TEST_F(ContentMetadata, UndefinedFileTypeIsWrittenAsNotebook)
{
    const auto document = makeDocument();
    CategoryLogCapture log("qz.document.content");
    // Nothing was loaded, so no file type is set yet; writing falls back to notebook and warns
    // once.
    EXPECT_EQ(document->contentMetadataJson().value("fileType"), QStringLiteral("notebook"));
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
}

TEST_F(ContentMetadata, ConvertToVersion2)
{
    QJsonObject current = object(R"({"formatVersion": 2, "pages": ["x"]})");
    const QJsonObject before = current;
    // The object is changed in place, hence the copy taken above. Version 2 is left alone, even
    // with a stray pages key.
    convertToVersion2(current, {}, entrytest::testAuthor());
    EXPECT_EQ(current, before);
    const QString page = entry::createUuidString();
    QJsonObject older {{"pages", QJsonArray {page}}};
    // An object without a version counts as an older one. Its one page moves into cPages under the
    // same id, and the count of 1 is written beside it.
    convertToVersion2(older, {QStringLiteral("Blank")}, entrytest::testAuthor());
    EXPECT_FALSE(older.contains("pages"));
    EXPECT_EQ(older.value("formatVersion").toInt(), 2);
    EXPECT_EQ(older.value("pageCount").toInt(), 1);
    PageMap map(entrytest::testAuthor());
    map.loadJson(older.value("cPages").toObject());
    EXPECT_EQ(map.pageIds(), QList<QString> {page});
}

TEST_F(ContentMetadata, ZoomSignalsOnChangeOnly)
{
    const auto document = makeDocument();
    QSignalSpy zoom(document.get(), &Document::zoomModeChanged);
    QSignalSpy custom(document.get(), &Document::customZoomChanged);
    // A fresh document already holds the defaults, so an empty object changes nothing and stays
    // silent.
    document->setContentMetadata({});
    EXPECT_EQ(zoom.count(), 0);
    EXPECT_EQ(custom.count(), 0);
    document->setContentMetadata(object(R"({"zoomMode": "fitToWidth", "customZoomScale": 2})"));
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(custom.count(), 1);
}

} // namespace
