#pragma once

// JSON Web Tokens signed with HMAC-SHA256 ("HS256"). Only the service reads its tokens back,
// so it accepts exactly the header it writes and refuses every other algorithm.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace localcloud {

class TokenSigner
{
public:
    // Longer texts are refused before any decoding.
    static constexpr qsizetype MaxTokenSize = 8192;

    explicit TokenSigner(QByteArray key);
    // The key alone: a copy starts with no tokens kept.
    TokenSigner(const TokenSigner &other) : m_key(other.m_key) { }
    TokenSigner &operator=(const TokenSigner &) = delete;

    QByteArray sign(const QJsonObject &claims) const;
    // The claims of a token that this signer made, whole and unchanged; empty otherwise.
    std::optional<QJsonObject> verify(QByteArrayView token) const;

private:
    QByteArray mac(QByteArrayView data) const;
    std::optional<QJsonObject> verifyAnew(QByteArrayView token) const;

    QByteArray m_key;
    // Tokens found whole lately, with their claims. A device sends the same token with every
    // request, and its check (an HMAC, whose algorithm OpenSSL looks up each time, and the
    // payload's JSON) was a tenth of the service's request thread; with one key a token's
    // answer never changes, so only exactly the same text takes the kept answer.
    mutable std::mutex m_verifiedMutex;
    mutable std::vector<std::pair<QByteArray, QJsonObject>> m_verified;
};

} // namespace localcloud
