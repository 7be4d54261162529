/*
 * Removes credentials from text bound for the log. redactLogText cuts the text into lines and
 * passes each to redactLine, which blanks an authorization field or, where there is none, hands
 * the line to redactQueries to blank the URL queries.
 */
#include "log-redact.h"

#include <algorithm>

namespace http::detail {

namespace {

constexpr std::string_view kAuthorizationField = "authorization:";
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

// Blanks what follows the question mark of a token that has a slash before it: "GET /a?b=1 done"
// keeps "GET /a?" and " done", with kRedactedText between them. "why?yes" has no slash and stays
// as it is. The token runs to the next delimiter, so a second question mark inside it is covered
// too.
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

std::string redactLine(std::string_view line)
{
    // Lowercasing ASCII letters keeps the length, so the offset found in the copy also fits the
    // original line. The search matches anywhere, hence "Proxy-Authorization:" as well.
    const std::size_t field = asciiLower(line).find(kAuthorizationField);
    if (field == std::string::npos)
        return redactQueries(line);
    std::string out(line.substr(0, field + kAuthorizationField.size()));
    out.append(" ");
    out.append(kRedactedText);
    // An HTTP/2 header field in libcurl's information text stands in brackets.
    const std::size_t close = line.find(']', field);
    // Without a bracket the whole rest of the line is dropped.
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
        // A run of line breaks is copied unchanged, so blank lines survive.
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
