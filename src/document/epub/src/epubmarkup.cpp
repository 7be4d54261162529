#include "epubmarkup.h"

#include <algorithm>

namespace epub {

namespace {

// The bytes of XML names: ASCII ones by the rules, and every byte of a multi-byte UTF-8
// character, which the reader judges itself.
bool isNameStartByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return isNameStartByte(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
}

bool isDigit(char c, bool hex)
{
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(const QByteArray &s, qsizetype i)
{
    while (i < s.size() && isSpace(s.at(i)))
        ++i;
    return i;
}

// The end of the name that starts at i; i when none does.
qsizetype nameEnd(const QByteArray &s, qsizetype i)
{
    if (i >= s.size() || !isNameStartByte(s.at(i)))
        return i;
    ++i;
    while (i < s.size() && isNameByte(s.at(i)))
        ++i;
    return i;
}

// The length of the entity or character reference at the "&" at i; 0 when it is none.
qsizetype referenceLength(const QByteArray &s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j) == '#') {
        ++j;
        const bool hex = j < s.size() && s.at(j) == 'x';
        if (hex)
            ++j;
        const qsizetype digits = j;
        while (j < s.size() && isDigit(s.at(j), hex))
            ++j;
        if (j == digits)
            return 0;
    } else {
        const qsizetype end = nameEnd(s, j);
        if (end == j)
            return 0;
        j = end;
    }
    return j < s.size() && s.at(j) == ';' ? j + 1 - i : 0;
}

// Appends s[from, to) with its stray "<" and "&" escaped; the text of an attribute value.
void appendEscaped(const QByteArray &s, qsizetype from, qsizetype to, QByteArray &out)
{
    for (qsizetype i = from; i < to;) {
        const char c = s.at(i);
        if (c == '<') {
            out += "&lt;";
            ++i;
        } else if (c == '&') {
            const qsizetype length = referenceLength(s, i);
            if (length == 0) {
                out += "&amp;";
                ++i;
            } else {
                out += s.mid(i, length);
                i += length;
            }
        } else {
            out += c;
            ++i;
        }
    }
}

// The end of the document type declaration at i, past its internal subset; -1 when it has
// none.
qsizetype declarationEnd(const QByteArray &s, qsizetype i)
{
    int depth = 0;
    char quote = 0;
    for (qsizetype j = i + 2; j < s.size(); ++j) {
        const char c = s.at(j);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return j + 1;
        }
    }
    return -1;
}

// The end of the markup that is not a tag at i (comment, character data, processing
// instruction, declaration); 0 when the "<" at i opens none of them, -1 when it opens one
// that never ends.
qsizetype specialMarkupEnd(const QByteArray &s, qsizetype i)
{
    const auto closedBy = [&](qsizetype from, const char *end, qsizetype endLength) {
        const qsizetype at = s.indexOf(end, from);
        return at < 0 ? qsizetype(-1) : at + endLength;
    };
    const QByteArrayView rest = QByteArrayView(s).sliced(i);
    if (rest.startsWith("<!--"))
        return closedBy(i + 4, "-->", 3);
    if (rest.startsWith("<![CDATA["))
        return closedBy(i + 9, "]]>", 3);
    if (rest.startsWith("<?"))
        return closedBy(i + 2, "?>", 2);
    if (rest.startsWith("<!"))
        return declarationEnd(s, i);
    return 0;
}

// Appends the well-formed start or end tag at the "<" at i, with stray characters of its
// attribute values escaped, and moves i past it; false, with nothing appended, when the "<"
// opens no tag.
bool appendTag(const QByteArray &s, qsizetype &i, QByteArray &out)
{
    const qsizetype size = s.size();
    if (i + 1 < size && s.at(i + 1) == '/') {
        const qsizetype name = nameEnd(s, i + 2);
        const qsizetype end = skipSpace(s, name);
        if (name == i + 2 || end >= size || s.at(end) != '>')
            return false;
        out += s.mid(i, end + 1 - i);
        i = end + 1;
        return true;
    }
    qsizetype j = nameEnd(s, i + 1);
    if (j == i + 1)
        return false;
    QByteArray tag = s.mid(i, j - i);
    for (;;) {
        const qsizetype k = skipSpace(s, j);
        if (k < size && s.at(k) == '>') {
            tag += s.mid(j, k + 1 - j);
            j = k + 1;
            break;
        }
        if (k + 1 < size && s.at(k) == '/' && s.at(k + 1) == '>') {
            tag += s.mid(j, k + 2 - j);
            j = k + 2;
            break;
        }
        // Attributes are parted from the name and from each other by space.
        const qsizetype nameStop = nameEnd(s, k);
        if (k == j || nameStop == k)
            return false;
        const qsizetype equals = skipSpace(s, nameStop);
        if (equals >= size || s.at(equals) != '=')
            return false;
        const qsizetype open = skipSpace(s, equals + 1);
        if (open >= size || (s.at(open) != '"' && s.at(open) != '\''))
            return false;
        const qsizetype close = s.indexOf(s.at(open), open + 1);
        if (close < 0)
            return false;
        tag += s.mid(j, open + 1 - j);
        appendEscaped(s, open + 1, close, tag);
        tag += s.at(close);
        j = close + 1;
    }
    out += tag;
    i = j;
    return true;
}

} // namespace

QByteArray escapeStrayMarkup(const QByteArray &xhtml)
{
    // UTF-16 and UTF-32 hold zero bytes; so does nothing that is XML in an 8-bit encoding.
    if (xhtml.contains('\0') || xhtml.startsWith("\xFE\xFF") || xhtml.startsWith("\xFF\xFE"))
        return xhtml;
    QByteArray out;
    out.reserve(xhtml.size() + xhtml.size() / 16);
    qsizetype i = 0;
    while (i < xhtml.size()) {
        const char c = xhtml.at(i);
        if (c == '&') {
            const qsizetype length = referenceLength(xhtml, i);
            out += length == 0 ? QByteArray("&amp;") : xhtml.mid(i, length);
            i += std::max(length, qsizetype(1));
        } else if (c != '<') {
            const qsizetype next = [&] {
                qsizetype j = i;
                while (j < xhtml.size() && xhtml.at(j) != '<' && xhtml.at(j) != '&')
                    ++j;
                return j;
            }();
            out += xhtml.mid(i, next - i);
            i = next;
        } else if (const qsizetype end = specialMarkupEnd(xhtml, i); end > 0) {
            out += xhtml.mid(i, end - i);
            i = end;
        } else if (end < 0 || !appendTag(xhtml, i, out)) {
            out += "&lt;";
            ++i;
        }
    }
    return out;
}

} // namespace epub
