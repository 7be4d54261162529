#pragma once

// JSON Web Tokens signed with HMAC-SHA256 ("HS256"). Only the service reads its tokens back,
// so it accepts exactly the header it writes and refuses every other algorithm.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>

#include <optional>

namespace localcloud {

class TokenSigner
{
public:
    // Longer texts are refused before any decoding.
    static constexpr qsizetype MaxTokenSize = 8192;

    explicit TokenSigner(QByteArray key);

    QByteArray sign(const QJsonObject &claims) const;
    // The claims of a token that this signer made, whole and unchanged; empty otherwise.
    std::optional<QJsonObject> verify(QByteArrayView token) const;

private:
    QByteArray mac(QByteArrayView data) const;

    QByteArray m_key;
};

} // namespace localcloud
