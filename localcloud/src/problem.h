#pragma once

// What the service answers: a status, a body and its headers. Refusals are problem-details
// documents (application/problem+json) whose "type" is the error-type base, "/" and an id
// that clients branch on ("token/invalid-one-time-code").

#include <QByteArray>
#include <QJsonObject>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class File;

namespace localcloud {

// A body that stays in its file until the connection takes it: `length` bytes from `offset`
// of a file opened for reading when the answer was made, so that a blob replaced meanwhile
// still goes out whole, as it was.
struct FileBody
{
    std::shared_ptr<File> file;
    qint64 offset = 0;
    qint64 length = 0;
};

// Clients hold the same base and take everything after it and one separator as the error id.
inline constexpr std::string_view errorTypeBase = "https://errors.corvantine.no";

struct Reply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    // Besides the content type and length, which the writers add.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Faults on purpose (see fault-switch.h): the body bytes sent before the connection is
    // closed (-1 for the whole body), and a wait before the answer goes out.
    qint64 cutAfter = -1;
    // The connection closes without a byte of the answer.
    bool drop = false;
    std::chrono::milliseconds delay {0};
    // In place of `body`, for blobs, which may be far larger than what the service holds.
    std::optional<FileBody> fileBody {};
};

Reply problemReply(int status, std::string_view id, std::string_view title,
                   std::string_view detail = {});
// 405, naming the methods the path takes.
Reply methodNotAllowed(QByteArrayView allowed);
Reply textReply(QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
Reply jsonReply(const QJsonObject &object);

QByteArray reasonPhrase(int status);

// The length that the answer announces, of its body in memory or in its file.
qint64 bodyLength(const Reply &reply);
// The reply with its file body read into memory, for the faults that change its bytes; a 500
// when the file fails.
Reply withBodyInMemory(Reply reply);

// The whole response as it goes on the wire, for the answers that the service writes past the
// HTTP server; it announces whether the connection closes. Of a file body, only the head.
enum class KeepConnection { No, Yes };
QByteArray serializeReply(const Reply &reply, KeepConnection keep = KeepConnection::No);

} // namespace localcloud
