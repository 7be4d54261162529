/*
 * Checks how token results compare and how they print. Equality has to take in the kind of result
 * as well as its contents, and the printed form has to identify a token without giving away its
 * text, while an error is printed in full.
 */
#include "http/authtokenresult.h"

#include <gtest/gtest.h>

namespace {

using pefm::libs::user::AuthToken;
using pefm::libs::user::AuthTokenError;
using pefm::libs::user::AuthTokenResult;
using Type = AuthTokenError::Type;

AuthTokenResult tokenError(Type type, std::string message)
{
    return pestd::make_unexpected(AuthTokenError {type, std::move(message)});
}

TEST(AuthTokenResultTest, equalOnlyForTheSameKindAndContents)
{
    // The third row uses "abc" both as token and as error message, so only the kind can tell the
    // two apart.
    const struct
    {
        const char *name;
        AuthTokenResult a;
        AuthTokenResult b;
        bool equal;
    } rows[] = {
        {"same token", AuthToken {"abc"}, AuthToken {"abc"}, true},
        {"other token", AuthToken {"abc"}, AuthToken {"abd"}, false},
        {"token and error with its text", AuthToken {"abc"}, tokenError(Type::Expired, "abc"),
         false},
        {"same error", tokenError(Type::Expired, "m"), tokenError(Type::Expired, "m"), true},
        {"other message", tokenError(Type::Expired, "m"), tokenError(Type::Expired, "n"), false},
        {"other type", tokenError(Type::Expired, "m"), tokenError(Type::Unavailable, "m"), false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.a == row.b, row.equal) << row.name;
        // The operands are swapped to show that the comparison is symmetric.
        EXPECT_EQ(row.b == row.a, row.equal) << row.name;
    }
}

// An opaque device token has no public part: any prefix of it is part of the secret, so
// a printed token shows only its length and the start of its hash.
TEST(AuthTokenResultTest, aPrintedTokenShowsNoPartOfIt)
{
    const struct
    {
        const char *name;
        QByteArray token;
    } rows[] = {{"long", QByteArray(64, 'k')},
                {"short", "abc"},
                {"jwt-like", "eyJhbGciOiJub25lIn0.eyJleHAiOjF9.c2ln"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string printed = fmt::format("{}", AuthTokenResult(AuthToken {row.token}));
        // rfind with position 0 only matches at the very start, so this is a test for the prefix.
        EXPECT_EQ(printed.rfind("value(AuthToken{value: len=", 0), 0u) << printed;
        // Three characters are enough: any longer start of the token would contain them as well.
        EXPECT_EQ(printed.find(row.token.left(3).toStdString(), 10), std::string::npos) << printed;
    }
    // An empty token prints its length alone, with no hash.
    EXPECT_EQ(fmt::format("{}", AuthTokenResult(AuthToken {})), "value(AuthToken{value: len=0})");
    // Both tokens are three characters long, so the difference cannot come from the length.
    EXPECT_NE(fmt::format("{}", AuthToken {"one"}), fmt::format("{}", AuthToken {"two"}));
}

TEST(AuthTokenResultTest, aPrintedErrorShowsTypeAndMessage)
{
    EXPECT_EQ(fmt::format("{}", tokenError(Type::Expired, "User token is empty")),
              "error(AuthTokenError{type: Type::Expired, message: User token is empty})");
}

} // namespace
