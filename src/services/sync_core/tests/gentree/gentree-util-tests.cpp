// The gentree reply parsers: what each malformed reply is blamed for, and the values of the
// replies they accept.

#include "sync_core/gentree/gentree-util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace gt = qzsync::gentree;

// Has the 64 characters that the parsers demand of a hash; a shorter one is refused with its
// length, as in "Expected size 64 but got 2".
const std::string kHash(64, 'a');
const std::string kUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Wraps raw JSON in an otherwise good reply, so the blame can fall only on what the caller passed.
// The entries go in unquoted, which lets a row pass null or an object instead of an array. The
// extra text lands inside the payload after the library and must bring its own leading comma. For
// example, "[]" gives a payload with no entries and a library of generation 7.
std::string entriesBody(const std::string &entries, const std::string &extra = {})
{
    return R"({"payload":{"entries":)" + entries + R"(,"library":{"generation":7,"hash":")" + kHash
        + "\"}" + extra + "}}";
}

// Supplies a valid uuid and generation, so that a row can reach the checks that come after them.
// The fields are appended as they are and need a leading comma; an empty string leaves an entry
// without hash and size.
std::string entryJson(const std::string &fields)
{
    return R"({"uuid":")" + kUuid + R"(","generation":1)" + fields + "}";
}

// What a live entry needs besides uuid and generation. It starts with a comma to fit behind other
// fields, and is built from kHash, so it must stay below it.
const std::string kGoodEntry = R"(,"hash":")" + kHash + R"(","sizeBytes":5)";

struct ParseRow
{
    // Becomes part of the test's name, so it must be unique within its suite and hold only
    // characters that a test name allows.
    const char *name;
    std::string body;
    // Empty when the reply is accepted.
    std::string error;
};

// googletest finds this by the type of the row and prints a failing case with it; without it the
// report would show the raw bytes of the struct.
std::ostream &operator<<(std::ostream &stream, const ParseRow &row)
{
    return stream << row.name << ": " << row.body;
}

// Works for both parsers, since it needs no more of a result than has_value and unwrap_error_as.
// The whole message is compared, so a change of wording or of the order of checks in a parser
// shows up here.
template<typename Parse>
void expectRow(const ParseRow &row, Parse parse)
{
    const auto result = parse(QByteArray::fromStdString(row.body));
    if (row.error.empty()) {
        EXPECT_TRUE(result.has_value()) << result.unwrap_error_as();
        return;
    }
    // Has to be an ASSERT: it leaves the function when a bad reply was accepted, before the error
    // is read from a result that has none.
    ASSERT_FALSE(result.has_value()) << "accepted";
    EXPECT_EQ(result.unwrap_error_as(), row.error);
}

// Adds nothing to the base class; a type of its own lets these rows be bound to one parser and
// kept apart from the session rows.
class EntriesErrors : public testing::TestWithParam<ParseRow>
{ };

// The rows fix the order of checks by leaving several fields bad at once. In an entry the uuid
// comes first, then generation, hash and size; in a file it is generation, path, size and hash. A
// file with neither size nor hash is therefore blamed for its size, while an entry with neither is
// blamed for its hash.
TEST_P(EntriesErrors, blameTheFirstOffendingField)
{
    expectRow(GetParam(), gt::toEntriesResponse);
}

// For rows whose first entry is the bad one; the row with a bad fourth entry spells out index 3
// itself. A missing or non-numeric value is shown as 0 in these messages, so "(0)" after a
// generation of "2" means the wrong type, not a zero in the reply.
const std::string kEntriesPrefix = "entries response entries error: invalid entry at index:0, ";

// Missing and null entries are both accepted, but a null lastPurgeGeneration is refused. Numbers
// may be written as 2.0 but not as 1.5. The presence of deletedAt marks an entry as deleted even
// when its value is null; its hash is then not checked, though its files still are. The cut-off
// body is 21 characters long, so the offset in its message is the end of the text.
INSTANTIATE_TEST_SUITE_P(
    GentreeUtil, EntriesErrors,
    testing::Values(
        ParseRow {"empty", "", "entries response error: no data"},
        ParseRow {"array", "[1]", "entries response error: document is not a json object"},
        ParseRow {"payloadNumber", R"({"payload":3})",
                  "entries response error: payload is not a json object"},
        ParseRow {"noPayload", R"({"other":{}})",
                  "entries response error: payload is not a json object"},
        ParseRow {"cutOff", R"({"payload":{"entries")",
                  "entries response error: json parse error at offset 21: unterminated string"},
        ParseRow {"noEntries",
                  R"({"payload":{"library":{"generation":1,"hash":")" + kHash + "\"}}}", ""},
        ParseRow {"nullEntries", entriesBody("null"), ""},
        ParseRow {"entriesObject", entriesBody("{}"),
                  "entries response entries error: incorrect type Object, expected Array"},
        ParseRow {"fourthEntryNegativeGeneration",
                  entriesBody("[" + entryJson(kGoodEntry) + "," + entryJson(kGoodEntry) + ","
                              + entryJson(kGoodEntry) + R"(,{"uuid":")" + kUuid
                              + R"(","generation":-2}])"),
                  "entries response entries error: invalid entry at index:3, "
                  "invalid entry.generation: invalid generation: invalid non-negative integer "
                  "(-2)"},
        ParseRow {"generationString",
                  entriesBody(R"([{"uuid":")" + kUuid + R"(","generation":"2"}])"),
                  kEntriesPrefix
                      + "invalid entry.generation: invalid generation: invalid non-negative "
                        "integer (0)"},
        ParseRow {"generationFraction",
                  entriesBody(R"([{"uuid":")" + kUuid + R"(","generation":1.5}])"),
                  kEntriesPrefix
                      + "invalid entry.generation: invalid generation: invalid non-negative "
                        "integer (1.5)"},
        ParseRow {
            "generationWholeDouble",
            entriesBody(R"([{"uuid":")" + kUuid + R"(","generation":2.0)" + kGoodEntry + "}]"), ""},
        ParseRow {"nilUuid", entriesBody(R"([{"uuid":"00000000-0000-0000-0000-000000000000"}])"),
                  kEntriesPrefix
                      + "invalid entry.uuid: invalid uuid (00000000-0000-0000-0000-000000000000)"},
        ParseRow {"notAUuid", entriesBody(R"([{"uuid":"../../etc"}])"),
                  kEntriesPrefix + "invalid entry.uuid: invalid uuid (../../etc)"},
        ParseRow {"entryNotObject", entriesBody("[5]"),
                  kEntriesPrefix + "invalid entry.uuid: invalid uuid ()"},
        ParseRow {"entryHashBeforeSize", entriesBody("[" + entryJson("") + "]"),
                  kEntriesPrefix + "invalid entry.hash: Expected size 64 but got 0"},
        ParseRow {"entryNoSize", entriesBody("[" + entryJson(R"(,"hash":")" + kHash + "\"") + "]"),
                  kEntriesPrefix
                      + "invalid entry.sizeBytes: invalid sizeBytes: invalid non-negative "
                        "integer (0)"},
        ParseRow {"deletedEntryIgnoresHash",
                  entriesBody("[" + entryJson(R"(,"deletedAt":null,"hash":"zz")") + "]"), ""},
        ParseRow {
            "deletedEntryStillParsesFiles",
            entriesBody("[" + entryJson(R"(,"deletedAt":1,"files":[{"generation":1}])") + "]"),
            kEntriesPrefix + "invalid entry.files: invalid file at index:0, invalid file.path"},
        ParseRow {"filesString", entriesBody("[" + entryJson(kGoodEntry + R"(,"files":"x")") + "]"),
                  kEntriesPrefix + "invalid entry.files: incorrect type String, expected Array"},
        ParseRow {
            "fileEmptyPath",
            entriesBody("[" + entryJson(kGoodEntry + R"(,"files":[{"generation":1,"path":""}])")
                        + "]"),
            kEntriesPrefix + "invalid entry.files: invalid file at index:0, invalid file.path"},
        ParseRow {"fileSizeBeforeHash",
                  entriesBody("["
                              + entryJson(kGoodEntry + R"(,"files":[{"generation":1,"path":"a"}])")
                              + "]"),
                  kEntriesPrefix
                      + "invalid entry.files: invalid file at index:0, invalid file.sizeBytes: "
                        "invalid sizeBytes: invalid non-negative integer (0)"},
        ParseRow {
            "fileBadGeneration",
            entriesBody("[" + entryJson(kGoodEntry + R"(,"files":[{"generation":-1}])") + "]"),
            kEntriesPrefix
                + "invalid entry.files: invalid file at index:0, invalid file.generation: "
                  "invalid generation: invalid non-negative integer (-1)"},
        ParseRow {
            "fileShortHash",
            entriesBody(
                "["
                + entryJson(kGoodEntry
                            + R"(,"files":[{"generation":1,"path":"a","sizeBytes":1,"hash":"ab"}])")
                + "]"),
            kEntriesPrefix
                + "invalid entry.files: invalid file at index:0, invalid file.hash: "
                  "Expected size 64 but got 2"},
        ParseRow {"noLibrary", R"({"payload":{"entries":[]}})",
                  "entries response library error: library is not a json object"},
        ParseRow {"libraryBadHash", R"({"payload":{"library":{"generation":1,"hash":"x"}}})",
                  "entries response library error: invalid library.hash: Expected size 64 but "
                  "got 1"},
        ParseRow {"libraryBadGeneration", R"({"payload":{"library":{"hash":")" + kHash + "\"}}}",
                  "entries response library error: invalid library.generation: invalid "
                  "generation: invalid non-negative integer (0)"},
        ParseRow {"nullPurge", entriesBody("[]", R"(,"lastPurgeGeneration":null)"),
                  "entries response lastPurgeGeneration error: invalid lastPurgeGeneration: "
                  "invalid non-negative integer (0)"}),
    [](const testing::TestParamInfo<ParseRow> &info) { return std::string(info.param.name); });

class SessionErrors : public testing::TestWithParam<ParseRow>
{ };

// The state is checked before the id, and the id before the library: a session with neither state
// nor id is blamed for its state.
TEST_P(SessionErrors, blameTheFirstOffendingField)
{
    expectRow(GetParam(), gt::toSessionResponse);
}

// A session of the wrong type gives the same message as a missing one. States are matched by exact
// case, so "Completed" is refused. The library is required of a completed session, while a pending
// one is accepted even with a number in its place.
INSTANTIATE_TEST_SUITE_P(
    GentreeUtil, SessionErrors,
    testing::Values(
        ParseRow {"empty", "", "session response error: no data"},
        ParseRow {"noSession", R"({"payload":{}})",
                  "session response session error: invalid session.state"},
        ParseRow {"sessionNotObject", R"({"payload":{"session":"pending"}})",
                  "session response session error: invalid session.state"},
        ParseRow {"capitalState", R"({"payload":{"session":{"state":"Completed","id":"s"}}})",
                  "session response session error: invalid session.state value: Completed"},
        ParseRow {"noId", R"({"payload":{"session":{"state":"pending"}}})",
                  "session response session error: invalid session.id"},
        ParseRow {"completedNoLibrary", R"({"payload":{"session":{"state":"completed","id":"s"}}})",
                  "session response library error: library is not a json object"},
        ParseRow {"pendingIgnoresLibrary",
                  R"({"payload":{"session":{"state":"pending","id":"s"},"library":5}})", ""}),
    [](const testing::TestParamInfo<ParseRow> &info) { return std::string(info.param.name); });

TEST(GentreeUtil, acceptedRepliesCarryTheirValues)
{
    // The first uuid is in upper case and braces and must come out in the plain form of kUuid. The
    // second entry repeats the same uuid, and both are kept in the order of the reply.
    const std::string body = entriesBody(
        R"([{"uuid":"{0F8FAD5B-D9CB-469F-A165-70867728950E}","generation":3,"hash":")" + kHash
            + R"(","sizeBytes":12,"files":[{"generation":2,"path":"a.content","sizeBytes":12,"hash":")"
            + kHash + R"("},{"generation":4,"path":"b","deletedAt":"x"}]},)" + R"({"uuid":")"
            + kUuid + R"(","generation":9,"deletedAt":null}])",
        R"(,"lastPurgeGeneration":4.0)");
    const auto response = gt::toEntriesResponse(QByteArray::fromStdString(body));
    ASSERT_TRUE(response.has_value()) << response.unwrap_error_as();
    // The size is asserted before the entries are indexed, since a shorter list would be read past
    // its end.
    ASSERT_EQ(response->entries.size(), 2u);
    const gt::Entry &first = response->entries[0];
    EXPECT_EQ(first.id.toStdString(), kUuid);
    EXPECT_EQ(first.generation, 3);
    ASSERT_TRUE(first.hash.has_value());
    EXPECT_EQ(first.hash->toString(), kHash);
    EXPECT_EQ(first.sizeBytes, 12);
    EXPECT_FALSE(first.deleted);
    ASSERT_EQ(first.files.size(), 2u);
    EXPECT_EQ(first.files[0].path, "a.content");
    EXPECT_EQ(first.files[0].sizeBytes, 12);
    // This file has no hash or size, which is allowed because it carries deletedAt; its size then
    // reads as 0.
    EXPECT_TRUE(first.files[1].deleted);
    EXPECT_FALSE(first.files[1].hash.has_value());
    EXPECT_EQ(first.files[1].sizeBytes, 0);
    // Here deletedAt is null, and the key alone makes the entry deleted.
    EXPECT_TRUE(response->entries[1].deleted);
    EXPECT_FALSE(response->entries[1].hash.has_value());
    EXPECT_EQ(response->library.generation, 7);
    EXPECT_EQ(response->lastPurgeGeneration, std::optional<std::int64_t>(4));

    // An absent lastPurgeGeneration leaves the value empty instead of 0, so a caller can tell the
    // two apart.
    const auto noPurge = gt::toEntriesResponse(QByteArray::fromStdString(entriesBody("[]")));
    ASSERT_TRUE(noPurge.has_value());
    EXPECT_FALSE(noPurge->lastPurgeGeneration.has_value());

    // The library here lacks a hash and would be refused if it were read; for a pending session it
    // is passed over and left empty.
    const auto pending = gt::toSessionResponse(
        R"({"payload":{"session":{"state":"pending","id":"abc"},"library":{"generation":1}}})");
    ASSERT_TRUE(pending.has_value()) << pending.unwrap_error_as();
    EXPECT_EQ(pending->session.state, gt::SessionState::Pending);
    EXPECT_EQ(pending->session.id, "abc");
    EXPECT_FALSE(pending->library.has_value());

    const auto complete = gt::toSessionResponse(QByteArray::fromStdString(
        R"({"payload":{"session":{"state":"completed","id":"abc"},"library":{"generation":8,"hash":")"
        + kHash + "\"}}}"));
    ASSERT_TRUE(complete.has_value()) << complete.unwrap_error_as();
    EXPECT_EQ(complete->session.state, gt::SessionState::Complete);
    ASSERT_TRUE(complete->library.has_value());
    EXPECT_EQ(complete->library->generation, 8);
}

// The four odd bytes at the front, two control characters and two outside ASCII, each become one
// question mark, so the length does not change. The y at index 99 is the last byte within the
// limit of 100 and shows where the cut falls: 4 marks, 95 x and the y.
TEST(GentreeUtil, replyExcerptIsCutAndSanitized)
{
    QByteArray body(250, 'x');
    body[0] = '\t';
    body[1] = '\n';
    body[2] = char(0x80);
    body[3] = char(0xff);
    body[99] = 'y';
    const QByteArray excerpt = gt::replyExcerpt(body, true, 100);
    EXPECT_EQ(excerpt, QByteArray("????") + QByteArray(95, 'x') + "y");
    // With false the text is cut at the same place but its bytes are left as they were.
    EXPECT_EQ(gt::replyExcerpt(body, false, 100), body.left(100));
    // Text shorter than the limit comes back whole, with no padding.
    EXPECT_EQ(gt::replyExcerpt("ab", true, 100), "ab");
}

} // namespace
