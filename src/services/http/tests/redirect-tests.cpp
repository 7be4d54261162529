/*
 * Sends requests through the fixture, answers them from the backend with 3xx replies and checks
 * which of two things follows: another request in backend->sent, or a status or an error in the
 * caller's recorded replies. The tests cover the request's mode, its token, its method and body,
 * the number of hops, the form of the target and the size range announced for an upload. Most are
 * tables whose rows share one backend, so a row must leave no request outstanding: it ends with a
 * delivered reply or with abortAllTransactions, otherwise a later answerNext could answer a
 * request of an earlier row.
 */
#include "manager-fixture.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

namespace {

using http::Error;
using http::Header;
using http::RedirectMode;
using httptest::FakeResponse;

class RedirectTest : public httptest::ManagerFixture
{
protected:
    // Returned by value, so that a test can chain further headers onto it, as the size range test
    // does.
    static FakeResponse redirect(int status, const char *location)
    {
        return FakeResponse::withStatus(status).header(Header::location, location);
    }
};

TEST_F(RedirectTest, eachModeTreatsEach3xxItsOwnWay)
{
    // A row that is not followed sets exactly one of the two delivered values. Followed rows leave
    // both empty, and they are not compared.
    struct Row
    {
        const char *name;
        RedirectMode mode;
        int status;
        // Followed: the request goes out again; otherwise what the caller gets.
        bool followed;
        std::optional<int> deliveredStatus;
        std::optional<Error> deliveredError;
    };
    // Of the statuses tried, Follow goes after 302 and 303 only and turns 301, 307 and 308 into an
    // error. A 304 is no redirect to act on: it reaches the caller as a status in each of the
    // three modes, even in Fail.
    const Row rows[] = {
        {"follow 302", RedirectMode::Follow, 302, true, {}, {}},
        {"follow 303", RedirectMode::Follow, 303, true, {}, {}},
        {"follow 301", RedirectMode::Follow, 301, false, {}, Error::RedirectionError},
        {"follow 307", RedirectMode::Follow, 307, false, {}, Error::RedirectionError},
        {"follow 308", RedirectMode::Follow, 308, false, {}, Error::RedirectionError},
        {"follow 304", RedirectMode::Follow, 304, false, 304, {}},
        {"deliver 301", RedirectMode::Deliver, 301, false, 301, {}},
        {"deliver 302", RedirectMode::Deliver, 302, false, 302, {}},
        {"deliver 304", RedirectMode::Deliver, 304, false, 304, {}},
        {"fail 302", RedirectMode::Fail, 302, false, {}, Error::RedirectionError},
        {"fail 304", RedirectMode::Fail, 304, false, 304, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        http::Request made = request();
        made.setMode(row.mode);
        const auto replies = send(made);
        // Counted after the send, so the original request is included and one more can only be the
        // followed one.
        const size_t sentBefore = backend->sent.size();
        ASSERT_TRUE(backend->answerNext(redirect(row.status, "https://other.cloud.test/next")));
        if (row.followed) {
            ASSERT_EQ(backend->sent.size(), sentBefore + 1);
            EXPECT_EQ(backend->sent.back().url().toString(), "https://other.cloud.test/next");
            EXPECT_EQ(replies->count(), 0);
            // The followed request is still unanswered and would otherwise be there for the next
            // row's answerNext.
            manager->abortAllTransactions();
            continue;
        }
        ASSERT_EQ(replies->count(), 1);
        // Both optionals are compared, so a delivered status must come without an error and the
        // other way round: 301 under Follow gives no status and RedirectionError.
        EXPECT_EQ(replies->last().status, row.deliveredStatus);
        EXPECT_EQ(replies->last().error, row.deliveredError);
    }
}

TEST_F(RedirectTest, theTokenStaysWithItsHost)
{
    struct Row
    {
        const char *name;
        const char *location;
        bool keepsAuthorization;
    };
    const Row rows[] = {
        {"same host", "https://api.cloud.test/elsewhere", true},
        {"other host", "https://storage.cloud.test/blob?signature=x", false},
        {"host differing in case only", "https://API.cloud.test/elsewhere", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        http::Request made = request(http::RequestMethod::Get, http::AuthMode::Token);
        made.setMode(RedirectMode::Follow);
        send(made);
        ASSERT_TRUE(backend->answerNext(redirect(302, row.location)));
        const http::Request &followed = backend->sent.back();
        // The header and the flag must change together: for storage.cloud.test the request loses
        // its authorization and no longer asks for a token, so none is added to it again. A host
        // that differs only in case counts as the same one.
        EXPECT_EQ(followed.hasHeader(Header::authorization), row.keepsAuthorization);
        EXPECT_EQ(followed.requiresToken(), row.keepsAuthorization);
        manager->abortAllTransactions();
    }
}

TEST_F(RedirectTest, a303AfterAPutSendsThePutAgainWithItsBody)
{
    // HTTP clients commonly turn a 303 into a GET without a body. Here the method and payload must
    // survive, or the upload would reach its target empty.
    http::Request made = request(http::RequestMethod::Put);
    made.setMode(RedirectMode::Follow).setPayload("blob bytes");
    send(made);
    ASSERT_TRUE(backend->answerNext(redirect(303, "https://storage.cloud.test/upload")));
    const http::Request &followed = backend->sent.back();
    EXPECT_EQ(followed.method(), http::RequestMethod::Put);
    EXPECT_EQ(followed.payloadBytes(), QByteArray("blob bytes"));
}

TEST_F(RedirectTest, fourRedirectsAreFollowedAndTheFifthFails)
{
    http::Request made = request();
    made.setMode(RedirectMode::Follow);
    const auto replies = send(made);
    for (int hop = 1; hop <= 4; ++hop) {
        ASSERT_TRUE(backend->answerNext(
            redirect(302, QByteArray("https://api.cloud.test/hop/" + QByteArray::number(hop)))));
        // After hop n the backend has seen the original and n followed requests, so hop 4 leaves
        // five.
        EXPECT_EQ(backend->sent.size(), static_cast<size_t>(hop + 1));
    }
    // Capturing starts only after the four followed hops, so index 0 is the first message that the
    // fifth redirect causes.
    qztest::CategoryLogCapture log("qz.http.transaction");
    ASSERT_TRUE(backend->answerNext(redirect(302, "https://api.cloud.test/hop/5?token=secret")));
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().error, Error::RedirectionError);
    const std::vector<QString> messages = log.messages();
    // One line for the limit and one for each of the five targets, the refused one included, make
    // indices 0 to 5. The assertion stops the test before a shorter list is indexed.
    ASSERT_GE(messages.size(), 6u);
    EXPECT_EQ(messages[0], "Maximum number of redirections (4) exceeded");
    EXPECT_EQ(messages[1], "Redirection: https://api.cloud.test/hop/1");
    // The history is logged without the queries of signed links.
    EXPECT_EQ(messages[5], "Redirection: https://api.cloud.test/hop/5");
}

TEST_F(RedirectTest, illegalTargetsFailOrWaitForARetry)
{
    struct Row
    {
        const char *name;
        const char *location;
        // True when the bad target counts as a passing failure: the caller hears nothing yet.
        // False when the request ends at once with RedirectionError.
        bool retriedLater;
    };
    const Row rows[] = {
        {"https to http", "http://api.cloud.test/next", false},
        {"relative", "/next", true},
        {"no path", "https://api.cloud.test", true},
        {"empty", "", true},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        http::Request made = requestForRow(index++);
        made.setMode(RedirectMode::Follow);
        const auto replies = send(made);
        ASSERT_TRUE(backend->answerNext(redirect(302, row.location)));
        // Nothing is pending in either case, since a waiting retry has not been sent yet. Only the
        // reply count tells a waiting request from a failed one.
        EXPECT_EQ(replies->count(), row.retriedLater ? 0 : 1);
        EXPECT_TRUE(backend->pending().empty());
        if (!row.retriedLater) {
            EXPECT_EQ(replies->last().error, Error::RedirectionError);
        }
        // Also ends the requests that still wait for their retry, so that none goes out during a
        // later row.
        manager->abortAllTransactions();
    }
}

TEST_F(RedirectTest, theUploadMustFitTheAnnouncedSizeRange)
{
    FileSystem fileSystem;
    qztest::TempDir dir;
    // The ranges in the table are chosen around this size of 100 bytes.
    const QString path = dir.writeFile("blob", QByteArray(100, 'b'));
    struct Row
    {
        const char *name;
        const char *range;
        bool followed;
        // The header on the followed request; empty when none.
        const char *copied;
    };
    // The range is a minimum and a maximum, both inclusive: 100 bytes fit "100,100" but exceed the
    // 99 of "0,99", which fails the request without sending it on. A value that does not have
    // exactly two parts sets no limit: the redirect is followed and the header is not passed
    // along.
    const Row rows[] = {
        {"around the size", "10,1000", true, "10,1000"},
        {"exactly the size", "100,100", true, "100,100"},
        {"too small a limit", "0,99", false, ""},
        {"one part", "1000", true, ""},
        {"three parts", "1,2,3", true, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        http::Request made = request(http::RequestMethod::Put);
        made.setMode(RedirectMode::Follow)
            .setPayloadFile(std::make_shared<File>(path), http::ContentType::OctetStream);
        const auto replies = send(made);
        ASSERT_TRUE(backend->answerNext(redirect(302, "https://storage.cloud.test/upload")
                                            .header(Header::xGoogContentLengthRange, row.range)));
        if (row.followed) {
            EXPECT_EQ(replies->count(), 0);
            EXPECT_EQ(backend->sent.back().header(Header::xGoogContentLengthRange), row.copied);
        } else {
            ASSERT_EQ(replies->count(), 1);
            EXPECT_EQ(replies->last().error, Error::RedirectionError);
        }
        manager->abortAllTransactions();
    }
}

} // namespace
