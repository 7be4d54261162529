/*
 * Pins how collaborative text is encoded, from single items and paragraph styles up to a whole
 * document and the root text payload. Most tests write through the tagged sinks, compare with
 * spelled-out bytes or a second sink, and read back into fresh objects. Others feed hand-made
 * bytes to the readers, load item lists directly, or compare the JSON mirror. The helpers
 * textItem, fillDocument and describe build documents and turn them into comparable text, and
 * FakeTextItem offers the accessors that the root text functions work on.
 */
#include "serialization/tagged-test-support.h"

#include "scene/serialization/json-sink.h"
#include "scene/serialization/text-value-codec.h"
#include "serialization/root-text-codec.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace taggedtest;
using crdt::Id;
using crdt::TextItem;
using Style = crdt::ParagraphFormatting::StyleObject;

namespace {

// The page's text item as the root text payload sees it.
struct FakeTextItem
{
    crdt::Id parentId;
    std::vector<std::uint8_t> trailingBytes;
    // Must stay declared before document: members are initialised in declaration order, and
    // document is constructed from this map.
    crdt::UuidIndexMap authors = crdt::UuidIndexMap::withFixedAuthors();
    crdt::TextDocument document {authors};
    QPointF at;
    double width = 0;
    scene::TextSettings settings;
    // Tells a position that was set from one left alone, even where comparing coordinates cannot,
    // as with NaN.
    int positionSets = 0;

    crdt::TextDocument &crdtDocument() { return document; }
    const crdt::TextDocument &crdtDocument() const { return document; }
    QPointF position() const { return at; }
    void setPosition(QPointF point)
    {
        at = point;
        ++positionSets;
    }
    double textWidth() const { return width; }
    void setTextWidth(double value) { width = value; }
    scene::TextSettings &textSettings() { return settings; }
    const scene::TextSettings &textSettings() const { return settings; }
};

// With deleted above 0 the item is a tombstone, and the text passed in is still stored in it; the
// encoding test uses this to show that the writer drops it. Empty text with a non-zero format
// makes a marker.
TextItem textItem(Id id, Id left, Id right, QString text, std::int32_t format = 0,
                  std::uint32_t deleted = 0)
{
    TextItem item;
    item.id = id;
    item.left = left;
    item.right = right;
    item.value = crdt::Text(std::move(text), format);
    item.deletedLength = deleted;
    return item;
}

std::string hexOf(const std::vector<std::uint8_t> &bytes)
{
    return hex(QByteArray(reinterpret_cast<const char *>(bytes.data()),
                          static_cast<qsizetype>(bytes.size())));
}

// Every item with its ids, value and undecoded bytes, then the styles by key.
std::string describe(const crdt::TextDocument &document)
{
    // Leaves out the undecoded bytes of the sequence, the style map and the document itself, so a
    // test that cares about them has to compare them separately.
    std::string out;
    for (const TextItem &item : document.items()) {
        out += fmt::format("{} {} {} D{} '{}' f{} t{}\n", item.id, item.left, item.right,
                           item.deletedLength, item.value.str, item.value.format,
                           hexOf(item.trailingBytes.bytes()));
    }
    std::vector<std::string> styles;
    for (const auto &[key, entry] : document.paragraphs().entries()) {
        // A dash means that the style has no trailing bytes set, which differs from a set but
        // empty vector.
        styles.push_back(fmt::format("{} -> {}/{} @{} t{}", key, entry.style.baseStyle,
                                     entry.style.styleProperties, entry.version,
                                     entry.style.trailing ? hexOf(*entry.style.trailing) : "-"));
    }
    // The order of the style map is not fixed, so the lines are sorted before two documents are
    // compared.
    std::sort(styles.begin(), styles.end());
    for (const std::string &style : styles)
        out += style + "\n";
    return out;
}

// A text in document order that is not in id order, with a tombstone, a marker pair, an
// image and two paragraph styles.
void fillDocument(crdt::TextDocument &document)
{
    // Items are appended in the order listed, with no sorting: 1:5 stands before 1:1.
    auto &sequence = document.sequence();
    sequence.append(textItem(Id(1, 5), Id(), Id(), QStringLiteral("B"), 1));
    sequence.append(textItem(Id(1, 1), Id(1, 5), Id(), QStringLiteral("bold \u00e9"), 0));
    sequence.append(textItem(Id(1, 6), Id(1, 4), Id(), {}, 2));
    // A tombstone of length 3 covers the ids 2:1 to 2:3, which is why the next item names 2:3 as
    // its left neighbour.
    sequence.append(textItem(Id(2, 1), Id(1, 6), Id(), {}, 0, 3));
    sequence.append(textItem(Id(2, 4), Id(2, 3), Id(), QStringLiteral("\n"), 0));
    sequence.append(textItem(Id(2, 5), Id(2, 4), Id(),
                             QStringLiteral("{00000000-0000-0000-0000-000000000001}"), -1));
    // Keyed by the id of the newline item 2:4 above; the last argument is the version of the
    // entry. The second style uses the null id as its key.
    document.paragraphs().set(Id(2, 4), Style::text(crdt::TextProperties::FontSize::Title),
                              Id(2, 6));
    document.paragraphs().set(Id(), Style::list(crdt::ListType::Checkbox, 2), Id(1, 9));
}

TEST(TextValueCodec, ItemsAndRunsHaveTheirTags)
{
    struct Row
    {
        const char *name;
        TextItem item;
        QByteArray encoded;
    };
    // A tag holds the index in its high four bits and the type code in its low four: 0x2F is index
    // 2 with code 15, an id. The value is the sub-block 0x6C, index 6. For "ab" its length is 4:
    // the count 2, one more byte and the two letters. The marker's length is 7, because the format
    // follows as five bytes, 0x24 and a four-byte 5; a format of 0 is not written.
    const std::vector<Row> rows = {
        {"live run", textItem(Id(1, 1), Id(), Id(1, 9), QStringLiteral("ab")),
         bytes({0x2F, 0x01, 0x01, 0x3F, 0x00, 0x00, 0x4F, 0x01, 0x09, 0x54, 0x00, 0x00,
                0x00, 0x00, 0x6C, 0x04, 0x00, 0x00, 0x00, 0x02, 0x01, 0x61, 0x62})},
        {"deleted item has no value", textItem(Id(1, 3), Id(1, 2), Id(), QStringLiteral("x"), 0, 2),
         bytes(
             {0x2F, 0x01, 0x03, 0x3F, 0x01, 0x02, 0x4F, 0x00, 0x00, 0x54, 0x02, 0x00, 0x00, 0x00})},
        {"marker carries its kind", textItem(Id(1, 4), Id(), Id(), {}, 5),
         bytes({0x2F, 0x01, 0x04, 0x3F, 0x00, 0x00, 0x4F, 0x00, 0x00, 0x54, 0x00, 0x00, 0x00,
                0x00, 0x6C, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01, 0x24, 0x05, 0x00, 0x00, 0x00})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto write = [&](auto &w) { serialization::Codec<TextItem>::write(w, row.item); };
        EXPECT_EQ(hex(writeMemory(write)), hex(row.encoded));
        EXPECT_EQ(writeCounting(write), row.encoded.size());

        serialization::MemoryReader reader(row.encoded.constData(),
                                           static_cast<std::uint32_t>(row.encoded.size()));
        TextItem read;
        serialization::Codec<TextItem>::read(reader, read,
                                             static_cast<std::uint32_t>(row.encoded.size()));
        EXPECT_EQ(read.id, row.item.id);
        EXPECT_EQ(read.left, row.item.left);
        EXPECT_EQ(read.deletedLength, row.item.deletedLength);
        // For the tombstone this holds although its text "x" was dropped: the length 2 comes from
        // deletedLength, not from the text.
        EXPECT_EQ(read.length(), row.item.length());
        if (row.item.isDeleted())
            EXPECT_EQ(read.value, crdt::Text()) << "a tombstone reads back with an empty run";
        else
            EXPECT_EQ(read.value, row.item.value);
    }
}

TEST(TextValueCodec, ParagraphStyleStoresKindAndPropertiesOnlyWhenTheCodeFallsShort)
{
    struct Row
    {
        const char *name;
        Style style;
        QByteArray encoded;
    };
    // Title and checked checkbox fit into the one-byte code under index 1. A bullet indented twice
    // gets code 5, which does not tell the depth, so the kind 3 follows under index 2 and the
    // depth 2 under index 3. The subheading likewise needs kind 2 and value 3.
    const std::vector<Row> rows = {
        {"title", Style::text(crdt::TextProperties::FontSize::Title), bytes({0x11, 0x02})},
        {"checked checkbox", Style::list(crdt::ListType::Checkbox, 0, crdt::CheckState::Checked),
         bytes({0x11, 0x07})},
        {"indented twice", Style::list(crdt::ListType::Bullet, 2),
         bytes({0x11, 0x05, 0x21, 0x03, 0x34, 0x02, 0x00, 0x00, 0x00})},
        {"subheading", Style::text(crdt::TextProperties::FontSize::Subheading),
         bytes({0x11, 0x03, 0x21, 0x02, 0x34, 0x03, 0x00, 0x00, 0x00})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto write = [&](auto &w) { serialization::Codec<Style>::write(w, row.style); };
        EXPECT_EQ(hex(writeMemory(write)), hex(row.encoded));
        serialization::MemoryReader reader(row.encoded.constData(),
                                           static_cast<std::uint32_t>(row.encoded.size()));
        Style read;
        serialization::Codec<Style>::read(reader, read,
                                          static_cast<std::uint32_t>(row.encoded.size()));
        EXPECT_EQ(read, row.style);
    }

    // A stored kind of 0 leaves the style to the legacy code.
    const QByteArray zeroKind = bytes({0x11, 0x06, 0x21, 0x00, 0x34, 0x07, 0x00, 0x00, 0x00});
    // The code 6 alone means an unchecked checkbox. The 7 under index 3 must not end up as an
    // indent, since the kind before it is 0.
    serialization::MemoryReader reader(zeroKind.constData(), zeroKind.size());
    // Starts as a different style, so the comparison passes only if the read really replaces it.
    Style read = Style::imageBlock();
    serialization::Codec<Style>::read(reader, read, zeroKind.size());
    EXPECT_EQ(read, Style::list(crdt::ListType::Checkbox, 0));
}

TEST(TextValueCodec, TextRoundTripsThroughEverySinkWithItsUndecodedBytes)
{
    crdt::UuidIndexMap authors = crdt::UuidIndexMap::withFixedAuthors();
    crdt::TextDocument document(authors);
    fillDocument(document);
    // Undecoded bytes go in at five levels: the second item, the sequence, the style map, the
    // document and one style. Each level gets its own first byte, 0x7A to 0x7E, so bytes that move
    // to another level are noticed.
    std::next(document.sequence().begin())->trailingBytes = crdt::TrailingBytes({0x7A, 0x01});
    document.sequence().trailingBytes = {0x7B};
    document.paragraphs().trailing = {0x7C, 0x00};
    document.trailingBytes = {0x7D};
    Style odd = Style::list(crdt::ListType::Numbered, 3);
    odd.trailing = std::vector<std::uint8_t> {0x7E};
    // A third style beside the two from fillDocument, and the only one with trailing bytes.
    document.paragraphs().set(Id(1, 1), odd, Id(1, 10));

    const auto write = [&](auto &w) { w.putField(2, document); };
    const QByteArray memory = writeMemory(write);
    EXPECT_EQ(hex(writeDevice(write)), hex(memory));
    EXPECT_EQ(writeCounting(write), memory.size());

    // A separate author map, so the document that is read shares no state with the one written.
    crdt::UuidIndexMap otherAuthors = crdt::UuidIndexMap::withFixedAuthors();
    crdt::TextDocument read(otherAuthors);
    serialization::MemoryReader reader(memory.constData(), memory.size());
    reader.getField(2, read, memory.size());
    EXPECT_EQ(describe(read), describe(document));
    // These three levels are missing from describe, so they are compared one by one.
    EXPECT_EQ(read.sequence().trailingBytes, document.sequence().trailingBytes);
    EXPECT_EQ(read.paragraphs().trailing, document.paragraphs().trailing);
    EXPECT_EQ(read.trailingBytes, document.trailingBytes);
    EXPECT_EQ(read.plainText(), document.plainText());

    // Written again, nothing was lost (the style map may come out in another order).
    EXPECT_EQ(writeMemory([&](auto &w) { w.putField(2, read); }).size(), memory.size());
}

// A list in id order goes through integration, which can join runs. A list in another order is
// taken as the document order and appended unchanged, but only into an empty sequence; otherwise
// it is sorted by id and integrated.
TEST(TextValueCodec, ItemListLoadsByAppendingOrByIntegration)
{
    // One author typing "ab" as two runs, left to right: id order and document order agree.
    const std::vector<TextItem> typed = {textItem(Id(1, 1), Id(), Id(), QStringLiteral("a")),
                                         textItem(Id(1, 2), Id(1, 1), Id(), QStringLiteral("b"))};
    // Document order that is not id order: "B" typed in front of "a" later.
    const std::vector<TextItem> edited = {textItem(Id(1, 3), Id(), Id(1, 1), QStringLiteral("B")),
                                          textItem(Id(1, 1), Id(), Id(), QStringLiteral("a"))};
    struct Row
    {
        const char *name;
        std::vector<TextItem> list;
        // Puts the item 3:1 'z' into the sequence before the list is loaded.
        bool startFilled;
        std::string layout;
        // The highest counter the sequence knows afterwards.
        std::uint64_t clock;
    };
    // In the last row sorting puts 1:1 ahead of 1:3. That matters because "B" names 1:1 as its
    // right neighbour, which has to be there before "B" can be placed in front of it.
    const std::vector<Row> rows = {
        // Integration joins the continuation into one run; appending would keep two.
        {"id order is integrated", typed, false, "1:1 'ab'", 2},
        {"document order is appended as it stands", edited, false, "1:3 'B' | 1:1 'a'", 3},
        {"a sequence with items sorts and integrates", edited, true, "1:3 'B' | 1:1 'a' | 3:1 'z'",
         3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        crdt::UuidIndexMap authors = crdt::UuidIndexMap::withFixedAuthors();
        crdt::TextSequence sequence(authors);
        if (row.startFilled)
            sequence.integrateWithHint(textItem(Id(3, 1), Id(), Id(), QStringLiteral("z")));
        serialization::loadTextItems(sequence, row.list);
        std::string layout;
        // The ids and the separators show run borders: 'ab' as one run gives one entry, two runs
        // would give two.
        for (const TextItem &item : sequence.items())
            layout
                += (layout.empty() ? "" : " | ") + fmt::format("{} '{}'", item.id, item.value.str);
        EXPECT_EQ(layout, row.layout);
        // The expected value is the highest counter, not that of the last item: in the appended
        // list 1:3 comes first and 1:1 last, and the clock is 3.
        EXPECT_EQ(sequence.clock(), row.clock);
    }
}

TEST(TextValueCodec, StyleMapKeepsTheFirstEntryOfAKey)
{
    // Two entries for paragraph 1:4: a title, then a checkbox.
    const QByteArray data = bytes({0x1C, 0x19, 0x00, 0x00, 0x00, 0x02, 0x01, 0x04, 0x1F, 0x01,
                                   0x05, 0x2C, 0x02, 0x00, 0x00, 0x00, 0x11, 0x02, 0x01, 0x04,
                                   0x1F, 0x01, 0x06, 0x2C, 0x02, 0x00, 0x00, 0x00, 0x11, 0x06});
    // The block length 0x19 is 25: one byte for the count 2, then 12 bytes per entry. An entry is
    // the bare key (2 bytes), the version under index 1 (3) and the style sub-block under index 2
    // (5 for tag and length, 2 for the code).
    serialization::MemoryReader reader(data.constData(), data.size());
    crdt::ParagraphFormatting formatting;
    serialization::Codec<crdt::ParagraphFormatting>::read(reader, formatting, data.size());
    ASSERT_EQ(formatting.entries().size(), 1u);
    EXPECT_EQ(formatting.styleOf(Id(1, 4)), Style::text(crdt::TextProperties::FontSize::Title));
    // The second entry has the higher version 1:6 and still loses: the place in the list decides,
    // not the version.
    EXPECT_EQ(formatting.entries().at(Id(1, 4)).version, Id(1, 5));
    // The dropped entry was consumed and did not end up among the undecoded bytes.
    EXPECT_TRUE(formatting.trailing.empty());
}

// Both rows fail with the same text; a deleted item additionally leaves a log message that names
// it.
TEST(TextValueCodec, BrokenValueOfADeletedItemIsLoggedAndFails)
{
    struct Row
    {
        const char *name;
        std::uint8_t deleted;
        bool logged;
    };
    for (const Row &row : {Row {"deleted", 2, true}, Row {"live", 0, false}}) {
        SCOPED_TRACE(row.name);
        // Field 6 with code 4 where its sub-block belongs.
        const QByteArray data = bytes(
            {0x2F, 0x01, 0x01, 0x54, row.deleted, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00});
        // Has to exist before the read, as it collects the messages logged meanwhile.
        qztest::CategoryLogCapture log("qz.crdt.item");
        serialization::MemoryReader reader(data.constData(), data.size());
        TextItem item;
        EXPECT_EQ(
            failureOf([&] { serialization::Codec<TextItem>::read(reader, item, data.size()); }),
            "Serialization type (4) does not match actual type (12) at position 9");
        const auto messages = log.messages();
        if (row.logged) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(
                messages[0],
                QStringLiteral("Error parsing deleted value of: Item(1:1-1:2,L=0:0,R=0:0,D=2)"));
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

// Fields appear under their names, while the outermost key is the bare index 1 passed to putField.
// QJsonObject keeps its keys sorted, so "formatting" comes before "sequence" and the compact text
// can be compared as a whole. As in the bytes, a tombstone has no value, and a format shows up
// only when it is not 0.
TEST(TextValueCodec, JsonMirrorOfTheText)
{
    crdt::UuidIndexMap authors = crdt::UuidIndexMap::withFixedAuthors();
    crdt::TextDocument document(authors);
    document.sequence().append(textItem(Id(1, 1), Id(), Id(), QStringLiteral("a")));
    document.sequence().append(textItem(Id(1, 2), Id(1, 1), Id(), {}, 0, 3));
    document.sequence().append(textItem(Id(1, 5), Id(1, 4), Id(), {}, 5));
    document.paragraphs().set(Id(), Style::list(crdt::ListType::Bullet), Id(1, 6));
    serialization::JsonWriter writer;
    writer.putField(1, document);
    EXPECT_EQ(QJsonDocument(writer.object()).toJson(QJsonDocument::Compact).toStdString(),
              R"({"1":{"formatting":{"styles":[{"key":"0:0","value":{"timestamp":"1:6",)"
              R"("value":{"style_legacy":4}}}]},"sequence":{"items":[)"
              R"({"deletedLength":0,"id":"1:1","left":"0:0","right":"0:0","value":{"str":"a"}},)"
              R"({"deletedLength":3,"id":"1:2","left":"1:1","right":"0:0"},)"
              R"({"deletedLength":0,"id":"1:5","left":"1:4","right":"0:0",)"
              R"("value":{"format":5,"str":""}}]}}})");

    // Empty lists are still written, so both parts of an empty document remain visible.
    crdt::TextDocument empty(authors);
    serialization::JsonWriter emptyWriter;
    emptyWriter.putField(1, empty);
    EXPECT_EQ(QJsonDocument(emptyWriter.object()).toJson(QJsonDocument::Compact).toStdString(),
              R"({"1":{"formatting":{"styles":[]},"sequence":{"items":[]}}})");
}

struct RootRow
{
    const char *name;
    crdt::Id parent;
    QPointF position;
    // Becomes the plain width of the source, while registerWidth goes into its settings.
    float legacyWidth;
    float registerWidth;
    // What the item has afterwards; it starts with parent 9:9, position (5, 6), width 300.
    crdt::Id expectedParent;
    QPointF expectedPosition;
    double expectedWidth;
};

// The reader applies a value only if it counts as set, and otherwise leaves the target as it was.
// A width in the register wins over the legacy one: 400 beats 500, and 500 is used when the
// register holds 0. A parent with counter 0 is ignored even if its author is not 0, and a position
// is ignored only when both coordinates are 0.
TEST(RootTextCodec, PayloadSetsWhatItHolds)
{
    const std::vector<RootRow> rows = {
        {"everything set", Id(2, 7), QPointF(-1, 2), 500, 400, Id(2, 7), QPointF(-1, 2), 400},
        {"legacy width when the register has none", Id(2, 7), QPointF(-1, 2), 500, 0, Id(2, 7),
         QPointF(-1, 2), 500},
        {"no width, no position, no parent counter", Id(2, 0), QPointF(0, 0), 0, 0, Id(9, 9),
         QPointF(5, 6), 300},
        {"one coordinate is enough", Id(), QPointF(0, 3), 0, 0, Id(9, 9), QPointF(0, 3), 300},
    };
    for (const RootRow &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTextItem source;
        source.parentId = row.parent;
        source.at = row.position;
        source.width = row.legacyWidth;
        source.settings.textWidth = {row.registerWidth, Id(1, 3)};
        source.trailingBytes = {0x7A, 0x02};
        fillDocument(source.document);
        const QByteArray payload
            = writeMemory([&](auto &w) { serialization::writeRootText(w, source); });
        EXPECT_EQ(writeCounting([&](auto &w) { serialization::writeRootText(w, source); }),
                  payload.size());

        FakeTextItem target;
        // Starting values that differ from those in the payload, so a field left alone can be told
        // from one that was set.
        target.parentId = Id(9, 9);
        target.at = QPointF(5, 6);
        target.width = 300;
        serialization::MemoryReader reader(payload.constData(), payload.size());
        serialization::readRootText(reader, target, payload.size());
        EXPECT_EQ(target.parentId, row.expectedParent);
        EXPECT_EQ(target.at, row.expectedPosition);
        EXPECT_EQ(target.width, row.expectedWidth);
        // The settings arrive as written in each row, even where the register width is 0 and does
        // not become the item's width.
        EXPECT_EQ(target.settings, source.settings);
        EXPECT_EQ(target.trailingBytes, source.trailingBytes);
        EXPECT_EQ(describe(target.document), describe(source.document));
        EXPECT_EQ(reader.errorText(), "");
    }
}

TEST(RootTextCodec, PayloadLayoutAndNotANumberPosition)
{
    FakeTextItem source;
    source.parentId = Id(1, 2);
    // NaN does not equal 0, so this position counts as set although the other coordinate is 0.
    source.at = QPointF(std::numeric_limits<double>::quiet_NaN(), 0);
    source.width = 2.5;
    const QByteArray payload
        = writeMemory([&](auto &w) { serialization::writeRootText(w, source); });
    // parentId, the empty text (its two empty lists), the position, the legacy width, the
    // settings with the width register.
    EXPECT_EQ(hex(payload.left(3)), "1F 01 02");
    // The document block has length 0x16, 22, for two parts of 11 bytes. Each part is a five-byte
    // header around a list block whose one byte of content is the count 0.
    EXPECT_EQ(hex(payload.mid(3, 27)),
              "2C 16 00 00 00 1C 06 00 00 00 1C 01 00 00 00 00 2C 06 00 "
              "00 00 1C 01 00 00 00 00");
    // Length 0x10 means two doubles of eight bytes. They fill offsets 35 to 50, so the legacy
    // width starts at 51.
    EXPECT_EQ(hex(payload.mid(30, 5)), "3C 10 00 00 00");
    // The width is stored as a four-byte float: 0x40200000 is 2.5.
    EXPECT_EQ(hex(payload.mid(51, 5)), "44 00 00 20 40");
    // The 13 bytes of the settings hold one register of 8: a null id under index 1 and a float 0
    // under index 2.
    EXPECT_EQ(hex(payload.mid(56)), "5C 0D 00 00 00 1C 08 00 00 00 1F 00 00 24 00 00 00 00");

    FakeTextItem target;
    serialization::MemoryReader reader(payload.constData(), payload.size());
    serialization::readRootText(reader, target, payload.size());
    EXPECT_EQ(target.positionSets, 1) << "NaN is not 0";
    // NaN is unequal even to itself, so the coordinate cannot be checked by comparison.
    EXPECT_TRUE(std::isnan(target.at.x()));
    // The width register is 0 here, so the legacy width is the one applied.
    EXPECT_EQ(target.width, 2.5);
}

} // namespace
