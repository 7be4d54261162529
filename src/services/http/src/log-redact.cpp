#include "log-redact.h"

#include <algorithm>
#include <optional>

namespace http::detail {

namespace {

// "cookie:" covers "set-cookie:" too, as "authorization:" covers "proxy-authorization:".
constexpr std::string_view kCredentialFields[] = {"authorization:", "cookie:"};
// Characters that end a URL inside a log text: libcurl quotes URLs and brackets the header
// fields of an HTTP/2 request.
constexpr std::string_view kTokenDelimiters = " \t'\"<>[]()";

bool isDelimiter(char c)
{
    return kTokenDelimiters.find(c) != std::string_view::npos;
}

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

std::string redactQueries(std::string_view line)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t question = line.find('?', pos);
        if (question == std::string_view::npos) {
            out.append(line.substr(pos));
            break;
        }
        std::size_t tokenStart = question;
        while (tokenStart > 0 && !isDelimiter(line[tokenStart - 1]))
            --tokenStart;
        std::size_t tokenEnd = question + 1;
        while (tokenEnd < line.size() && !isDelimiter(line[tokenEnd]))
            ++tokenEnd;
        const std::string_view beforeQuery = line.substr(tokenStart, question - tokenStart);
        out.append(line.substr(pos, question + 1 - pos));
        if (beforeQuery.find('/') != std::string_view::npos)
            out.append(kRedactedText);
        else
            out.append(line.substr(question + 1, tokenEnd - question - 1));
        pos = tokenEnd;
    }
    return out;
}

// libcurl notes each cookie it keeps as `Added cookie name="value" for domain ...` (or
// "Replaced cookie ...").
std::optional<std::string> redactCookieNote(std::string_view line, std::string_view lower)
{
    const std::size_t note = lower.find("cookie ");
    if (note == std::string_view::npos)
        return std::nullopt;
    const std::size_t open = line.find("=\"", note);
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = line.find('"', open + 2);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string out(line.substr(0, open + 2));
    out.append(kRedactedText);
    out.append(line.substr(close));
    return out;
}

std::string redactLine(std::string_view line)
{
    const std::string lower = asciiLower(line);
    std::size_t field = std::string::npos;
    std::size_t fieldSize = 0;
    for (const std::string_view name : kCredentialFields) {
        const std::size_t at = lower.find(name);
        if (at < field) {
            field = at;
            fieldSize = name.size();
        }
    }
    if (field == std::string::npos) {
        if (std::optional<std::string> note = redactCookieNote(line, lower))
            return *std::move(note);
        return redactQueries(line);
    }
    std::string out(line.substr(0, field + fieldSize));
    out.append(" ");
    out.append(kRedactedText);
    // An HTTP/2 header field in libcurl's information text stands in brackets.
    const std::size_t close = line.find(']', field);
    if (close != std::string_view::npos)
        out.append(line.substr(close));
    return out;
}

} // namespace

std::string redactLogText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t contentEnd = text.find_first_of("\r\n", pos);
        if (contentEnd == std::string_view::npos)
            contentEnd = text.size();
        std::size_t lineEnd = contentEnd;
        while (lineEnd < text.size() && (text[lineEnd] == '\r' || text[lineEnd] == '\n'))
            ++lineEnd;
        out.append(redactLine(text.substr(pos, contentEnd - pos)));
        out.append(text.substr(contentEnd, lineEnd - contentEnd));
        pos = lineEnd;
    }
    return out;
}

} // namespace http::detail
