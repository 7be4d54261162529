/*
 * Checks how the collection and template content files read JSON, write it back and track unsaved
 * changes. Reading fills a file object from JSON and leaves it not dirty; a change to its tag list
 * marks it dirty until it is written.
 */
#include "entryfile/contentfiles.h"

#include "filesystem/file-system.h"
#include "testsupport/fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "entryfile-test-support.h"

#include <gtest/gtest.h>

namespace {

using entry::file::CollectionContentFile;
using entry::file::TemplateContentFile;

TEST(ContentFiles, ACollectionKeepsItsOtherKeys)
{
    CollectionContentFile file;
    const QJsonObject read = eftest::json(R"({"tags": [], "zoom": 2.5, "landscape": true})");
    EXPECT_TRUE(file.fromJson(read));
    // Keys besides the tags must come back unchanged, or saving would lose them.
    EXPECT_EQ(file.toJson(), read);
    EXPECT_FALSE(file.isDirty());
}

TEST(ContentFiles, AnEmptyTemplateFile)
{
    TemplateContentFile file;
    file.fromJson(QJsonObject());
    // Keys missing from the input are still written, with their empty values.
    EXPECT_EQ(file.toJson(), eftest::json(R"({"tags": [], "landscape": false, "categories": []})"));
}

TEST(ContentFiles, MalformedValuesReadAsEmpty)
{
    TemplateContentFile file;
    file.fromJson(
        eftest::json(R"({"tags": "work", "landscape": "yes", "categories": ["a", 3, "b"]})"));
    EXPECT_TRUE(file.tags().tags().empty());
    EXPECT_FALSE(file.isLandscape());
    // The number 3 becomes an empty string instead of being dropped, so the list keeps its length
    // and "b" its position.
    EXPECT_EQ(file.categories(), (QStringList {"a", "", "b"}));
    EXPECT_EQ(file.toJson().value("categories").toArray(), (QJsonArray {"a", "", "b"}));
    EXPECT_EQ(file.toJson().value("tags").toArray(), QJsonArray());
}

TEST(ContentFiles, TagChangesMarkTheFileDirty)
{
    qztest::TempDir dir;
    FileSystem fs;
    const QString path = dir.writeFile(QStringLiteral("c.content"),
                                       R"({"tags": [{"name": "a", "timestamp": 4}]})");
    CollectionContentFile file;
    ASSERT_TRUE(file.loadFromFile(fs, path));
    EXPECT_FALSE(file.isDirty());
    // The change goes through the list that tags() returns, so that list has to reach the file it
    // belongs to.
    file.tags().add(QStringLiteral("b"));
    EXPECT_TRUE(file.isDirty());
    ASSERT_TRUE(file.writeToFile(fs, path, 0));
    EXPECT_FALSE(file.isDirty());

    // A copy's list marks the copy, not the original.
    CollectionContentFile copy(file);
    copy.tags().add(QStringLiteral("c"));
    EXPECT_TRUE(copy.isDirty());
    EXPECT_FALSE(file.isDirty());
    TemplateContentFile templateFile;
    TemplateContentFile assigned;
    // Assignment is checked apart from copy construction: a list still tied to its source would
    // mark templateFile here.
    assigned = templateFile;
    assigned.tags().add(QStringLiteral("d"));
    EXPECT_TRUE(assigned.isDirty());
    EXPECT_FALSE(templateFile.isDirty());
}

} // namespace
