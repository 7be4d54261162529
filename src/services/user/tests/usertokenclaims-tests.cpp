/*
 * Checks how a token's claims become an account record, and what comes out when the token or its
 * claims are bad. A token that cannot be split or whose payload is not JSON is an error, while
 * claims that are missing or of the wrong type just leave their fields empty. The conversion to a
 * record goes one step further and turns errors into an empty record, so its callers never see a
 * failure.
 */
#include "user/usertokenclaims.h"

#include "jwt.h"

#include "testsupport/category-log.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using pefm::libs::user::AuthToken;
using pefm::libs::user::AuthTokenError;
using pefm::libs::user::AuthTokenResult;
using pefm::libs::user::UserInfo;

// Takes raw bytes, so a test can use a payload that is an array or broken text. Tokens carry
// base64url without padding, hence the two options.
QByteArray tokenWithPayload(const QByteArray &payload)
{
    return "e30." + payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        + ".c2ln";
}

TEST(UserTokenClaimsTest, readsTheProfileFromTheClaims)
{
    const QJsonObject profile {{"UserID", "google-oauth2|7"},
                               {"Name", "Ada Lovelace"},
                               {"Nickname", "ada"},
                               {"Email", "ada@example.org"},
                               {"CreatedAt", "2023-05-06T07:08:09.250Z"}};
    // The scopes are one string separated by spaces; the double space must not produce an empty
    // scope between "docedit" and "hws".
    const QByteArray token = usertest::makeJwt(
        {{"auth0-profile", profile}, {"vasselin", "acme"}, {"scopes", "docedit  hws"}});
    const auto data = pefm::libs::user::parseUserToken(token);
    ASSERT_TRUE(data.has_value()) << data.unwrap_error_as();
    EXPECT_EQ(data->id, "google-oauth2|7");
    EXPECT_EQ(data->name, "Ada Lovelace");
    EXPECT_EQ(data->username, "ada");
    EXPECT_EQ(data->email, "ada@example.org");
    // The quarter second must survive the parsing, and the time is read as UTC.
    EXPECT_EQ(data->createdAt, QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9, 250), Qt::UTC));
    EXPECT_EQ(data->accountType, UserInfo::Google);
    EXPECT_EQ(data->vasselin, "acme");
    EXPECT_EQ(data->scopes, (QStringList {"docedit", "hws"}));
}

TEST(UserTokenClaimsTest, oddPayloadsGiveEmptyFieldsNotErrors)
{
    struct Row
    {
        const char *name;
        QByteArray token;
        QString vasselin;
        QStringList scopes;
    };
    // Scopes given as a JSON array count as none. In the last row, index 8 lies four characters
    // into the payload, after "e30."; the decoder skips the character outside its alphabet, so the
    // claim still reads "vv".
    const Row rows[] = {
        {"profile a string",
         usertest::makeJwt({{"auth0-profile", "x"}, {"vasselin", "v"}, {"scopes", "a"}}),
         "v",
         {"a"}},
        {"no profile", usertest::makeJwt({{"vasselin", "v"}}), "v", {}},
        {"claims not strings",
         usertest::makeJwt({{"vasselin", 5}, {"scopes", QJsonArray {"a"}}}),
         "",
         {}},
        {"payload an array", tokenWithPayload("[1,2]"), "", {}},
        {"unpadded with a stray character",
         tokenWithPayload(R"({"vasselin":"vv"})").insert(8, '*'),
         "vv",
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto data = pefm::libs::user::parseUserToken(row.token);
        ASSERT_TRUE(data.has_value()) << data.unwrap_error_as();
        EXPECT_EQ(data->vasselin, row.vasselin);
        EXPECT_EQ(data->scopes, row.scopes);
        // No row has a usable profile object, so the fields taken from it stay at their defaults.
        EXPECT_TRUE(data->id.isEmpty());
        EXPECT_FALSE(data->createdAt.isValid());
        EXPECT_EQ(data->accountType, UserInfo::Undefined);
    }
}

TEST(UserTokenClaimsTest, badTokensAreErrorsThatShowNoPartOfTheToken)
{
    struct Row
    {
        const char *name;
        QByteArray token;
        const char *errorStart;
    };
    // The start of the message tells which stage failed: splitting the token or reading its
    // claims.
    const Row rows[] = {
        {"empty", "", "Invalid user token: "},
        {"no dot", "abcdefghijklmnopqrstuvwxyz0123456789", "Invalid user token: "},
        {"claims not JSON", tokenWithPayload("{not json"), "Failed to parse user token JSON: "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto data = pefm::libs::user::parseUserToken(row.token);
        ASSERT_FALSE(data.has_value());
        // Finding the text at position 0 means "starts with"; the rest of the message is left
        // open.
        EXPECT_EQ(data.unwrap_error_as().rfind(row.errorStart, 0), 0u) << data.unwrap_error_as();
        // The empty token is left out because an empty search text is found in every string.
        if (row.token.size() > 4) {
            EXPECT_EQ(data.unwrap_error_as().find(row.token.left(4).toStdString()),
                      std::string::npos)
                << data.unwrap_error_as();
        }

        qztest::CategoryLogCapture log("qz.user.legacy");
        // The same bad token now goes through the conversion, which swallows the error: an empty
        // record and exactly one warning.
        const UserInfo::Data record = pefm::libs::user::toUserInfoData(AuthToken {row.token});
        EXPECT_TRUE(record.id.isEmpty());
        EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
    }
}

TEST(UserTokenClaimsTest, aTokenErrorGivesTheEmptyRecord)
{
    // Here no token was obtained at all, so there are no claims to parse and the record keeps its
    // defaults.
    const AuthTokenResult error = pestd::make_unexpected(
        AuthTokenError {AuthTokenError::Type::Unavailable, "No device token"});
    const UserInfo::Data record = pefm::libs::user::toUserInfoData(error);
    EXPECT_TRUE(record.id.isEmpty());
    EXPECT_TRUE(record.scopes.isEmpty());
    EXPECT_EQ(record.accountType, UserInfo::Undefined);
}

TEST(UserTokenClaimsTest, theAccountTypeFollowsTheIdsPrefix)
{
    const struct
    {
        const char *id;
        // The prefix is matched with its case: "google-oauth2|1" is a Google account, "Google|3"
        // is undefined.
        UserInfo::AccountType type;
    } rows[] = {{"google-oauth2|1", UserInfo::Google},
                {"facebook|2", UserInfo::Facebook},
                {"Google|3", UserInfo::Undefined},
                {"local|4", UserInfo::Undefined},
                {"", UserInfo::Undefined}};
    for (const auto &row : rows)
        EXPECT_EQ(pefm::libs::user::accountTypeFromUserId(row.id), row.type) << row.id;
}

} // namespace
