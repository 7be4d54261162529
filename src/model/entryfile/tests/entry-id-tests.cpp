/*
 * Checks entry::Id, an identifier stored as plain bytes that may hold a UUID, a word such as
 * "trash", "." for the root, or nothing. Equality, order and hash all follow those bytes, with no
 * normalising of case or braces. The remaining tests cover the ways in and out: QString,
 * std::string, QUuid, fmt and QVariant.
 */
#include "entryfile/entry-id.h"

#include <QHash>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

constexpr const char *kUuidText = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(EntryId, EmptyIds)
{
    const entry::Id byDefault;
    const entry::Id fromEmptyText {QString()};
    // An id made from a null string equals the default one, so there is a single empty id.
    EXPECT_EQ(byDefault, fromEmptyText);
    EXPECT_TRUE(byDefault.isEmpty());
    EXPECT_FALSE(byDefault.isUuid());
    EXPECT_FALSE(byDefault.isRoot());
}

// Braces and upper case are accepted as UUID forms, but the nil UUID is not, although it is well
// formed.
TEST(EntryId, IsUuid)
{
    const struct
    {
        const char *name;
        const char *text;
        bool uuid;
    } rows[] = {
        {"plain", kUuidText, true},
        {"braces", "{0f8fad5b-d9cb-469f-a165-70867728950e}", true},
        {"upper case", "0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        {"nil", "00000000-0000-0000-0000-000000000000", false},
        {"word", "trash", false},
        {"too short", "0f8fad5b-d9cb-469f-a165-70867728950", false},
        {"root", ".", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(entry::Id(row.text).isUuid(), row.uuid) << row.name;
}

TEST(EntryId, EqualityIsBytewise)
{
    const QUuid uuid(QString::fromLatin1(kUuidText));
    EXPECT_EQ(entry::Id(uuid), entry::Id(kUuidText));
    EXPECT_TRUE(entry::Id(kUuidText) == uuid);
    // A QUuid is compared through its lower-case text without braces, so the same UUID in braces
    // is a different id even though isUuid() accepts both.
    EXPECT_FALSE(entry::Id("{0f8fad5b-d9cb-469f-a165-70867728950e}") == uuid);
    EXPECT_NE(entry::Id("0F8FAD5B-D9CB-469F-A165-70867728950E"), entry::Id(kUuidText));
}

TEST(EntryId, IsRoot)
{
    EXPECT_TRUE(entry::Id(".").isRoot());
    // Only the exact text "." is the root; a leading dot is not enough.
    EXPECT_FALSE(entry::Id("..").isRoot());
    EXPECT_FALSE(entry::Id(".trash").isRoot());
    EXPECT_FALSE(entry::Id().isRoot());
}

// The bytes have to compare as unsigned. As signed values 0xc3 would be negative and sort before
// "z" (0x7a), and the order would differ between platforms whose char differs in sign.
TEST(EntryId, OrdersByUnsignedBytes)
{
    const struct
    {
        const char *name;
        QByteArray a;
        QByteArray b;
    } lessRows[] = {
        {"prefix first", "A", "AB"},
        {"first difference decides", "AB", "B"},
        {"empty first", "", "0"},
        {"high bytes after ASCII", "z", "\xc3\xa9"},
    };
    for (const auto &row : lessRows) {
        const entry::Id a {QByteArrayView(row.a)};
        const entry::Id b {QByteArrayView(row.b)};
        EXPECT_TRUE(a < b) << row.name;
        // Both directions are checked, because a comparison that holds both ways would break
        // sorted containers.
        EXPECT_FALSE(b < a) << row.name;
        EXPECT_NE(a, b) << row.name;
    }
    EXPECT_EQ(entry::Id("ab") <=> entry::Id("ab"), std::strong_ordering::equal);
}

TEST(EntryId, TextRoundTrip)
{
    // Characters beyond ASCII show that the conversion goes through UTF-8 and not Latin-1, which
    // has no form for the last two.
    const QString text = QStringLiteral("caf\u00e9-\u6587\u5b57");
    const entry::Id id(text);
    EXPECT_EQ(id.toString(), text);
    EXPECT_EQ(id.data(), text.toUtf8());
    EXPECT_EQ(entry::Id(QString::fromUtf8(id.data())), id);
    EXPECT_EQ(entry::Id(id.toStdString()), id);
    // Bytes that are not UTF-8 are kept as they are; only the text form replaces them.
    const entry::Id raw(QByteArrayView("a\xff"));
    EXPECT_EQ(raw.data(), QByteArray("a\xff"));
    // Such an id does not survive a trip through its text: U+FFFD encodes to other bytes than
    // 0xff. Use data() where the exact id matters.
    EXPECT_EQ(raw.toString(), QStringLiteral("a\ufffd"));
}

TEST(EntryId, ByteArrayCopyIsDetached)
{
    const entry::Id id("abc");
    QByteArray copy = id.toByteArray();
    // Writing into the returned array must not reach the id, whose hash and order would otherwise
    // change while it is a key.
    copy[0] = 'x';
    EXPECT_EQ(id.data(), QByteArray("abc"));
}

TEST(EntryId, CreateUuid)
{
    const entry::Id a = entry::Id::createUuid();
    const entry::Id b = entry::Id::createUuid();
    EXPECT_TRUE(a.isUuid());
    EXPECT_NE(a, b);
    // 32 hex digits and 4 hyphens, without braces. Since ids compare by bytes, created ids need
    // this one form.
    EXPECT_EQ(a.data().size(), 36);
    EXPECT_EQ(a.toString(), a.toString().toLower());
    EXPECT_FALSE(a.toString().startsWith(u'{'));
}

TEST(EntryId, HashFollowsEquality)
{
    QHash<entry::Id, int> hash;
    hash.insert(entry::Id("x"), 1);
    EXPECT_EQ(hash.value(entry::Id(QStringLiteral("x"))), 1);
    // Equal ids must hash alike however they were built, in std containers as well as in QHash.
    EXPECT_EQ(std::hash<entry::Id> {}(entry::Id("x")),
              std::hash<entry::Id> {}(entry::Id(QString("x"))));
}

TEST(EntryId, FormatsAsText)
{
    EXPECT_EQ(fmt::format("[{}]", entry::Id(kUuidText)), fmt::format("[{}]", kUuidText));
    // The debug form adds quotes and escapes the quote inside, as it does for strings.
    EXPECT_EQ(fmt::format("{:?}", entry::Id("a\"b")), "\"a\\\"b\"");
}

TEST(EntryId, MetaTypeAndQmlConverters)
{
    EXPECT_STREQ(QMetaType::fromType<entry::Id>().name(), "entry::Id");
    // Registering twice must do no harm, as more than one caller may do it.
    entry::Id::qmlRegister();
    entry::Id::qmlRegister();
    const QVariant text = QStringLiteral("trash");
    EXPECT_EQ(text.value<entry::Id>(), entry::Id("trash"));
    EXPECT_EQ(QVariant::fromValue(entry::Id("trash")).toString(), QStringLiteral("trash"));
    // Ids compare inside variants, so they can travel in queued signals and models.
    EXPECT_EQ(QVariant::fromValue(entry::Id("a")), QVariant::fromValue(entry::Id("a")));
}

} // namespace
