/*
 * Signs claims with TokenSigner and checks that verify() gives them back for an untouched token
 * and gives nothing for an altered one. The cases share only the helpers for keys and encoding;
 * each builds its own signer. Altered tokens are put together from the parts of a genuine one, and
 * the genuine one is verified in between because the signer remembers tokens it has accepted.
 */
#include "token-signer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QList>

#include <utility>
#include <vector>

namespace {

using localcloud::TokenSigner;

// The encoding of a token's parts. With another one, the forged parts below could be refused for
// their form before the signature is looked at.
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray key(char fill)
{
    return QByteArray(32, fill);
}

TEST(LocalCloudTokenSigner, readsBackWhatItSigned)
{
    const TokenSigner signer(key('k'));
    const QJsonObject claims {{"iat", 1}, {"scopes", "a b"}};
    const QByteArray token = signer.sign(claims);
    EXPECT_EQ(token.count('.'), 2);
    EXPECT_EQ(signer.verify(token), claims);
}

TEST(LocalCloudTokenSigner, refusesTokensItDidNotMakeWhole)
{
    const TokenSigner signer(key('k'));
    const QByteArray token = signer.sign(QJsonObject {{"token-use", "user"}});
    const QList<QByteArray> parts = token.split('.');
    const QByteArray otherPayload = QJsonDocument(QJsonObject {{"token-use", "device"}})
                                        .toJson(QJsonDocument::Compact)
                                        .toBase64(base64Url);
    const QByteArray unsignedHeader
        = QByteArray(R"({"alg":"none","typ":"JWT"})").toBase64(base64Url);
    // 32 bytes take 43 characters, the last of which carries two spare bits.
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // 43 characters hold 258 bits, two more than the signature needs. Flipping the lowest bit of
    // the last one, such as E (4) to F (5), changes the text but not the decoded bytes, so
    // comparing bytes alone would accept it.
    QByteArray spareBits = token;
    spareBits.back() = alphabet[alphabet.indexOf(token.back()) ^ 1];
    QByteArray flipped = token;
    // The last character but one, as all six of its bits belong to the signature.
    flipped[flipped.size() - 2] = flipped[flipped.size() - 2] == 'A' ? 'B' : 'A';

    // The swapped payload keeps the genuine header and signature, so only the signature check can
    // refuse it. The last row adds MaxTokenSize characters and is over the limit however long the
    // token is.
    const struct
    {
        const char *name;
        QByteArray token;
    } rows[] = {
        {"empty", ""},
        {"two parts", parts[0] + '.' + parts[1]},
        {"four parts", token + ".x"},
        {"other key", TokenSigner(key('x')).sign(QJsonObject {{"token-use", "user"}})},
        {"payload swapped", parts[0] + '.' + otherPayload + '.' + parts[2]},
        {"signature changed", flipped},
        {"signature with other spare bits", spareBits},
        {"algorithm none", unsignedHeader + '.' + parts[1] + '.'},
        {"signature not base64url", parts[0] + '.' + parts[1] + ".+/=="},
        {"signature cut short", token.chopped(4)},
        {"too long", token + QByteArray(TokenSigner::MaxTokenSize, 'a')},
    };
    // The genuine token checked first, and again after each row: what the signer keeps of
    // the tokens it found whole must not let a near copy of one pass.
    ASSERT_TRUE(signer.verify(token).has_value());
    for (const auto &row : rows) {
        EXPECT_FALSE(signer.verify(row.token).has_value())
            << row.name << ": " << row.token.toStdString();
        EXPECT_TRUE(signer.verify(token).has_value()) << row.name;
    }
}

TEST(LocalCloudTokenSigner, eachTokenKeepsItsOwnClaims)
{
    // More tokens than the signer keeps, read back twice in turn: each gives its own claims.
    const TokenSigner signer(key('k'));
    std::vector<std::pair<QByteArray, QJsonObject>> tokens;
    for (int device = 0; device < 40; ++device) {
        const QJsonObject claims {{"device", device}};
        tokens.emplace_back(signer.sign(claims), claims);
    }
    // By the second round the later tokens may have pushed out the earlier ones, so this covers
    // tokens that are verified anew after being dropped.
    for (int round = 0; round < 2; ++round) {
        for (const auto &[token, claims] : tokens)
            EXPECT_EQ(signer.verify(token), claims) << round;
    }
}

} // namespace
