/*
 * Checks how MetadataFile turns a JSON object into typed values and back. Reading is lenient: a
 * missing key or a value of the wrong type gives a default, and old type names are understood,
 * while writing uses one fixed form. Unknown keys pass through untouched. Setters report whether a
 * value changed and mark the object dirty, and reading clears that mark.
 */
#include "entryfile/metadatafile.h"

#include "entryfile-test-support.h"

#include "filesystem/file-system.h"
#include "testsupport/fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writing fills in the keys that were missing, but reading an incomplete file does not make the
// object dirty. Times default to 0 and are written as strings, while the last opened page is the
// number -1.
TEST(MetadataFile, ANameAlone)
{
    const MetadataFile file(eftest::json(R"({"visibleName": "Notes"})"));
    EXPECT_EQ(file.type(), MetadataFile::UnknownType);
    EXPECT_EQ(file.lastModified(), 0);
    EXPECT_EQ(file.lastOpened(), 0);
    EXPECT_EQ(file.lastOpenedPage(), -1);
    EXPECT_FALSE(file.isDirty());
    EXPECT_EQ(file.toJson(), eftest::json(R"({"type": "UnknownType", "lastModified": "0",
                                      "createdTime": "0", "visibleName": "Notes",
                                      "pinned": false, "parent": "", "new": false,
                                      "source": "", "lastOpened": "0",
                                      "lastOpenedPage": -1})"));
}

// The comparison is exact in case, and the template type has no short form: "document" is known,
// "template" and "documenttype" are not. An unknown name gives UnknownType rather than an error.
TEST(MetadataFile, TypeNames)
{
    const struct
    {
        const char *text;
        MetadataFile::Type type;
    } rows[] = {
        {"DocumentType", MetadataFile::DocumentType},
        {"DOC", MetadataFile::DocumentType},
        {"document", MetadataFile::DocumentType},
        {"CollectionType", MetadataFile::CollectionType},
        {"COL", MetadataFile::CollectionType},
        {"collection", MetadataFile::CollectionType},
        {"TemplateType", MetadataFile::TemplateType},
        {"template", MetadataFile::UnknownType},
        {"documenttype", MetadataFile::UnknownType},
        {"", MetadataFile::UnknownType},
    };
    for (const auto &row : rows)
        EXPECT_EQ(MetadataFile::typeFromString(QString::fromLatin1(row.text)), row.type)
            << row.text;
    // A short name is not kept: the next write replaces it with the full one.
    const MetadataFile doc(eftest::json(R"({"type": "DOC"})"));
    EXPECT_EQ(doc.toJson().value("type"), "DocumentType");
}

TEST(MetadataFile, TimesAreDecimalStrings)
{
    // A JSON number is not accepted as a time, even a plausible one: lastModified reads as 0 and
    // is written back as "0". Text that is not a number also gives 0.
    const MetadataFile file(
        eftest::json(R"({"lastModified": 1700000000000, "createdTime": "1600000000000",
                  "lastOpened": "x"})"));
    EXPECT_EQ(file.lastModified(), 0);
    EXPECT_EQ(file.createdTime(), 1600000000000);
    EXPECT_EQ(file.lastOpened(), 0);
    EXPECT_EQ(file.toJson().value("lastModified"), "0");

    // Without a lastOpened key the time of the last modification stands in for it.
    const MetadataFile withoutLastOpened(eftest::json(R"({"lastModified": "42"})"));
    EXPECT_EQ(withoutLastOpened.lastOpened(), 42);
}

TEST(MetadataFile, DocumentKeys)
{
    // A flag that is false is left out of the output, so a file that had it as false loses the
    // key.
    MetadataFile file(eftest::json(R"({"type": "DocumentType", "convertLegacyFailed": false,
                                "lastOpenedPage": 4})"));
    EXPECT_FALSE(file.toJson().contains("convertLegacyFailed"));
    EXPECT_EQ(file.toJson().value("lastOpenedPage"), 4);
    // Reading never clears the flag once it was read as set.
    file.fromJson(eftest::json(R"({"type": "DocumentType", "convertLegacyFailed": true})"));
    // Reads into the same object again, this time without the keys. What is missing keeps its
    // earlier value instead of going back to a default.
    file.fromJson(eftest::json(R"({"type": "DocumentType"})"));
    EXPECT_TRUE(file.convertLegacyFailed());
    EXPECT_EQ(file.toJson().value("convertLegacyFailed"), true);
    // Kept from before, as the key is missing.
    EXPECT_EQ(file.lastOpenedPage(), 4);

    // These three keys belong to documents. A folder drops them on writing, although they were in
    // the object it was read from.
    const MetadataFile folder(eftest::json(R"({"type": "CollectionType", "lastOpened": "5",
                                        "lastOpenedPage": 2, "convertLegacyFailed": true})"));
    for (const char *key : {"lastOpened", "lastOpenedPage", "convertLegacyFailed"})
        EXPECT_FALSE(folder.toJson().contains(QLatin1String(key))) << key;
}

// "pinned" is a known key with a value of the wrong type. It reads as false and is not put among
// the unknown keys, or the old "yes" could compete with the current value on writing.
TEST(MetadataFile, UnknownKeysStayAndKnownOnesAreNotDoubled)
{
    const QJsonObject read = eftest::json(R"({"visibleName": "a", "deviceColor": {"r": 1},
                                       "pinned": "yes"})");
    const MetadataFile file(read);
    const QJsonObject written = file.toJson();
    EXPECT_EQ(written.value("deviceColor"), read.value("deviceColor"));
    EXPECT_EQ(written.value("pinned"), false);
    EXPECT_EQ(file.remainder().keys(), QStringList {"deviceColor"});
}

TEST(MetadataFile, SettersReportChanges)
{
    MetadataFile file;
    // An empty name and page -1 are the defaults of a new object, so setting them changes nothing
    // and leaves it clean.
    EXPECT_FALSE(file.setVisibleName(QString()));
    EXPECT_FALSE(file.setLastOpenedPage(-1));
    EXPECT_FALSE(file.isDirty());
    EXPECT_TRUE(file.setVisibleName(QStringLiteral("x")));
    EXPECT_TRUE(file.isDirty());
    EXPECT_TRUE(file.setType(MetadataFile::TemplateType));
    EXPECT_TRUE(file.setParent("trash"));
    EXPECT_TRUE(file.setPinned(true));
    // Reading the object's own output clears the dirty mark like any other read, and the values
    // set before survive.
    file.fromJson(file.toJson());
    EXPECT_FALSE(file.isDirty());
    EXPECT_EQ(file.parent(), QByteArray("trash"));
    file.markDirty();
    EXPECT_TRUE(file.isDirty());
}

// A name from outside is cut where it comes in, read or set, to what a card can show.
TEST(MetadataFile, ANameLongerThanTheBoundIsCutToIt)
{
    // Four bytes in UTF-8, but two QChars in a QString. The bound counts QChars, so a cut can fall
    // between the two.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x9D");
    struct Row
    {
        const char *name;
        QString visibleName;
        QString expected;
    };
    const QString atBound(entry::MaxVisibleNameLength, u'a');
    // With a bound of N, N-1 letters and a pair make N+1 QChars. Cutting at N would leave half the
    // pair, so the result has N-1. In the last row N-2 letters and the pair fill the bound
    // exactly, and just the "z" goes.
    const std::vector<Row> rows {
        {"short", QStringLiteral("Notes"), QStringLiteral("Notes")},
        {"at the bound", atBound, atBound},
        {"one past the bound", atBound + u'b', atBound},
        {"a million characters", QString(1'000'000, u'n'),
         QString(entry::MaxVisibleNameLength, u'n')},
        // The last character would be half of a pair: the pair goes whole.
        {"pair across the bound", atBound.left(entry::MaxVisibleNameLength - 1) + emoji,
         atBound.left(entry::MaxVisibleNameLength - 1)},
        {"pair ending at the bound", atBound.left(entry::MaxVisibleNameLength - 2) + emoji + u'z',
         atBound.left(entry::MaxVisibleNameLength - 2) + emoji},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject object;
        object.insert(QStringLiteral("visibleName"), row.visibleName);
        const MetadataFile read(object);
        EXPECT_EQ(read.visibleName(), row.expected);
        // The cut name is also what gets written: the full one does not come back as an extra key.
        EXPECT_EQ(read.toJson().value("visibleName").toString(), row.expected);
        MetadataFile set;
        // The setter has to cut by itself, as no read is involved here.
        set.setVisibleName(row.visibleName);
        EXPECT_EQ(set.visibleName(), row.expected);
    }
}

TEST(MetadataFile, ALoadedFileAndAFailedOne)
{
    qztest::TempDir dir;
    FileSystem fs;
    const QString good
        = dir.writeFile(QStringLiteral("a.metadata"), R"({"visibleName": "A", "type": "DOC"})");
    const auto loaded = MetadataFile::load(fs, good);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->visibleName(), QStringLiteral("A"));
    // Broken JSON and a missing file give the same null result, so a caller cannot tell them apart
    // by it.
    EXPECT_EQ(MetadataFile::load(fs, dir.writeFile(QStringLiteral("b.metadata"), "{,")), nullptr);
    EXPECT_EQ(MetadataFile::load(fs, dir.filePath(QStringLiteral("none"))), nullptr);
}

} // namespace
