/*
 * Writes the search hits of a document as compact text, reads them back, and answers for each page
 * which hits there are to highlight. Every reader returns its value together with the unread rest
 * of the text, the next reader starts at that rest, and the first failure ends the chain. Parsed
 * results are gathered in a map keyed by page number, which HighlightDetails then queries.
 */
#include "library/pagesearchdetails.h"

#include <QRegularExpression>

namespace pefm::libs::library {

using search::expectChar;
using search::optionalChar;
using search::parseFailure;
using search::ParseResult;
using search::parseSuccess;
using search::readInt32;
using search::readUInt64;
using search::takeUntil;

namespace {

PageSearchDetails &pageEntry(DocumentSearchResults::Details &details, std::int32_t page)
{
    // try_emplace leaves an existing entry untouched, so hits added to the same page at different
    // times accumulate.
    return details.try_emplace(page).first->second;
}

// Passes a failure on under another result type, keeping the error and the position. Call it only
// once ok() has returned false, because it unwraps the error without asking.
template<typename T, typename U>
ParseResult<T> failedAs(ParseResult<U> &&failed)
{
    return parseFailure<T>(std::move(failed.result).unwrap_error_as(), failed.rest);
}

// "[" then words, each ended by "|", up to "]" or the end of the text.
ParseResult<std::vector<search::WordStrokes>> readWordList(std::string_view text)
{
    auto open = expectChar(text, '[');
    if (!open.ok())
        return failedAs<std::vector<search::WordStrokes>>(std::move(open));
    std::vector<search::WordStrokes> words;
    std::string_view rest = open.rest;
    while (!rest.empty()) {
        if (rest.front() == ']') {
            rest.remove_prefix(1);
            break;
        }
        auto wordText = takeUntil(rest, '|');
        rest = wordText.rest;
        auto word = search::WordStrokes::parse(wordText.result.unwrap_as());
        // The failure reports the word itself as its rest, not the text behind it, so the caller
        // sees which word could not be parsed.
        if (!word)
            return parseFailure<std::vector<search::WordStrokes>>(std::move(word).unwrap_error_as(),
                                                                  wordText.result.unwrap_as());
        words.push_back(std::move(word).unwrap_as());
    }
    return parseSuccess(std::move(words), rest);
}

// "[" then "<start>,<length>|" pairs up to "]" or the end of the text. The numbers are
// read back as 32-bit values although they are written as 64-bit ones.
ParseResult<std::vector<Span>> readSpanList(std::string_view text)
{
    auto open = expectChar(text, '[');
    if (!open.ok())
        return failedAs<std::vector<Span>>(std::move(open));
    std::vector<Span> spans;
    std::string_view rest = open.rest;
    while (!rest.empty()) {
        if (rest.front() == ']') {
            rest.remove_prefix(1);
            break;
        }
        auto start = readInt32(rest);
        if (!start.ok())
            return failedAs<std::vector<Span>>(std::move(start));
        auto length = readInt32(optionalChar(start.rest, ','));
        if (!length.ok())
            return failedAs<std::vector<Span>>(std::move(length));
        // A negative number is not rejected: it is widened with its sign, so -1 becomes
        // 18446744073709551615.
        spans.emplace_back(std::uint64_t(std::int64_t(start.result.unwrap_as())),
                           std::uint64_t(std::int64_t(length.result.unwrap_as())));
        rest = optionalChar(length.rest, '|');
    }
    return parseSuccess(std::move(spans), rest);
}

} // namespace

// Every item is followed by its bar, the last one too, and the readers above rely on that. Page 3
// with no words and the spans (0,2) and (5,1) gives "p3[][0,2|5,1|]"; without any hits it is
// "p3[][]".
std::string PageSearchDetails::toString() const
{
    std::string text = fmt::format("p{}[", pageNumber);
    for (const search::WordStrokes &word : wordStrokes) {
        text += word.toString();
        text += '|';
    }
    text += "][";
    for (const Span &span : typedSpans)
        text += fmt::format("{},{}|", span.first, span.second);
    text += ']';
    return text;
}

ParseResult<PageSearchDetails> PageSearchDetails::fromString(std::string_view text)
{
    auto p = expectChar(text, 'p');
    if (!p.ok())
        return failedAs<PageSearchDetails>(std::move(p));
    auto page = readInt32(p.rest);
    if (!page.ok())
        return failedAs<PageSearchDetails>(std::move(page));
    auto words = readWordList(page.rest);
    if (!words.ok())
        return failedAs<PageSearchDetails>(std::move(words));
    auto spans = readSpanList(words.rest);
    if (!spans.ok())
        return failedAs<PageSearchDetails>(std::move(spans));
    // The fields are filled in the order words, spans, page, although the text has the page first.
    // What follows the closing bracket is handed back as the rest, and ContentSearchResults finds
    // its search string there.
    return parseSuccess(PageSearchDetails {std::move(words.result).unwrap_as(),
                                           std::move(spans.result).unwrap_as(),
                                           page.result.unwrap_as()},
                        spans.rest);
}

// Converts spans of (first token, token count) into spans of (character offset, length), counted
// in UTF-16 units. In "the quick brown fox" the span (1,2) starts at "quick", offset 4, and ends
// with "brown", offset 10 and size 5, which gives (4,11). One pass serves all spans, so they must
// be sorted and must not overlap. A span whose last token is not in the text yields nothing, so
// the result can be shorter than the input.
std::vector<Span> tokenSpansToWordSpans(const QString &text, const std::vector<Span> &tokenSpans)
{
    std::vector<Span> wordSpans;
    if (tokenSpans.empty())
        return wordSpans;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Empty parts are skipped so that leading or trailing whitespace does not shift the token
    // numbers.
    const QList<QStringView> tokens = QStringView(text).split(whitespace, Qt::SkipEmptyParts);
    wordSpans.reserve(tokenSpans.size());
    auto span = tokenSpans.begin();
    std::optional<std::uint64_t> begin;
    std::uint64_t index = 0;
    for (const QStringView token : tokens) {
        if (span == tokenSpans.end())
            break;
        // The subtraction is valid only because the tokens are views into text itself; copied
        // tokens would point into other buffers.
        const auto offset = std::uint64_t(token.data() - text.constData());
        if (index == span->first)
            begin = offset;
        if (index + 1 == span->first + span->second) {
            // A span that ends before it starts (length 0, or out of order before any
            // start was seen) has no begin: it is skipped rather than guessed.
            if (begin)
                wordSpans.emplace_back(*begin, offset + std::uint64_t(token.size()) - *begin);
            ++span;
        }
        ++index;
    }
    return wordSpans;
}

DocumentSearchResults::DocumentSearchResults(const ContentSearchResults &result)
    : m_originalSearchString(result.origSearchStr())
{
    m_details.emplace(result.details().pageNumber, result.details());
}

void DocumentSearchResults::addTypedSpan(std::int32_t page, Span span)
{
    pageEntry(m_details, page).typedSpans.push_back(span);
}

void DocumentSearchResults::addWordStrokes(std::int32_t page, search::WordStrokes word)
{
    pageEntry(m_details, page).wordStrokes.push_back(std::move(word));
}

// Appends in call order and keeps duplicates. The argument must not be the entry stored for this
// same page, since a vector cannot insert its own range.
void DocumentSearchResults::mergePageDetails(std::int32_t page, const PageSearchDetails &other)
{
    PageSearchDetails &entry = pageEntry(m_details, page);
    entry.wordStrokes.insert(entry.wordStrokes.end(), other.wordStrokes.begin(),
                             other.wordStrokes.end());
    entry.typedSpans.insert(entry.typedSpans.end(), other.typedSpans.begin(),
                            other.typedSpans.end());
}

// Order 2, 5 hits and page 3 with one span, searched as "foo", give "(2)5p3[][0,1|]foo". The
// search string stands last and unescaped, so it may itself contain brackets or bars.
std::string ContentSearchResults::toString() const
{
    return fmt::format("({}){}{}{}", m_order, m_docWordHits, m_details.toString(), m_origSearchStr);
}

ParseResult<ContentSearchResults> ContentSearchResults::fromString(std::string_view text)
{
    auto open = expectChar(text, '(');
    if (!open.ok())
        return failedAs<ContentSearchResults>(std::move(open));
    auto inner = takeUntil(open.rest, ')');
    auto order = readInt32(inner.result.unwrap_as());
    if (!order.ok())
        return failedAs<ContentSearchResults>(std::move(order));
    auto hits = readUInt64(inner.rest);
    if (!hits.ok())
        return failedAs<ContentSearchResults>(std::move(hits));
    auto details = PageSearchDetails::fromString(hits.rest);
    if (!details.ok())
        return failedAs<ContentSearchResults>(std::move(details));
    // All text left after the page details is the search string. It is copied into a string of its
    // own, and the returned rest is empty because nothing remains to be read.
    return parseSuccess(ContentSearchResults(std::string(details.rest), hits.result.unwrap_as(),
                                             std::move(details.result).unwrap_as(),
                                             order.result.unwrap_as()),
                        std::string_view());
}

void HighlightDetails::registerMetaType()
{
    qRegisterMetaType<HighlightDetails>("HighlightDetails");
}

HighlightDetails::HighlightDetails(const std::optional<ContentSearchResults> &result)
{
    // Without a result m_results stays empty, and every query below then answers as if nothing was
    // found.
    if (result)
        m_results.emplace(*result);
}

QString HighlightDetails::currentSearchText() const
{
    if (!m_results)
        return {};
    const std::string &text = m_results->originalSearchString();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Null means either that there is no search or that the page has no entry. The pointer leads into
// the map held by m_results, so it must not outlive this object.
const PageSearchDetails *HighlightDetails::pageDetails(int pageNumber) const
{
    if (!m_results)
        return nullptr;
    const auto found = m_results->details().find(pageNumber);
    return found == m_results->details().end() ? nullptr : &found->second;
}

bool HighlightDetails::hasHandwritingOnPage(int pageNumber) const
{
    const PageSearchDetails *details = pageDetails(pageNumber);
    // A page can be in the map for typed hits alone, so the list is checked and not just the
    // entry's presence.
    return details && !details->wordStrokes.empty();
}

bool HighlightDetails::hasDigitalOnPage(int pageNumber) const
{
    const PageSearchDetails *details = pageDetails(pageNumber);
    return details && !details->typedSpans.empty();
}

} // namespace pefm::libs::library
