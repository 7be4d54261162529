#include "problem.h"

#include "file-sender.h"

#include <QJsonDocument>

#include <array>

namespace localcloud {

Reply problemReply(int status, std::string_view id, std::string_view title, std::string_view detail)
{
    QJsonObject body {
        {"type",
         QString::fromUtf8(errorTypeBase.data(), errorTypeBase.size()) + u'/'
             + QString::fromUtf8(id.data(), qsizetype(id.size()))},
        {"title", QString::fromUtf8(title.data(), qsizetype(title.size()))},
        {"status", status},
    };
    if (!detail.empty())
        body.insert("detail", QString::fromUtf8(detail.data(), qsizetype(detail.size())));
    return {
        status, "application/problem+json", QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

Reply textReply(QByteArray body, QByteArray contentType)
{
    return {200, std::move(contentType), std::move(body), {}};
}

Reply jsonReply(const QJsonObject &object)
{
    return {200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

QByteArray reasonPhrase(int status)
{
    struct Phrase
    {
        int status;
        const char *text;
    };
    static constexpr std::array phrases {
        Phrase {100, "Continue"},
        Phrase {200, "OK"},
        Phrase {204, "No Content"},
        Phrase {206, "Partial Content"},
        Phrase {303, "See Other"},
        Phrase {400, "Bad Request"},
        Phrase {401, "Unauthorized"},
        Phrase {403, "Forbidden"},
        Phrase {404, "Not Found"},
        Phrase {405, "Method Not Allowed"},
        Phrase {409, "Conflict"},
        Phrase {410, "Gone"},
        Phrase {411, "Length Required"},
        Phrase {412, "Precondition Failed"},
        Phrase {413, "Payload Too Large"},
        Phrase {416, "Range Not Satisfiable"},
        Phrase {417, "Expectation Failed"},
        Phrase {422, "Unprocessable Content"},
        Phrase {426, "Upgrade Required"},
        Phrase {429, "Too Many Requests"},
        Phrase {431, "Request Header Fields Too Large"},
        Phrase {500, "Internal Server Error"},
        Phrase {503, "Service Unavailable"},
        Phrase {505, "HTTP Version Not Supported"},
    };
    for (const Phrase &phrase : phrases) {
        if (phrase.status == status)
            return phrase.text;
    }
    return "Unknown";
}

Reply methodNotAllowed(QByteArrayView allowed)
{
    Reply reply = problemReply(405, "method-not-allowed", "Method not allowed");
    reply.headers.emplace_back("Allow", allowed.toByteArray());
    return reply;
}

qint64 bodyLength(const Reply &reply)
{
    return reply.fileBody ? reply.fileBody->length : reply.body.size();
}

Reply withBodyInMemory(Reply reply)
{
    if (!reply.fileBody)
        return reply;
    std::optional<QByteArray> bytes = FileSender::readWhole(*reply.fileBody);
    if (!bytes)
        return problemReply(500, "storage/read-failed", "Internal server error",
                            "the blob could not be read");
    reply.body = std::move(*bytes);
    reply.fileBody.reset();
    return reply;
}

QByteArray serializeReply(const Reply &reply, KeepConnection keep)
{
    QByteArray wire = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        wire += "Content-Type: " + reply.contentType + "\r\n";
    wire += "Content-Length: " + QByteArray::number(bodyLength(reply)) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        wire += name + ": " + value + "\r\n";
    wire += keep == KeepConnection::Yes ? "\r\n" : "Connection: close\r\n\r\n";
    wire += reply.body;
    return wire;
}

} // namespace localcloud
