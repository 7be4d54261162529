/*
 * Checks the holder of the user token: which tokens it accepts, when it asks for a new one, and
 * what it announces and logs on the way. An accepted token replaces the held one and sets the
 * update schedule; a refused one leaves both as they were. Expiry and schedule depend on the
 * token's issue and expiry times and on whether it has just arrived or comes from storage. Delays
 * are compared with ranges, since timers are not exact, and one test waits for a real timer.
 */
#include "user/usertoken.h"

#include "jwt.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using pefm::libs::user::UserToken;
using usertest::makeJwt;
using usertest::makeUserToken;

TEST(UserTokenTest, refusesTokensWithoutAReadableExpiryAndKeepsWhatItHeld)
{
    struct Row
    {
        const char *name;
        QByteArray token;
        bool warns;
    };
    // Has the three parts of a token but a payload that is not JSON, so it gets past the split and
    // fails only when the claims are read.
    const QByteArray notJson = "eyJhbGciOiJub25lIn0."
        + QByteArray("{oops").toBase64(QByteArray::Base64UrlEncoding) + ".sig";
    // Only a wrong number of parts warns in this log category. A null "exp" or "iat" refuses the
    // token, whereas a missing one is accepted, as later tests show.
    const Row rows[] = {
        {"two parts", "secretheader.secretclaims", true},
        {"empty", "", true},
        {"claims not json", notJson, false},
        {"exp null", makeJwt({{"iat", 5}, {"exp", QJsonValue::Null}}), false},
        {"iat null", makeJwt({{"iat", QJsonValue::Null}, {"exp", 5}}), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserToken token;
        const QByteArray held = makeUserToken(1h);
        // A good token is held first, so that the refusal can be seen to leave the token and its
        // schedule alone.
        ASSERT_TRUE(token.setUserToken(held));
        QSignalSpy updated(&token, &UserToken::updated);
        qztest::CategoryLogCapture log("qz.network.usertoken");
        EXPECT_FALSE(token.setUserToken(row.token));
        EXPECT_EQ(updated.count(), 0);
        EXPECT_EQ(token.userToken(), held);
        EXPECT_TRUE(token.updateScheduled());
        EXPECT_EQ(log.messages(QtWarningMsg).size(), row.warns ? 1 : 0);
        // The "two parts" row has "secret" in both of its parts, so any piece of it quoted in a
        // message would be found.
        for (const QString &message : log.messages())
            EXPECT_FALSE(message.contains("secret")) << message.toStdString();
    }
}

TEST(UserTokenTest, schedulesTheUpdateFiveMinutesBeforeExpiry)
{
    struct Row
    {
        const char *name;
        QByteArray token;
        std::chrono::milliseconds least;
        std::chrono::milliseconds most;
    };
    // One hour less the five-minute lead is 55 minutes, and 5 % either way gives 52.25 to 57.75.
    // Five minutes leaves nothing, and an expired token or one without expiry is also due at once,
    // not refused.
    const Row rows[] = {
        // A coarse timer may shift its end by up to 5 % of the interval.
        {"one hour", makeUserToken(1h), 52min, 58min},
        {"five minutes", makeUserToken(5min), 0ms, 0ms},
        {"expired", makeUserToken(-1h), 0ms, 0ms},
        {"no exp", makeJwt({{"iat", 5}}), 0ms, 0ms},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserToken token;
        ASSERT_TRUE(token.setUserToken(row.token));
        EXPECT_TRUE(token.updateScheduled());
        EXPECT_GE(token.updateDelay(), row.least);
        EXPECT_LE(token.updateDelay(), row.most);
    }
}

// A fresh token lasts its lifetime from its arrival, however far this computer's date is
// from the cloud's: judged by the date, a token from a cloud an hour behind looked expired at
// once, was fetched again at once, and again, until the program crashed. A stored token,
// whose arrival is unknown, is judged by the date, for at most its lifetime.
TEST(UserTokenTest, aFreshTokenLastsItsLifetimeWhateverThisComputersDateSays)
{
    using Arrival = UserToken::Arrival;
    struct Row
    {
        const char *name;
        // The token's times, from this computer's now.
        std::chrono::seconds issued;
        std::chrono::seconds expires;
        Arrival arrival;
        // No value means that no update may be scheduled at all.
        std::optional<std::chrono::milliseconds> least;
        std::optional<std::chrono::milliseconds> most;
        bool expired;
        // This computer's time minus the token's issue time: a token issued "an hour ago" that has
        // only just arrived gives +1h, so the cloud's clock is behind.
        std::optional<std::chrono::seconds> offset;
    };
    // The five-minute lead would leave a fresh five-minute token no delay, so it is renewed around
    // half its lifetime: 150 s, or 142.5 to 157.5 with the timer's 5 %. A token that expires
    // before its issue time gives neither schedule nor offset. The last stored row expires 25
    // hours from now, but its one-hour lifetime caps the delay at 60 - 5 = 55 minutes.
    const Row rows[] = {
        // A coarse timer may shift its end by up to 5 % of the interval.
        {"from a cloud an hour behind", -1h, 0s, Arrival::Fresh, 52min, 58min, false, 1h},
        {"from a cloud a day behind", -24h, -23h, Arrival::Fresh, 52min, 58min, false, 24h},
        {"from a cloud an hour ahead", 1h, 2h, Arrival::Fresh, 52min, 58min, false, -1h},
        {"five minutes long", 0s, 5min, Arrival::Fresh, 142s, 158s, false, 0s},
        {"without a lifetime", 0s, -1h, Arrival::Fresh, std::nullopt, std::nullopt, false,
         std::nullopt},
        {"stored, expired by the date", -1h, 0s, Arrival::Stored, 0ms, 0ms, true, std::nullopt},
        {"stored, with a lifetime of one hour but the date behind", 24h, 25h, Arrival::Stored,
         52min, 58min, false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserToken token;
        ASSERT_TRUE(token.setUserToken(makeJwt({{"iat", usertest::secondsFromNow(row.issued)},
                                                {"exp", usertest::secondsFromNow(row.expires)}}),
                                       row.arrival));
        EXPECT_EQ(token.updateScheduled(), row.least.has_value());
        if (row.least) {
            EXPECT_GE(token.updateDelay(), *row.least);
            EXPECT_LE(token.updateDelay(), *row.most);
        }
        EXPECT_EQ(token.isExpired(), row.expired);
        ASSERT_EQ(token.clockOffset().has_value(), row.offset.has_value());
        if (row.offset) {
            // The tolerance covers the time that passes between making the token and setting it.
            EXPECT_LE(std::chrono::abs(*token.clockOffset() - *row.offset), 2s);
        }
    }
    // Without an issue time a token tells nothing of the cloud's clock: taken for one of 1970,
    // it would put every edit's stamp there.
    UserToken token;
    ASSERT_TRUE(
        token.setUserToken(makeJwt({{"exp", usertest::secondsFromNow(1h)}}), Arrival::Fresh));
    EXPECT_FALSE(token.clockOffset().has_value());
    EXPECT_FALSE(token.isExpired());
}

TEST(UserTokenTest, asksForAnUpdateWhenTheTimerFiresAndOnlyOnce)
{
    UserToken token;
    QSignalSpy update(&token, &UserToken::requestUpdate);
    // With the five-minute lead taken off, one second remains, well within the three-second wait
    // below.
    ASSERT_TRUE(token.setUserToken(makeUserToken(5min + 1s)));
    EXPECT_FALSE(token.isExpired());
    EXPECT_TRUE(update.wait(3000));
    // Gives a second request straight after the first the time to show up.
    QTest::qWait(100);
    EXPECT_EQ(update.count(), 1);
    // The schedule is used up once it fires; nothing is planned until another token is set.
    EXPECT_FALSE(token.updateScheduled());
}

TEST(UserTokenTest, aTokenWithoutExpiryCountsAsExpired)
{
    UserToken token;
    // Holding no token at all counts as expired too.
    EXPECT_TRUE(token.isExpired());
    ASSERT_TRUE(token.setUserToken(makeJwt({{"iat", 5}})));
    EXPECT_TRUE(token.isExpired());
}

TEST(UserTokenTest, theSameTokenAgainWarnsAndStillAnnouncesIt)
{
    UserToken token;
    const QByteArray value = makeUserToken(1h);
    ASSERT_TRUE(token.setUserToken(value));
    QSignalSpy updated(&token, &UserToken::updated);
    qztest::CategoryLogCapture log("qz.network.usertoken", true);
    ASSERT_TRUE(token.setUserToken(value));
    // An assertion, because the next line reads the first recorded signal. The spy was attached
    // after the first set, so this one belongs to the repeat.
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated[0][0].toByteArray(), value);
    ASSERT_EQ(log.messages(QtWarningMsg).size(), 1);
    // Nothing of the token shows, not even its start.
    for (const QString &message : log.messages())
        EXPECT_FALSE(message.contains(QString::fromLatin1(value.left(8)))) << message.toStdString();
}

TEST(UserTokenTest, readsTheNamespacedVasselinBeforeThePlainOne)
{
    const QString namespaced = pefm::libs::user::authServiceAddress() + "/vasselin";
    struct Row
    {
        const char *name;
        QJsonObject claims;
        QString expected;
    };
    // An empty namespaced claim does not hide the plain one, and a number is ignored, not turned
    // into "3".
    const Row rows[] = {
        {"both", {{namespaced, "inner"}, {"vasselin", "plain"}}, "inner"},
        {"namespaced empty", {{namespaced, ""}, {"vasselin", "plain"}}, "plain"},
        {"plain only", {{"vasselin", "plain"}}, "plain"},
        {"not a string", {{"vasselin", 3}}, ""},
        {"neither", {}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserToken token;
        ASSERT_TRUE(token.setUserToken(makeUserToken(1h, row.claims)));
        EXPECT_EQ(token.vasselin(), row.expected);
        // The free function may return no value where the token object returns an empty string;
        // value_or makes the two comparable.
        EXPECT_EQ(pefm::libs::user::parseVasselin(token.userToken()).value_or(QString()),
                  row.expected);
    }
}

TEST(UserTokenTest, clearDropsTheTokenAndStopsTheSchedule)
{
    UserToken token;
    QSignalSpy cleared(&token, &UserToken::cleared);
    token.clear();
    // Clearing announces itself even when no token was held, so receivers must cope with a signal
    // that changes nothing.
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_TRUE(token.setUserToken(makeUserToken(1h, {{"vasselin", "v"}})));
    token.clear();
    EXPECT_EQ(cleared.count(), 2);
    EXPECT_TRUE(token.isEmpty());
    EXPECT_TRUE(token.vasselin().isEmpty());
    EXPECT_FALSE(token.updateScheduled());
}

} // namespace
