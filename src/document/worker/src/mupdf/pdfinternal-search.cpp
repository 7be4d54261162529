#include "mupdf/pdfinternal-search.h"

#include <QChar>
#include <QList>
#include <QStringView>

namespace PdfInternal {
namespace {

bool isBlank(char32_t code)
{
    return QChar::isSpace(code);
}

// Past the combining marks at at.
std::size_t pastMarks(const std::vector<TextChar> &chars, std::size_t at)
{
    while (at < chars.size() && isCombiningMark(chars[at].code))
        ++at;
    return at;
}

// The text as folded code points without its combining marks, each run of blanks one 0 and
// none at either end.
std::vector<char32_t> foldedNeedle(const QString &text)
{
    std::vector<char32_t> needle;
    bool blank = false;
    for (const char32_t code : QStringView(text).toUcs4()) {
        if (isCombiningMark(code))
            continue;
        if (isBlank(code)) {
            blank = !needle.empty();
            continue;
        }
        if (blank)
            needle.push_back(0);
        blank = false;
        needle.push_back(QChar::toCaseFolded(code));
    }
    return needle;
}

bool isHyphen(char32_t code)
{
    return code == U'-' || code == U'\u00ad' || code == U'\u2010';
}

// Past the blanks at at when they hold a line end; at itself otherwise.
std::size_t pastLineBreak(const std::vector<TextChar> &chars, std::size_t at)
{
    std::size_t next = at;
    bool lineEnds = false;
    while (next < chars.size() && isBlank(chars[next].code)) {
        lineEnds = lineEnds || chars[next].code == U'\n';
        ++next;
    }
    return lineEnds ? next : at;
}

// Where a match that has reached at goes on for the character wanted: a word broken by a
// hyphen at a line's end reads as one word, and one whose hyphen the needle holds goes on
// past the line end.
std::size_t pastBrokenWord(const std::vector<TextChar> &chars, std::size_t at, char32_t wanted)
{
    if (isHyphen(chars[at - 1].code))
        return pastLineBreak(chars, at);
    if (isHyphen(wanted) || at >= chars.size() || !isHyphen(chars[at].code))
        return at;
    const std::size_t next = pastLineBreak(chars, at + 1);
    return next == at + 1 ? at : next;
}

// The length of the match of needle at start, or 0.
std::size_t matchAt(const std::vector<TextChar> &chars, std::size_t start,
                    const std::vector<char32_t> &needle)
{
    std::size_t at = start;
    for (const char32_t wanted : needle) {
        if (wanted == 0) {
            if (at >= chars.size() || !isBlank(chars[at].code))
                return 0;
            while (at < chars.size() && isBlank(chars[at].code))
                ++at;
            continue;
        }
        // Inside a match only: a hit never starts on a hyphen or a mark the needle does not
        // hold.
        if (at > start)
            at = pastBrokenWord(chars, pastMarks(chars, at), wanted);
        if (at >= chars.size() || QChar::toCaseFolded(chars[at].code) != wanted)
            return 0;
        ++at;
    }
    // The marks on the last letter are part of the word found.
    return pastMarks(chars, at) - start;
}

} // namespace

bool isCombiningMark(char32_t code)
{
    return QChar::category(code) == QChar::Mark_NonSpacing;
}

std::vector<TextMatch> findMatches(const std::vector<TextChar> &chars, const QString &text)
{
    std::vector<TextMatch> matches;
    const std::vector<char32_t> needle = foldedNeedle(text);
    if (needle.empty())
        return matches;
    std::size_t start = 0;
    while (start < chars.size()) {
        const std::size_t length = matchAt(chars, start, needle);
        if (length == 0) {
            ++start;
            continue;
        }
        matches.push_back({start, length});
        start += length;
    }
    return matches;
}

} // namespace PdfInternal
