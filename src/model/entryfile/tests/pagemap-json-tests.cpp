/*
 * Checks how a page map is written to JSON and how JSON is merged into a map. loadJson() adds to
 * what the map holds rather than replacing it, and its result lists what changed. A register is a
 * value with a timestamp of the form author:counter, where the author is an index into the "uuids"
 * table of the same JSON. Several tests load twice or write and read again, since a repeated load
 * must change nothing.
 */
#include "entryfile/pagemap.h"

#include "pagemap-test-support.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "entryfile-test-support.h"

#include <gtest/gtest.h>

namespace {

using eftest::uuid;

// A page object; %1 is replaced by the page id.
QJsonObject pageJson(int n, const char *body)
{
    // Both arguments go in with one arg() call, so a percent sign in the body is not taken for a
    // placeholder.
    return eftest::json(
        QStringLiteral("{\"id\": \"%1\", %2}").arg(uuid(n), QString::fromUtf8(body)));
}

// The rest holds further top-level keys as a whole JSON object. The pages go in last and would
// replace a "pages" key given there.
QJsonObject mapJson(std::initializer_list<QJsonObject> pages, const QString &rest = {})
{
    QJsonObject json = rest.isEmpty() ? QJsonObject() : eftest::json(rest);
    QJsonArray array;
    for (const QJsonObject &page : pages)
        array.append(page);
    json.insert(QStringLiteral("pages"), array);
    return json;
}

// The table entry that gives author 1 the index 1, without braces so that it can be put into a
// larger object. With it, a timestamp such as "1:5" means the fifth count of author 1.
const char *const kAuthor1
    = R"("uuids": [{"first": "00000001-0000-4000-8000-000000000000", "second": 1}])";

TEST(PageMapJson, NewMapWritesItsRegisters)
{
    // Registers that were not written yet have the timestamp "0:0". They are still written out for
    // the map itself, unlike those of a page.
    PageMap map;
    const QJsonObject json = map.toJson();
    EXPECT_EQ(json, eftest::json(R"({"lastOpened": {"timestamp": "0:0", "value": ""},
                              "original": {"timestamp": "0:0", "value": -1},
                              "pages": [], "uuids": []})"));
    // Setting an author enters it into the table, where it gets index 1, the same as when it is
    // given to the constructor.
    map.setAuthor(eftest::author(1));
    EXPECT_EQ(map.author(), 1);
    EXPECT_EQ(PageMap(eftest::author(1)).toJson(), map.toJson());
    // The nil author is not entered.
    EXPECT_EQ(PageMap(crdt::Uuid()).authors().size(), 0u);
    EXPECT_EQ(
        map.toJson().value("uuids"),
        eftest::json(QStringLiteral("{%1}").arg(QString::fromLatin1(kAuthor1))).value("uuids"));
}

// Page 1 has neither template nor redirection, so its position is all it writes. Page 2 has both,
// and they share the timestamp of its position because one call wrote them.
TEST(PageMapJson, PagesWriteOnlyTheirWrittenRegisters)
{
    PageMap map = eftest::pageMapBy(1);
    map.addPage(uuid(1), QString(), -1, InsertMode::Normal);
    map.addPage(uuid(2), QStringLiteral("Lines"), 4, InsertMode::Normal);
    map.setModifiedTime(uuid(2), 1700000000123);
    const QJsonArray pages = map.toJson().value("pages").toArray();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].toObject(), pageJson(1, R"("idx": {"timestamp": "1:2", "value": "ba"})"));
    EXPECT_EQ(pages[1].toObject(), pageJson(2, R"("idx": {"timestamp": "1:2", "value": "bb"},
                                                  "template": {"timestamp": "1:2", "value": "Lines"},
                                                  "redir": {"timestamp": "1:2", "value": 4},
                                                  "modifed": "1700000000123")"));
}

TEST(PageMapJson, ModificationTimeIsADecimalString)
{
    PageMap map;
    // The time is a JSON number here, which is not accepted: the page is taken in without a time.
    map.loadJson(mapJson({pageJson(1, R"("idx": {"timestamp": "1:1", "value": "ba"},
                                         "modifed": 12345)")}));
    EXPECT_EQ(map.modifiedTime(uuid(1)), std::nullopt);
    // The page object has no position this time. It updates the known page, and registers it does
    // not mention stay as they are.
    map.loadJson(mapJson({pageJson(1, R"("modifed": "12345")")}));
    EXPECT_EQ(map.modifiedTime(uuid(1)), 12345);
    // Loading keeps the later time.
    map.loadJson(mapJson({pageJson(1, R"("modifed": "100")")}));
    EXPECT_EQ(map.modifiedTime(uuid(1)), 12345);
}

// Characters outside a to z are dropped: "b-c" and "Ab1c" both become "bc". Nothing is left of
// "12", which becomes "a" instead of an empty position.
TEST(PageMapJson, InvalidPositionsAreRepaired)
{
    const struct
    {
        const char *idx;
        const char *repaired;
    } rows[] = {{"b-c", "bc"}, {"12", "a"}, {"Ab1c", "bc"}};
    for (const auto &row : rows) {
        PageMap map;
        eftest::Log log("qz.pagemap");
        map.loadJson(
            mapJson({pageJson(1,
                              QStringLiteral(R"("idx": {"timestamp": "1:4", "value": "%1"})")
                                  .arg(QString::fromLatin1(row.idx))
                                  .toUtf8()
                                  .constData())}));
        EXPECT_EQ(map.pages().positionAt(0), QByteArray(row.repaired)) << row.idx;
        // The counter stays at 4: a repair is not a new write and must not win over a real one
        // from elsewhere.
        EXPECT_EQ(map.pages().at(0)->position.timestamp.counter(), 4u) << row.idx;
        EXPECT_EQ(
            log.warnings(),
            (QStringList {QStringLiteral("Page %1 has invalid index %2").arg(uuid(1), row.idx),
                          QStringLiteral(" - changed to: %1").arg(row.repaired)}))
            << row.idx;
    }
}

TEST(PageMapJson, WithoutAuthorTableTheFixedAuthorsApply)
{
    // Gives the map an author first, so that its own numbering differs from the fixed one.
    PageMap map = eftest::pageMapBy(99);
    map.loadJson(mapJson({pageJson(1, R"("idx": {"timestamp": "3:7", "value": "ba"})")}));
    const crdt::Id timestamp = map.pages().at(0)->position.timestamp;
    EXPECT_EQ(timestamp.counter(), 7u);
    // Index 3 of the file means the third fixed author. Loading looks up its uuid and stores the
    // index that this map uses for it, so the number changes while the author and the counter 7
    // stay.
    EXPECT_EQ(map.authors().uuidAt(timestamp.author()),
              crdt::UuidIndexMap::withFixedAuthors().uuidAt(3));
    EXPECT_NE(timestamp.author(), 3);
}

// A table that already uses every index cannot take a new author: a map naming one is not
// taken in, by loading or by merging, since its ids would turn into another author's.
TEST(PageMapJson, AuthorsWithoutRoomInTheTableAreRefused)
{
    QJsonArray uuids;
    // Fills the indices 1 to 65535, which leaves no room for another author.
    for (int index = 1; index <= 65535; ++index)
        uuids.append(QJsonObject {{"first", uuid(index)}, {"second", index}});
    QJsonObject full = mapJson({});
    full.insert(QStringLiteral("uuids"), uuids);
    PageMap map;
    map.loadJson(full);
    ASSERT_EQ(map.authors().highestIndex(), 65535);

    const QJsonObject newcomer
        = mapJson({pageJson(1, R"("idx": {"timestamp": "1:7", "value": "ba"})")},
                  R"({"uuids": [{"first": "00000001-0000-4000-8000-000000000000", "second": 1}]})");
    eftest::Log log("qz.pagemap");
    EXPECT_TRUE(map.loadJson(newcomer).empty());
    // An empty map takes the same JSON without a warning, so the refusals come from the full table
    // and not from the page.
    PageMap other;
    other.loadJson(newcomer);
    ASSERT_EQ(other.pageCount(), 1);
    EXPECT_TRUE(map.merge(other).empty());
    // The refusal is complete: neither the page nor the author was entered.
    EXPECT_EQ(map.pageCount(), 0);
    EXPECT_EQ(map.authors().size(), 65535u);
    EXPECT_EQ(log.warnings(),
              (QStringList {"Page map not loaded: author table has room for 0 more authors, not 1",
                            "Page map not merged: author table has room for 0 more authors, not "
                            "1"}));
}

TEST(PageMapJson, OlderWritersKeyRegisterFieldsByIndex)
{
    // Key "1" holds the timestamp and "2" the value. Both must read like the named fields.
    PageMap map;
    map.loadJson(mapJson({pageJson(1, R"("idx": {"1": "1:2", "2": "bb"},
                                         "template": {"1": "1:1", "2": "Grid"})")},
                         R"({"uuids": [{"first": "00000001-0000-4000-8000-000000000000",
                                        "second": 1}]})"));
    EXPECT_EQ(map.pages().positionAt(0), QByteArray("bb"));
    EXPECT_EQ(map.templateAt(0), QStringLiteral("Grid"));
}

TEST(PageMapJson, ADeletionIsNotAMove)
{
    PageMap map;
    const QString rest = QStringLiteral("{%1}").arg(QString::fromLatin1(kAuthor1));
    map.loadJson(mapJson({pageJson(1, R"("idx": {"timestamp": "1:1", "value": "ba"})"),
                          pageJson(2, R"("idx": {"timestamp": "1:1", "value": "bb"})")},
                         rest));
    // The second JSON names just the deletion of page 1. Page 2 is not in it and stays, as a
    // missing page does not count as deleted.
    const auto result = map.loadJson(
        mapJson({pageJson(1, R"("deleted": {"timestamp": "1:1", "value": true})")}, rest));
    // The deletion is reported under its own heading: code that reacts to moves must not see it
    // there.
    EXPECT_EQ(result.deletionChanged, std::vector<QString> {uuid(1)});
    EXPECT_TRUE(result.moved.empty());
    EXPECT_EQ(map.pageIds(), QList<QString> {uuid(2)});
    // A deleted page remains in the map with its id, but has no index any more.
    EXPECT_EQ(map.deletedPageIds(), QList<QString> {uuid(1)});
    EXPECT_EQ(map.indexOf(uuid(1)), -1);
}

TEST(PageMapJson, LastOpenedStaysOnAVisiblePage)
{
    const QString rest = QStringLiteral("{%1}").arg(QString::fromLatin1(kAuthor1));
    PageMap map = eftest::pageMapBy(1);
    for (int n = 1; n <= 3; ++n)
        map.addPage(uuid(n), QString(), -1, InsertMode::Normal);
    map.setLastOpenedPage(1);
    {
        // Deleting the last opened page here moves it to page 0, with a new write.
        eftest::Log log("qz.pagemap");
        const auto result = map.loadJson(
            mapJson({pageJson(2, R"("deleted": {"timestamp": "1:5", "value": true})")}, rest));
        EXPECT_EQ(log.warnings(), QStringList {"Update last opened page to 0"});
        EXPECT_EQ(map.lastOpenedPage(), 0);
        EXPECT_EQ(result.deletionChanged, std::vector<QString> {uuid(2)});
    }
    // Page 2 is gone from the visible order, so index 1 now means page 3.
    map.setLastOpenedPage(1);
    ASSERT_EQ(map.pageIdAt(1), uuid(3));
    {
        // A newer last opened page that this map has deleted: back to the previous one.
        eftest::Log log("qz.pagemap");
        map.loadJson(mapJson({},
                             QStringLiteral(R"({%1, "lastOpened": {"timestamp": "1:50",
                                                  "value": "%2"}})")
                                 .arg(QString::fromLatin1(kAuthor1), uuid(2))));
        EXPECT_EQ(log.warnings(), QStringList {"Update last opened page to 1"});
        EXPECT_EQ(map.lastOpenedPage(), 1);
    }
}

TEST(PageMapJson, UnknownKeysSurviveAReadAndAWrite)
{
    const QJsonObject unknown = eftest::json(R"({"nested": {"a": [1, 2.5, "x", null, true]},
                                          "number": 1e-7, "text": "caf\u00e9"})");
    // The unknown keys go in at two levels, in the page and in the map, and each level has to keep
    // its own.
    QJsonObject page = pageJson(1, R"("idx": {"timestamp": "1:1", "value": "ba"})");
    page.insert(QStringLiteral("pageExtra"), unknown);
    QJsonObject json = mapJson({page});
    json.insert(QStringLiteral("mapExtra"), unknown);

    PageMap map;
    eftest::Log log("qz.pagemap");
    map.loadJson(json);
    EXPECT_EQ(log.warnings(),
              (QStringList {"Unknown json key=mapExtra", "Unknown page json key=pageExtra"}));
    const QJsonObject written = map.toJson();
    // Compares the written text rather than the values, so a number such as 1e-7 that changed its
    // form would show.
    const auto bytes = [](const QJsonValue &value) {
        return QJsonDocument(QJsonObject {{"v", value}}).toJson();
    };
    EXPECT_EQ(bytes(written.value("mapExtra")), bytes(unknown));
    EXPECT_EQ(bytes(written.value("pages").toArray()[0].toObject().value("pageExtra")),
              bytes(unknown));
    // A copy keeps the map's own unknown keys but not those of its pages.
    const QJsonObject copied = PageMap(map).toJson();
    EXPECT_EQ(copied.value("mapExtra"), unknown);
    EXPECT_FALSE(copied.value("pages").toArray()[0].toObject().contains("pageExtra"));
}

TEST(PageMapJson, ReadingBackGivesTheSameMap)
{
    // Page 3 is deleted, and the other calls set values on pages and on the map, so the output
    // holds more than positions.
    PageMap map = eftest::pageMapBy(1);
    for (int n = 1; n <= 4; ++n)
        map.addPage(uuid(n), QStringLiteral("T%1").arg(n), n - 1, InsertMode::Normal);
    map.deletePage(2);
    map.setVerticalScroll(0, 120.5);
    map.setModifiedTime(uuid(1), 77);
    map.setLastOpenedPage(1);
    map.resetRedirections();

    PageMap read;
    const auto first = read.loadJson(map.toJson());
    // The deleted page is counted too: a new map has to learn of it together with its deletion.
    EXPECT_EQ(first.added.size(), 4u);
    EXPECT_EQ(read.toJson(), map.toJson());
    // Loading the same JSON again finds nothing newer and reports no change.
    EXPECT_TRUE(read.loadJson(map.toJson()).empty());
}

TEST(PageMapJson, PagesWithoutIdsAreSkipped)
{
    PageMap map;
    eftest::Log log("qz.pagemap");
    // One page without an id is dropped with a warning, and the load goes on.
    map.loadJson(mapJson({eftest::json(R"({"idx": {"timestamp": "1:1", "value": "ba"}})")}));
    EXPECT_EQ(log.warnings(), QStringList {"Couldn't find id in json object"});
    EXPECT_FALSE(map.hasPages());
}

TEST(PageMapJson, AnEmptyStoredPositionStillTakesInsertsAndMoves)
{
    PageMap map = eftest::pageMapBy(1);
    map.loadJson(mapJson({pageJson(1, R"("idx": {"timestamp": "1:1", "value": ""})"),
                          pageJson(2, R"("idx": {"timestamp": "1:1", "value": "ab"})")},
                         QStringLiteral("{%1}").arg(QString::fromLatin1(kAuthor1))));
    // An empty position sorts first and is kept. New pages between these two need positions
    // between "" and "ab".
    ASSERT_EQ(map.pageIds(), (QList<QString> {uuid(1), uuid(2)}));
    map.addPage(uuid(3), QString(), -1, InsertMode::Normal);
    map.addPage(uuid(4), QString(), -1, InsertMode::Normal);
    // Pages 3 and 4 were added at the end, at the indices 2 and 3. The move gives 1, 3, 4, 2, and
    // inserting page 5 at index 1 then gives 1, 5, 3, 4, 2.
    map.movePages({2, 3}, 1);
    map.insertPage(1, uuid(5), QString(), -1, InsertMode::Normal);
    EXPECT_EQ(map.pageIds(), (QList<QString> {uuid(1), uuid(5), uuid(3), uuid(4), uuid(2)}));
    // The order survives a write and a read.
    PageMap read;
    read.loadJson(map.toJson());
    EXPECT_EQ(read.pageIds(), map.pageIds());
}

TEST(PageMapJson, UnstampedValuesWereNeverWritten)
{
    // Without a timestamp a value reads as unwritten: a write and a read keep it so, and two
    // copies holding different unstamped values do not swap them at every merge.
    PageMap one;
    // The deletion has no timestamp and the template has "0:0": both count as unwritten, so the
    // page stays visible and the template empty. The position keeps its value "bb" because the
    // page needs a place in the order.
    one.loadJson(mapJson({pageJson(1, R"("idx": {"value": "bb"}, "deleted": {"value": true},
                                         "template": {"timestamp": "0:0", "value": "x"})")}));
    EXPECT_EQ(one.pageIds(), QList<QString> {uuid(1)});
    EXPECT_EQ(one.templateAt(0), QString());
    EXPECT_EQ(one.pages().positionAt(0), QByteArray("bb"));
    PageMap read;
    read.loadJson(one.toJson());
    EXPECT_EQ(read.toJson(), one.toJson());

    PageMap other;
    other.loadJson(mapJson({pageJson(1, R"("idx": {"value": "bb"}, "deleted": {"value": false},
                                           "template": {"value": "y"})")}));
    // Loading goes both ways, as a swap of values could show up in one direction alone.
    EXPECT_TRUE(one.loadJson(other.toJson()).empty());
    EXPECT_TRUE(other.loadJson(one.toJson()).empty());
}

} // namespace
