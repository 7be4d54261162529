/*
 * Turns the raw bytes of a request head into a RequestHead, or into the Reply that refuses it, and
 * reads from the result what is needed before the body: its length and whether the request asks
 * for a WebSocket. No function keeps state between calls. headLength finds where the head ends;
 * until then refuseIncompleteHead can judge the bytes so far. parseRequestHead takes the bytes up
 * to that end and lower-cases the field names, which field, fieldCount and bodyLength rely on,
 * since they compare names exactly.
 */
#include "request-head.h"

#include <QList>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <string>

namespace localcloud {

namespace {

bool isTokenChar(char c)
{
    // RFC 9110 tchar.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    // The loop below would pass an empty text, and with it the empty method of a request line that
    // starts with a space.
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

bool hasControlChars(QByteArrayView text)
{
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; as
        // unsigned they pass. Tab passes too, being allowed inside field values.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f)
            return true;
    }
    return false;
}

// The path as the HTTP server routes it: it decodes what needs no encoding ("%73" is "s"),
// so that checks of the raw bytes would pass what the routes then take for another call.
QByteArray routedPath(const QByteArray &raw)
{
    QUrl url;
    url.setPath(QString::fromLatin1(raw), QUrl::TolerantMode);
    return url.path(QUrl::FullyEncoded).toLatin1();
}

Reply malformedHead(std::string_view detail)
{
    return problemReply(400, "request/malformed", "Malformed request", detail);
}

} // namespace

std::optional<QByteArray> RequestHead::field(QByteArrayView name) const
{
    for (const auto &[fieldName, value] : fields) {
        if (fieldName == name)
            return value;
    }
    return std::nullopt;
}

int RequestHead::fieldCount(QByteArrayView name) const
{
    int count = 0;
    for (const auto &entry : fields)
        count += entry.first == name ? 1 : 0;
    return count;
}

bool RequestHead::isWebSocketUpgrade() const
{
    const std::optional<QByteArray> upgrade = field("upgrade");
    return upgrade && upgrade->trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
}

qsizetype headLength(QByteArrayView data)
{
    const qsizetype end = data.indexOf(QByteArrayView("\r\n\r\n"));
    // The 4 covers both CRLFs: in "GET / HTTP/1.1\r\n\r\n" the match is at 14 and the length is
    // 18.
    return end < 0 ? -1 : end + 4;
}

std::optional<Reply> refuseIncompleteHead(QByteArrayView data)
{
    for (qsizetype index = 0; index < data.size(); ++index) {
        const bool bareLineFeed = data[index] == '\n' && (index == 0 || data[index - 1] != '\r');
        // A CR that is the last byte so far is not judged, as its LF may still arrive.
        const bool bareReturn
            = data[index] == '\r' && index + 1 < data.size() && data[index + 1] != '\n';
        if (bareLineFeed || bareReturn)
            return malformedHead("a line does not end with CRLF");
    }
    const qsizetype space = data.indexOf(' ');
    // Without a space yet, all the bytes count as the method: "GE" passes, while "GET\r\n" is
    // refused, as its line has ended without a target.
    const QByteArrayView method = space < 0 ? data : data.first(space);
    if (!method.isEmpty() && !isToken(method))
        return malformedHead("the request line is not well-formed");
    return std::nullopt;
}

pestd::expected<RequestHead, Reply> parseRequestHead(QByteArrayView head)
{
    if (!head.endsWith("\r\n\r\n"))
        return pestd::unexpected(malformedHead("the head does not end with a blank line"));
    // Without the blank line's CRLF every line, the last included, ends with CRLF.
    QByteArrayView rest = head.chopped(2);

    RequestHead result;
    bool requestLine = true;
    while (!rest.isEmpty()) {
        // A non-empty rest ends with CRLF, so the search cannot fail and first(end) gets no
        // negative length.
        const qsizetype end = rest.indexOf(QByteArrayView("\r\n"));
        const QByteArrayView line = rest.first(end);
        rest = rest.sliced(end + 2);
        if (line.contains('\r') || line.contains('\n'))
            return pestd::unexpected(malformedHead("a line does not end with CRLF"));
        if (requestLine) {
            requestLine = false;
            const QList<QByteArray> parts = line.toByteArray().split(' ');
            if (parts.size() != 3 || !isToken(parts[0]) || hasControlChars(parts[1]))
                return pestd::unexpected(malformedHead("the request line is not well-formed"));
            if (!parts[1].startsWith('/'))
                return pestd::unexpected(malformedHead("the target is not an absolute path"));
            if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
                return pestd::unexpected(problemReply(505, "request/http-version-not-supported",
                                                      "HTTP version not supported",
                                                      "the service speaks HTTP/1.1"));
            }
            result.method = parts[0];
            // A fragment is no part of a request; the HTTP server drops it.
            const qsizetype fragment = parts[1].indexOf('#');
            // Cut before the query is sought, so that a "?" inside the fragment starts no query:
            // "/a?x=1#b?c" gives the path "/a" and the query "x=1".
            const QByteArray target = fragment < 0 ? parts[1] : parts[1].left(fragment);
            const qsizetype query = target.indexOf('?');
            result.path = routedPath(query < 0 ? target : target.left(query));
            if (query >= 0)
                result.query = target.mid(query + 1);
            result.version = parts[2];
            continue;
        }
        if (line.isEmpty() || line.startsWith(' ') || line.startsWith('\t'))
            return pestd::unexpected(malformedHead("a header field is folded or empty"));
        const qsizetype colon = line.indexOf(':');
        // Covers a missing colon (-1), an empty name (0) and a blank before the colon, since "Host
        // " is no token.
        if (colon <= 0 || !isToken(line.first(colon)))
            return pestd::unexpected(malformedHead("a header field name is not well-formed"));
        const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed();
        if (hasControlChars(value))
            return pestd::unexpected(
                malformedHead("a header field value holds control characters"));
        if (result.fields.size() >= MaxHeadFields) {
            return pestd::unexpected(problemReply(431, "request/header-too-large",
                                                  "Request header fields too large",
                                                  "too many header fields"));
        }
        result.fields.emplace_back(line.first(colon).toByteArray().toLower(), value);
    }
    if (requestLine)
        return pestd::unexpected(malformedHead("the request line is missing"));
    return result;
}

pestd::expected<qint64, Reply> bodyLength(const RequestHead &head, qint64 maxBody)
{
    // Refused whatever its value, even beside a content length, so that the end of a body is told
    // in one way only.
    if (head.field("transfer-encoding")) {
        return pestd::unexpected(problemReply(411, "request/length-required", "Length required",
                                              "bodies must be sent with a content length"));
    }
    std::optional<qint64> length;
    // Goes through the fields itself because field would show the first length and hide a second
    // one that differs.
    for (const auto &[name, value] : head.fields) {
        if (name != "content-length")
            continue;
        // toLongLong would also take a sign, so the digits are checked first; a list such as "5,
        // 5" fails here too.
        const bool digits = !value.isEmpty()
            && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits)
            return pestd::unexpected(malformedHead("the content length is not a number"));
        // Eighteen digits fit; anything longer is above every limit.
        const qint64 parsed
            = value.size() > 18 ? std::numeric_limits<qint64>::max() : value.toLongLong();
        // Numbers are compared, not texts: "5" and "05" agree, "5" and "6" do not. Two over-long
        // values both become the maximum, agree, and go on to the limit check.
        if (length && *length != parsed)
            return pestd::unexpected(malformedHead("the content lengths differ"));
        length = parsed;
    }
    const qint64 size = length.value_or(0);
    if (size > maxBody) {
        return pestd::unexpected(
            problemReply(413, "request/body-too-large", "Payload too large",
                         "bodies are limited to " + std::to_string(maxBody) + " bytes"));
    }
    return size;
}

QByteArray bearerToken(QByteArrayView authorization)
{
    const QByteArrayView value = authorization.trimmed();
    constexpr QByteArrayView scheme("bearer");
    // The size test comes first because value[scheme.size()] needs a byte after the scheme. Asking
    // for a blank there keeps "Bearerabc" from passing as "abc"; a lone "Bearer " is trimmed to
    // the bare scheme and gives an empty token.
    if (value.size() <= scheme.size()
        || value.first(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0
        || (value[scheme.size()] != ' ' && value[scheme.size()] != '\t')) {
        return {};
    }
    return value.sliced(scheme.size()).trimmed().toByteArray();
}

} // namespace localcloud
