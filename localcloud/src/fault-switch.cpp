/*
 * Keeps the faults asked for by each account and applies them to replies. parse turns a JSON
 * request into a fault, add queues it, and take hands out the earliest one that fits a request's
 * path, using up one of its count. A status or ratelimit fault then becomes a whole reply through
 * replacement, while the other kinds alter an existing reply through changed.
 */
#include "fault-switch.h"

#include "checksums.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>

namespace localcloud {

namespace {

Reply invalidFault(std::string_view detail)
{
    return problemReply(400, "request/invalid-field", "Bad request", detail);
}

// A whole number from lowest to highest, or the fallback when absent.
std::optional<qint64> wholeMember(const QJsonObject &body, const char *name, qint64 lowest,
                                  qint64 highest, qint64 fallback)
{
    // Absent and wrong are told apart: an absent member gives the fallback, while a JSON null, a
    // string or a number out of range gives none, which parse answers with a refusal.
    const QJsonValue value = body.value(QLatin1String(name));
    if (value.isUndefined())
        return fallback;
    const double number = value.toDouble(-1);
    // The round trip through an integer finds fractions: 2.5 becomes 2 and no longer matches.
    if (!value.isDouble() || number != double(qint64(number)) || number < double(lowest)
        || number > double(highest))
        return std::nullopt;
    return qint64(number);
}

} // namespace

// The result has three outcomes: a fault to add, an empty optional for "clear", or the finished
// 400 reply. A missing kind reads as empty text and is refused like an unknown one.
pestd::expected<std::optional<Fault>, Reply> FaultSwitch::parse(const QJsonObject &body)
{
    const QString kind = body.value("kind").toString();
    if (kind == QLatin1String("clear"))
        return std::optional<Fault>();
    Fault fault;
    if (kind == QLatin1String("cut"))
        fault.kind = Fault::Kind::Cut;
    else if (kind == QLatin1String("checksum"))
        fault.kind = Fault::Kind::Checksum;
    else if (kind == QLatin1String("status"))
        fault.kind = Fault::Kind::Status;
    else if (kind == QLatin1String("ratelimit"))
        fault.kind = Fault::Kind::RateLimit;
    else if (kind == QLatin1String("delay"))
        fault.kind = Fault::Kind::Delay;
    else if (kind == QLatin1String("drop"))
        fault.kind = Fault::Kind::Drop;
    else
        return pestd::unexpected(
            invalidFault("'kind' must be cut, checksum, status, ratelimit, delay, drop or clear"));
    const QString path = body.value("path").toString();
    // The leading slash also rules out a missing path, whose empty prefix would match every
    // request of the account.
    if (!path.startsWith(u'/') || path.size() > 256)
        return pestd::unexpected(invalidFault("'path' must be a path of at most 256 characters"));
    fault.pathPrefix = path.toUtf8();
    // Checked whatever the kind, so a "cut" that carries a "status" of 200 is refused although a
    // cut makes no use of it.
    const auto count = wholeMember(body, "count", 1, 1000000, 1);
    const auto bytes = wholeMember(body, "bytes", 0, qint64(1) << 40, 0);
    const auto status = wholeMember(body, "status", 500, 599, 503);
    const auto seconds = wholeMember(body, "seconds", 0, 3600, 2);
    const auto milliseconds = wholeMember(body, "milliseconds", 0, 60000, 0);
    if (!count || !bytes || !status || !seconds || !milliseconds)
        return pestd::unexpected(invalidFault(
            "'count' (at least 1), 'bytes', 'status' (500 to 599), 'seconds' (up to 3600) and "
            "'milliseconds' (up to 60000) must be whole numbers"));
    fault.count = int(*count);
    fault.bytes = *bytes;
    fault.status = int(*status);
    if (const QJsonValue error = body.value("error"); !error.isUndefined()) {
        // Lower-case words, dashes and slashes, as the service's own ids.
        static const QRegularExpression id(QStringLiteral("^[a-z0-9-]+(/[a-z0-9-]+)*$"));
        const QString text = error.toString();
        if (!error.isString() || text.size() > 64 || !id.match(text).hasMatch())
            return pestd::unexpected(
                invalidFault("'error' must be an error id of at most 64 characters"));
        fault.errorId = text.toStdString();
    }
    fault.seconds = *seconds;
    // A status fault gets a retry-after field only if the request named "seconds"; the fallback of
    // 2 alone does not add one. A ratelimit reply carries the field either way.
    fault.retryAfter = fault.kind == Fault::Kind::Status && body.contains(QLatin1String("seconds"));
    fault.delay = std::chrono::milliseconds(*milliseconds);
    return std::optional<Fault>(fault);
}

bool FaultSwitch::add(const QString &accountId, Fault fault)
{
    // Counted for this account alone, so one account's faults leave the room of the others
    // untouched.
    if (std::count_if(m_faults.begin(), m_faults.end(),
                      [&](const Open &open) { return open.accountId == accountId; })
        >= MaxFaults)
        return false;
    m_faults.push_back({accountId, std::move(fault)});
    return true;
}

void FaultSwitch::clear(const QString &accountId)
{
    std::erase_if(m_faults, [&](const Open &open) { return open.accountId == accountId; });
}

std::optional<Fault> FaultSwitch::take(const QString &accountId, QByteArrayView path)
{
    // The prefix is compared as bytes, not by path segments: "/sync" fits "/sync/x" and "/synced"
    // alike. With several matches, the one added first is taken until its count runs out.
    const auto match = std::find_if(m_faults.begin(), m_faults.end(), [&](const Open &open) {
        return open.accountId == accountId && path.startsWith(open.fault.pathPrefix);
    });
    if (match == m_faults.end())
        return std::nullopt;
    // Copied before the count drops, because the entry may be erased on the next line. A count of
    // 2 serves two requests and is gone after the second.
    Fault fault = match->fault;
    if (--match->fault.count <= 0)
        m_faults.erase(match);
    return fault;
}

// Gives none for the kinds that need an existing reply to work on; those go through changed.
std::optional<Reply> FaultSwitch::replacement(const Fault &fault)
{
    if (fault.kind == Fault::Kind::Status) {
        Reply reply = problemReply(fault.status, fault.errorId, "Injected fault",
                                   "a fault that the test asked for");
        if (fault.retryAfter)
            reply.headers.emplace_back("retry-after", QByteArray::number(fault.seconds));
        return reply;
    }
    if (fault.kind != Fault::Kind::RateLimit)
        return std::nullopt;
    Reply reply = problemReply(429, "fault/rate-limited", "Too many requests",
                               "a fault that the test asked for");
    reply.headers.emplace_back("x-ratelimit-limit", "100");
    reply.headers.emplace_back("x-ratelimit-remaining", "0");
    reply.headers.emplace_back("retry-after", QByteArray::number(fault.seconds));
    return reply;
}

Reply FaultSwitch::changed(const Fault &fault, Reply reply)
{
    switch (fault.kind) {
    case Fault::Kind::Checksum: {
        // The checksum of other bytes than the body's.
        const QByteArray wrong = googHash(~crc32c::value(reply.body));
        // The right value is taken out first, in whatever case its name is written, so that no
        // second field contradicts the wrong one.
        std::erase_if(reply.headers, [](const auto &header) {
            return header.first.compare("x-goog-hash", Qt::CaseInsensitive) == 0;
        });
        reply.headers.emplace_back("x-goog-hash", wrong);
        break;
    }
    case Fault::Kind::Cut:
        // Limited to the body's size: 5000 bytes asked of a 1200-byte body give 1200. Without
        // "bytes" in the request it is 0.
        reply.cutAfter = std::min<qint64>(fault.bytes, reply.body.size());
        break;
    case Fault::Kind::Delay:
        reply.delay = fault.delay;
        break;
    case Fault::Kind::Drop:
        reply.drop = true;
        break;
    // These kinds pass through unchanged, since replacement makes their whole reply.
    case Fault::Kind::Status:
    case Fault::Kind::RateLimit:
        break;
    }
    return reply;
}

} // namespace localcloud
