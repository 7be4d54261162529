/*
 * Signs claims into tokens and reads them back. A token is three base64url texts joined by dots:
 * the fixed header, the claims as compact JSON and an HMAC-SHA256 over the first two. verify
 * answers from a list of tokens it has already accepted and hands the rest to verifyAnew; refusals
 * are not kept. No claim, an expiry time for instance, is judged here, so that is left to the
 * caller.
 */
#include "token-signer.h"

#include "pestd/assert.h"

#include <QJsonDocument>
#include <QList>

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace localcloud {

namespace {

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encodedHeader()
{
    return QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(base64Url);
}

std::optional<QByteArray> decodeBase64Url(const QByteArray &text)
{
    auto decoded
        = QByteArray::fromBase64Encoding(text, base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

TokenSigner::TokenSigner(QByteArray key) : m_key(std::move(key))
{
    PESTD_ASSERT(m_key.size() >= 32);
}

QByteArray TokenSigner::mac(QByteArrayView data) const
{
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t length = 0;
    const unsigned char *result
        = EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, m_key.constData(),
                    size_t(m_key.size()), reinterpret_cast<const unsigned char *>(data.data()),
                    size_t(data.size()), out, sizeof(out), &length);
    PESTD_ASSERT(result != nullptr && length == 32);
    return QByteArray(reinterpret_cast<const char *>(out), qsizetype(length));
}

QByteArray TokenSigner::sign(const QJsonObject &claims) const
{
    const QByteArray input = encodedHeader() + '.'
        + QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(base64Url);
    return input + '.' + mac(input).toBase64(base64Url);
}

std::optional<QJsonObject> TokenSigner::verify(QByteArrayView token) const
{
    // A few devices at a time, each with one token until it renews it.
    constexpr std::size_t kKeptTokens = 16;
    {
        const std::lock_guard lock(m_verifiedMutex);
        for (auto kept = m_verified.begin(); kept != m_verified.end(); ++kept) {
            if (QByteArrayView(kept->first) != token)
                continue;
            // Copied before the rotation, after which `kept` may refer to another entry. The list
            // runs from the latest used: with A, B, C kept, a hit on C leaves C, A, B, and a full
            // list drops its last.
            QJsonObject claims = kept->second;
            std::rotate(m_verified.begin(), kept, kept + 1);
            return claims;
        }
    }
    // Checked outside the lock, so that other threads are not held up; two that bring the same new
    // token may each keep it.
    std::optional<QJsonObject> claims = verifyAnew(token);
    if (!claims)
        return claims;
    const std::lock_guard lock(m_verifiedMutex);
    if (m_verified.size() >= kKeptTokens)
        m_verified.pop_back();
    m_verified.emplace(m_verified.begin(), token.toByteArray(), *claims);
    return claims;
}

std::optional<QJsonObject> TokenSigner::verifyAnew(QByteArrayView token) const
{
    if (token.size() > MaxTokenSize)
        return std::nullopt;
    const QList<QByteArray> parts = token.toByteArray().split('.');
    if (parts.size() != 3 || parts[0] != encodedHeader())
        return std::nullopt;
    // Compared as text: the last character of an encoding has spare bits, and a signature
    // that differs only there decodes to the same bytes.
    const QByteArray expected
        = mac(token.first(parts[0].size() + 1 + parts[1].size())).toBase64(base64Url);
    // Sizes first, as CRYPTO_memcmp reads that many bytes of both; its time does not tell where
    // they differ. The 32 bytes of the MAC make 43 characters.
    if (parts[2].size() != expected.size()
        || CRYPTO_memcmp(expected.constData(), parts[2].constData(), size_t(expected.size())) != 0)
        return std::nullopt;
    // Only a text signed with the key gets as far as the decoder and the JSON parser.
    const std::optional<QByteArray> payload = decodeBase64Url(parts[1]);
    if (!payload)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*payload);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace localcloud
