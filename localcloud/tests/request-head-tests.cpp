#include "request-head.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace {

using localcloud::bodyLength;
using localcloud::parseRequestHead;
using localcloud::Reply;
using localcloud::RequestHead;

std::string problemIdOf(const Reply &reply)
{
    return QJsonDocument::fromJson(reply.body).object().value("type").toString().toStdString();
}

struct HeadRow
{
    const char *name;
    QByteArray head;
    // 0 when the head is accepted.
    int refusal;
};

std::ostream &operator<<(std::ostream &out, const HeadRow &row)
{
    return out << row.name << ": " << row.head.toStdString();
}

class LocalCloudRequestHeadParse : public ::testing::TestWithParam<HeadRow>
{ };

TEST_P(LocalCloudRequestHeadParse, acceptsWellFormedHeadsOnly)
{
    const HeadRow &row = GetParam();
    const auto head = parseRequestHead(row.head);
    if (row.refusal == 0) {
        EXPECT_TRUE(head.has_value());
    } else {
        ASSERT_FALSE(head.has_value());
        EXPECT_EQ(head.unwrap_error_as().status, row.refusal);
        EXPECT_EQ(head.unwrap_error_as().contentType, "application/problem+json");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocalCloudRequestHeadParse,
    ::testing::Values(HeadRow {"plain GET", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 0},
                      HeadRow {"no fields", "GET / HTTP/1.0\r\n\r\n", 0},
                      HeadRow {"query", "GET /a?b=c HTTP/1.1\r\n\r\n", 0},
                      HeadRow {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\n", 400},
                      HeadRow {"HTTP/0.9 style", "GET /\r\n\r\n", 400},
                      HeadRow {"HTTP/1.2", "GET / HTTP/1.2\r\n\r\n", 505},
                      HeadRow {"absolute form", "GET http://x/ HTTP/1.1\r\n\r\n", 400},
                      HeadRow {"lone LF", "GET / HTTP/1.1\nHost: x\r\n\r\n", 400},
                      HeadRow {"lone CR in a field", "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n", 400},
                      HeadRow {"folded field", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 400},
                      HeadRow {"field without colon", "GET / HTTP/1.1\r\nA b\r\n\r\n", 400},
                      HeadRow {"blank in field name", "GET / HTTP/1.1\r\nA b: c\r\n\r\n", 400},
                      HeadRow {"NUL in value", QByteArray("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 27),
                               400},
                      HeadRow {"two blanks in request line", "GET  / HTTP/1.1\r\n\r\n", 400},
                      HeadRow {"no blank line", "GET / HTTP/1.1\r\nA: b\r\n", 400},
                      HeadRow {"empty", "\r\n\r\n", 400}));

TEST(LocalCloudRequestHead, keepsPathFieldsInLowerCaseAndTrimmedValues)
{
    const auto head
        = parseRequestHead("POST /token/json/2/user/new?x=1 HTTP/1.1\r\n"
                           "Authorization:   Bearer abc  \r\nUPGRADE: WebSocket\r\n\r\n");
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->method, "POST");
    EXPECT_EQ(head->path, "/token/json/2/user/new");
    EXPECT_EQ(head->field("authorization").value_or(""), "Bearer abc");
    EXPECT_TRUE(head->isWebSocketUpgrade());
}

// The path the gate checks is the one the routes take: what the HTTP server decodes, the gate
// decodes alike.
TEST(LocalCloudRequestHead, pathIsTheOneTheRoutesRead)
{
    const struct
    {
        const char *name;
        QByteArray target;
        QByteArray path;
        QByteArray query;
    } rows[] = {
        {"plain", "/sync/v3/root", "/sync/v3/root", ""},
        {"an encoded letter", "/%73ync/v3/root", "/sync/v3/root", ""},
        {"encoded letters in lower and upper case", "/sync/v3/%66%49les", "/sync/v3/fIles", ""},
        {"an encoded slash stays encoded", "/sync%2Fv3/root", "/sync%2Fv3/root", ""},
        {"a query as sent", "/%73ync?a=%73", "/sync", "a=%73"},
        {"a fragment dropped", "/sync/v3/root#x?y", "/sync/v3/root", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto head = parseRequestHead("GET " + row.target + " HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(head.has_value());
        EXPECT_EQ(head->path, row.path);
        EXPECT_EQ(head->query, row.query);
    }
}

TEST(LocalCloudRequestHead, refusesMoreFieldsThanTheLimit)
{
    QByteArray text = "GET / HTTP/1.1\r\n";
    for (int index = 0; index <= localcloud::MaxHeadFields; ++index)
        text += "F" + QByteArray::number(index) + ": x\r\n";
    const auto head = parseRequestHead(text + "\r\n");
    ASSERT_FALSE(head.has_value());
    EXPECT_EQ(head.unwrap_error_as().status, 431);
}

struct LengthRow
{
    const char *name;
    QByteArray fields;
    // The length, or minus the refusal's status.
    qint64 expected;
};

std::ostream &operator<<(std::ostream &out, const LengthRow &row)
{
    return out << row.name << ": " << row.fields.toStdString();
}

class LocalCloudBodyLength : public ::testing::TestWithParam<LengthRow>
{ };

TEST_P(LocalCloudBodyLength, isDeclaredOnceAndWithinTheLimit)
{
    const LengthRow &row = GetParam();
    const auto head = parseRequestHead("POST / HTTP/1.1\r\n" + row.fields + "\r\n");
    ASSERT_TRUE(head.has_value());
    const auto length = bodyLength(head.unwrap_as(), 1000);
    if (row.expected >= 0) {
        ASSERT_TRUE(length.has_value());
        EXPECT_EQ(length.unwrap_as(), row.expected);
    } else {
        ASSERT_FALSE(length.has_value());
        EXPECT_EQ(length.unwrap_error_as().status, -row.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocalCloudBodyLength,
    ::testing::Values(LengthRow {"none", "", 0},
                      LengthRow {"within", "Content-Length: 1000\r\n", 1000},
                      LengthRow {"above", "Content-Length: 1001\r\n", -413},
                      LengthRow {"far above", "Content-Length: 99999999999999999999999\r\n", -413},
                      LengthRow {"repeated equal", "Content-Length: 5\r\nContent-Length: 5\r\n", 5},
                      LengthRow {"repeated different", "Content-Length: 5\r\nContent-Length: 6\r\n",
                                 -400},
                      LengthRow {"negative", "Content-Length: -1\r\n", -400},
                      LengthRow {"list", "Content-Length: 5, 5\r\n", -400},
                      LengthRow {"empty", "Content-Length:\r\n", -400},
                      LengthRow {"chunked", "Transfer-Encoding: chunked\r\n", -411},
                      LengthRow {"chunked and length",
                                 "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", -411}));

TEST(LocalCloudBodyLengthRefusal, refusalsNameTheirProblem)
{
    const auto head = parseRequestHead("POST / HTTP/1.1\r\nContent-Length: 2000\r\n\r\n");
    ASSERT_TRUE(head.has_value());
    const auto length = bodyLength(head.unwrap_as(), 1000);
    ASSERT_FALSE(length.has_value());
    EXPECT_EQ(problemIdOf(length.unwrap_error_as()),
              "https://errors.corvantine.no/request/body-too-large");
}

struct BearerRow
{
    const char *value;
    const char *token;
};

std::ostream &operator<<(std::ostream &out, const BearerRow &row)
{
    return out << '"' << row.value << '"';
}

class LocalCloudBearer : public ::testing::TestWithParam<BearerRow>
{ };

TEST_P(LocalCloudBearer, takesTheCredentialsOfTheBearerSchemeOnly)
{
    EXPECT_EQ(localcloud::bearerToken(GetParam().value), QByteArray(GetParam().token));
}

INSTANTIATE_TEST_SUITE_P(Rows, LocalCloudBearer,
                         ::testing::Values(BearerRow {"Bearer abc", "abc"},
                                           BearerRow {"bearer abc", "abc"},
                                           BearerRow {"  Bearer   abc  ", "abc"},
                                           BearerRow {"Bearer", ""}, BearerRow {"Bearer ", ""},
                                           BearerRow {"Bearerabc", ""}, BearerRow {"Basic abc", ""},
                                           BearerRow {"", ""}));

} // namespace
