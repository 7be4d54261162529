/*
 * Checks how two copies of a page are weighed against each other before a merge, from their author
 * tables and conversion blocks alone. Both tests run tables of byte bodies through mergeBodies()
 * and compare the result code and the Decision. The first covers heads that can be read, the
 * second heads that fail, where the Decision must equal a default-constructed one.
 */
#include "pagefile/scenefile-test-support.h"

#include "scene/model/migrationinfo.h"
#include "scene/pagefile/scenefile.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace scenefiletest {
namespace {

using Decision = MigrationInfo::Decision;

// kLowAuthor's UUID sorts before kHighAuthor's: as the migration's author it wins a tie.
const crdt::Uuid kLowAuthor = crdt::Uuid::fromString("10000000-0000-4000-8000-000000000001");
const crdt::Uuid kHighAuthor = crdt::Uuid::fromString("e0000000-0000-4000-8000-000000000002");

// The order of the arguments matters: first is the page's own copy, second the other one. The file
// names show up in warnings about undecodable blocks.
SceneFile::MergeResult mergeBodies(const QByteArray &first, const QByteArray &second)
{
    return SceneFile::readForMerge(memoryHandle(first, QStringLiteral("first.qz")),
                                   memoryHandle(second, QStringLiteral("second.qz")));
}

TEST(SceneFileMerge, HeadsAreComparedThroughTheirOwnAuthorTables)
{
    struct Row
    {
        const char *name;
        QByteArray first;
        QByteArray second;
        Decision decision;
    };
    // Both copies number their author 1, but they are different authors: two separate
    // first conversions of one legacy page, of which the one by the smaller UUID wins.
    const QByteArray byLow = authorBlock({{kLowAuthor, 1}}) + conversionBlock(1, 1);
    const QByteArray byHigh = authorBlock({{kHighAuthor, 1}}) + conversionBlock(1, 1);
    // Author numbers mean something only within their own table: in "same conversion" the numbers
    // 1 and 4 both stand for kLowAuthor, so the ids are equal. The generation counts before the
    // UUID: kHighAuthor's 3 replaces kLowAuthor's 1, although kLowAuthor would win a tie.
    const std::vector<Row> rows = {
        {"other copy's conversion wins", byHigh, byLow, {true, true, false, true}},
        {"own conversion wins", byLow, byHigh, {true, false, false, false}},
        {"same conversion",
         byLow,
         authorBlock({{kLowAuthor, 4}}) + conversionBlock(4, 1),
         {true, true, false, false}},
        {"later generation replaces", byLow,
         authorBlock({{kHighAuthor, 2}}) + conversionBlock(2, 3), Decision::all(true)},
        {"first copy without author table", conversionBlock(3, 2), byLow, Decision::all(false)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const SceneFile::MergeResult result = mergeBodies(row.first, row.second);
        EXPECT_EQ(result.result.value(), 1);
        EXPECT_EQ(result.decision, row.decision);
    }
}

TEST(SceneFileMerge, FailedHeadGivesAnOrdinaryMerge)
{
    struct Row
    {
        const char *name;
        QByteArray first;
        QByteArray second;
        std::uint16_t result;
        std::vector<std::string> warnings;
    };
    const QByteArray good = head();
    // The author table takes 33 bytes, so left(43) keeps the conversion block's 8-byte header and
    // 2 bytes of payload. Positions count from the start of the file, whose body begins at 43: the
    // undecodable block is reported at 43 + 33 + 8 + 2 = 86, behind its payload.
    const std::vector<Row> rows = {
        {"second conversion cut short",
         good,
         head().left(43),
         0,
         {"Unable to read conversion payload at pos:43 bytes:2"}},
        {"first table of a newer version",
         block(9, 2, 2, {}) + conversionBlock(),
         good,
         256,
         {"Lines file is created with a higher version than supported (1 < 2) for tag 9 at "
          "position 43"}},
        {"second conversion undecodable",
         good,
         authorBlock({{kLowAuthor, 1}}) + block(0, 1, 1, bytes({0x11, 0})),
         0,
         {"Reading file \"second.qz\" error at position 86:\nSerialization type (1) does not "
          "match actual type (15) at position 1"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::CategoryLogCapture log("qz.scenefile");
        const SceneFile::MergeResult result = mergeBodies(row.first, row.second);
        EXPECT_EQ(result.result.value(), row.result);
        EXPECT_EQ(result.decision, Decision());
        std::vector<std::string> warnings;
        for (const qztest::CategoryLogRecord &record : log.records()) {
            // Messages of other types in this category are dropped, so they cannot fail a row.
            if (record.type == QtWarningMsg)
                warnings.push_back(record.message.toStdString());
        }
        EXPECT_EQ(warnings, row.warnings);
    }
}

} // namespace
} // namespace scenefiletest
