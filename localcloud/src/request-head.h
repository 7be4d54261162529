#pragma once

// The head of an HTTP/1 request (request line and header fields), read from the bytes that a
// connection has buffered before the HTTP server sees them, so that the service can refuse
// oversized or ambiguous requests before their bodies are held in memory.

#include "problem.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>
#include <vector>

namespace localcloud {

struct RequestHead
{
    QByteArray method;
    // The target's path as the routes read it (what needs no percent-encoding decoded), and
    // its query without the "?", as sent.
    QByteArray path;
    QByteArray query;
    QByteArray version;
    // Names in lower case, values without surrounding blanks, in the order received.
    std::vector<std::pair<QByteArray, QByteArray>> fields;

    // The value of the first field of that (lower-case) name.
    std::optional<QByteArray> field(QByteArrayView name) const;
    int fieldCount(QByteArrayView name) const;
    bool isWebSocketUpgrade() const;
};

inline constexpr int MaxHeadFields = 100;

// The length of the head up to and including its blank line, or -1 while the data hold no
// complete head.
qsizetype headLength(QByteArrayView data);

// The refusal for the start of a head that no more bytes can make well-formed: a line that
// ends in a bare LF or CR, or a method that is no token. Waiting for the rest would hold the
// connection until its deadline for nothing.
std::optional<Reply> refuseIncompleteHead(QByteArrayView data);

// A refusal (400, 505) for a head that is not a well-formed HTTP/1.0 or 1.1 request.
pestd::expected<RequestHead, Reply> parseRequestHead(QByteArrayView head);

// The length of the body that follows the head; a refusal for bodies sent in chunks (411),
// ambiguous or malformed lengths (400) and bodies above the limit (413).
pestd::expected<qint64, Reply> bodyLength(const RequestHead &head, qint64 maxBody);

// The credentials of an authorization value of the Bearer scheme; empty for another scheme.
QByteArray bearerToken(QByteArrayView authorization);

} // namespace localcloud
