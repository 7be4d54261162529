/*
 * Checks how entry paths are built, taken apart, ordered and carried through Qt's variants and
 * data streams. A path is handled as UTF-8 bytes, an entry id followed by a dotted suffix or by
 * slash-separated parts, and the tests fix where the id ends and which shapes are accepted. The
 * later tests cover the helpers beside the path type: splitting a resource path, recognising uuids
 * and page file names, and the fixed type names. The tests share only the constant id, so they can
 * run in any order.
 */
#include "entryfile/path.h"

#include "entryfile/helper-functions.h"

#include "entryfile-test-support.h"

#include <QBuffer>
#include <QDataStream>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

using entry::Id;
using entry::file::Path;

// Lower-case hex with dashes and no braces, the form that the splitting and uuid tests below
// accept. Both refuse the same text in braces.
const char *const kId = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(EntryPath, JoiningAnIdWithASuffix)
{
    // The suffix is UTF-16 and is stored as UTF-8, so U+00E9 becomes the two bytes c3 a9 and
    // U+6587 the three bytes e6 96 87. An empty suffix leaves the text unchanged.
    EXPECT_EQ(Id(kId) + u".content", Path(QByteArray(kId) + ".content"));
    EXPECT_EQ(Id(kId) + u"", Path(kId));
    EXPECT_EQ(Id(kId) + u"", Id(kId));
    EXPECT_EQ((Id("a") + u"-\u00e9").data(), QByteArray("a-\xc3\xa9"));
    EXPECT_EQ((Path("a") + u"/\u6587").data(), QByteArray("a/\xe6\x96\x87"));
    EXPECT_EQ(Path("a") + u"", Path("a"));
}

TEST(EntryPath, EntryIdAndBelonging)
{
    // The id ends at the first dot or slash, so "ID.thumbnails/page.png" gives "ID" although a
    // slash follows later. With neither present the whole text is the id. A leading dot leaves an
    // empty id, except that "." alone is returned as it is.
    const struct
    {
        const char *path;
        const char *entryId;
    } rows[] = {
        {"ID.metadata", "ID"}, {"ID/page.qz", "ID"}, {"ID.thumbnails/page.png", "ID"}, {".", "."},
        {".tree", ""},         {"bare", "bare"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Path(row.path).entryId(), Id(row.entryId)) << row.path;

    // A shared prefix is not enough: after the id the path must end or go on with a dot or slash.
    // "IDX.content" therefore does not belong to "ID", and neither does the shorter "I".
    const struct
    {
        const char *path;
        bool belongs;
    } belonging[] = {
        {"ID.content", true},   {"ID/page.qz", true},   {"ID", true},
        {"IDX.content", false}, {"xID.content", false}, {"I", false},
    };
    for (const auto &row : belonging)
        EXPECT_EQ(Path(row.path).belongsTo(Id("ID")), row.belongs) << row.path;
}

TEST(EntryPath, AbsolutePathWithAndWithoutSlash)
{
    const Path path("ID/page.qz");
    EXPECT_EQ(entry::file::absolutePath(u"/lib", path), QStringLiteral("/lib/ID/page.qz"));
    EXPECT_EQ(entry::file::absolutePath(u"/lib/", path), QStringLiteral("/lib/ID/page.qz"));
    // An empty root still gets the joining slash, so the result starts at the file system root and
    // is not a relative path.
    EXPECT_EQ(entry::file::absolutePath(u"", path), QStringLiteral("/ID/page.qz"));
    EXPECT_EQ(entry::file::absolutePath(u"/lib", QByteArrayView("x")), QStringLiteral("/lib/x"));
    EXPECT_EQ(entry::file::absolutePath(u"/lib/", QByteArrayView("x"), u".deleted"),
              QStringLiteral("/lib/x.deleted"));
}

TEST(EntryPath, ShapeQueries)
{
    EXPECT_TRUE(Path("abc").isBareName());
    EXPECT_FALSE(Path("a.b").isBareName());
    EXPECT_TRUE(Path("a/b/c").isThreePartPath());
    EXPECT_FALSE(Path("a/b").isThreePartPath());
    EXPECT_TRUE(Path("a/b.qz").endsWithAny({QStringLiteral(".pdf"), QStringLiteral(".qz")}));
    // Suffixes are compared with their letter case, so ".QZ" does not match ".qz".
    EXPECT_FALSE(Path("a/b.QZ").endsWithAny({QStringLiteral(".qz")}));
    // Only the dot in the last part counts here, not the one in "ID.thumbnails", and the result
    // keeps its dot. The base name below stops at the first dot of the last part, so "p.tar.gz"
    // gives "p".
    EXPECT_EQ(Path("ID.thumbnails/p.png").suffix(), QByteArray(".png"));
    EXPECT_EQ(Path("ID").suffix(), QByteArray());
    EXPECT_EQ(Path("ID/p.tar.gz").baseName(), QByteArray("p"));
    EXPECT_TRUE(Path("ID.metadata").isMetadataPath());

    // Validity is narrower than what entryId() can take apart: "ID.thumbnails/p.png" yields an id
    // above but is not valid here, because a dot may not come before a slash. Three parts pass and
    // four do not.
    const struct
    {
        const char *path;
        bool valid;
    } validity[] = {
        {"ID.metadata", true}, {"ID/page.qz", true},
        {"ID/p/r", true},      {"a..b", false},
        {"a//b", false},       {"a b", false},
        {"a/b/c/d", false},    {"a.b.c", false},
        {"ID.x/page", false},  {"ID.thumbnails/p.png", false},
    };
    for (const auto &row : validity)
        EXPECT_EQ(Path(row.path).isValid(), row.valid) << row.path;
}

TEST(EntryPath, OrderIsBytewise)
{
    // The bytes decide: a prefix sorts first, '.' (0x2E) comes before '/' (0x2F), and 'B' (0x42)
    // before 'a' (0x61). An entry's dotted files thus sort ahead of the files in its directory.
    EXPECT_LT(Path("ID"), Path("ID.content"));
    EXPECT_LT(Path("ID.content"), Path("ID/page.qz"));
    EXPECT_LT(Path("B"), Path("a"));
}

TEST(EntryPath, SplitsResourcePaths)
{
    const QString page = eftest::uuid(1);
    const QString text = QString::fromLatin1(kId) + u'/' + page + QStringLiteral("/r.png");
    const auto parts = entry::file::splitThreePartPath(text);
    // The assertion ends the test here if the split fails, so that the lines below never
    // dereference an empty result.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->id, Id(kId));
    EXPECT_EQ(parts->middle, page);
    EXPECT_EQ(parts->last, QStringLiteral("r.png"));

    const QString id = QString::fromLatin1(kId);
    // A split needs exactly two slashes, three non-empty parts, plain uuids for the first two, and
    // a last part other than "." or "..", which as file names would mean a directory.
    const struct
    {
        const char *name;
        QString text;
    } refused[] = {
        {"one slash", id + u'/' + page},
        {"three slashes", id + u'/' + page + QStringLiteral("/a/b")},
        {"leading slash", u'/' + page + QStringLiteral("/r")},
        {"adjacent slashes", id + QStringLiteral("//r")},
        {"trailing slash", id + u'/' + page + u'/'},
        {"dot-dot name", id + u'/' + page + QStringLiteral("/..")},
        {"dot name", id + u'/' + page + QStringLiteral("/.")},
        {"dot-dot page", id + QStringLiteral("/../r")},
        {"dot-dot id", QStringLiteral("../") + page + QStringLiteral("/r")},
        {"page not an id", id + QStringLiteral("/page/r")},
        {"id in braces", u'{' + id + u'}' + u'/' + page + QStringLiteral("/r")},
    };
    for (const auto &row : refused)
        EXPECT_FALSE(entry::file::splitThreePartPath(row.text)) << row.name;
}

TEST(EntryPath, UuidAndPageFileNames)
{
    EXPECT_TRUE(entry::file::isUuidString(QString::fromLatin1(kId)));
    EXPECT_FALSE(entry::file::isUuidString(u'{' + QString::fromLatin1(kId) + u'}'));
    // The nil uuid is well formed but is still refused as an id.
    EXPECT_FALSE(entry::file::isUuidString(u"00000000-0000-0000-0000-000000000000"));
    EXPECT_TRUE(entry::file::isPageFileName(u"p.qz"));
    EXPECT_TRUE(entry::file::isPageFileName(u"p-metadata.json"));
    EXPECT_FALSE(entry::file::isPageFileName(u"p.json"));
}

TEST(EntryPath, TravelsInVariantsAndStreams)
{
    EXPECT_STREQ(QMetaType::fromType<Path>().name(), "entry::file::Path");
    const QVariant a = QVariant::fromValue(Path("a/b"));
    // Variants compare through the held type's equality, so two separately built paths are equal.
    EXPECT_EQ(a, QVariant::fromValue(Path("a/b")));
    EXPECT_EQ(a.value<Path>(), Path("a/b"));

    // A path must stream exactly like a QByteArray, here a four-byte length of 6 and then the six
    // characters, so data written as one type can be read as the other.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << Path("x/y.qz");
    }
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        out << QByteArray("x/y.qz");
    }
    EXPECT_EQ(bytes, expected);
    QDataStream in(bytes);
    Path read;
    in >> read;
    EXPECT_EQ(read, Path("x/y.qz"));
    EXPECT_EQ(fmt::format("{}", Path("x/y")), "x/y");
    EXPECT_EQ(entry::file::format_as(Path("x/y")), "x/y");
}

TEST(EntryPath, TypeNames)
{
    EXPECT_EQ(entry::blankTemplateName(), QStringLiteral("Blank"));
    const QStringList names
        = {entry::fileTypeEpub(),     entry::fileTypeEpubIndex(), entry::fileTypeHtml(),
           entry::fileTypeNotebook(), entry::fileTypePdf(),       entry::fileTypePng(),
           entry::fileTypeQzdoc(),    entry::fileTypeSvg(),       entry::fileTypeTemplate()};
    EXPECT_EQ(names,
              (QStringList {"epub", "epubindex", "html", "notebook", "pdf", "png", "qzdoc", "svg",
                            "template"}));
}

} // namespace
