#pragma once

// The hits of a content search as they travel from the library to a document view: per
// page the handwritten words that matched (as their strokes) and the matched token spans
// of the page's typed text; per document the searched text and the pages with hits; and
// one hit of a library-wide search, which a library id can carry in its compact text form:
//
//   (<order>)<docWordHits>p<page>[<word>|<word>|...][<start>,<length>|...]<search text>
//
// e.g. "(2)7p3[][0,4|10,3|]term". The search text comes last and may hold any character.
// Plain values: copies share nothing, so they cross threads freely.

#include "search/parse.h"
#include "search/wordstrokes.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pefm::libs::library {

// Start and length; tokens for typed spans, UTF-16 code units for word spans.
using Span = std::pair<std::uint64_t, std::uint64_t>;

struct PageSearchDetails
{
    std::vector<search::WordStrokes> wordStrokes;
    std::vector<Span> typedSpans;
    std::int32_t pageNumber = -1;

    std::uint64_t hitCount() const { return wordStrokes.size() + typedSpans.size(); }

    // "p<page>[words][spans]"
    std::string toString() const;
    static search::ParseResult<PageSearchDetails> fromString(std::string_view text);

    friend bool operator==(const PageSearchDetails &, const PageSearchDetails &) = default;
};

// The character spans of the tokens that the token spans name, in the text's UTF-16 units.
// Spans whose last token lies beyond the text are left out, as are those after them.
std::vector<Span> tokenSpansToWordSpans(const QString &text, const std::vector<Span> &tokenSpans);

class ContentSearchResults;

class DocumentSearchResults
{
public:
    using Details = std::map<std::int32_t, PageSearchDetails>;

    DocumentSearchResults() = default;
    DocumentSearchResults(std::string originalSearchString, Details details)
        : m_originalSearchString(std::move(originalSearchString)), m_details(std::move(details))
    { }
    explicit DocumentSearchResults(const ContentSearchResults &result);

    const std::string &originalSearchString() const { return m_originalSearchString; }
    const Details &details() const { return m_details; }

    void addTypedSpan(std::int32_t page, Span span);
    void addWordStrokes(std::int32_t page, search::WordStrokes word);
    void mergePageDetails(std::int32_t page, const PageSearchDetails &other);

    friend bool operator==(const DocumentSearchResults &, const DocumentSearchResults &) = default;

private:
    std::string m_originalSearchString;
    Details m_details;
};

class ContentSearchResults
{
public:
    ContentSearchResults(std::string origSearchStr, std::uint64_t docWordHits,
                         PageSearchDetails details, std::int32_t order)
        : m_origSearchStr(std::move(origSearchStr)),
          m_docWordHits(docWordHits),
          m_details(std::move(details)),
          m_order(order)
    { }

    const std::string &origSearchStr() const { return m_origSearchStr; }
    std::uint64_t docWordHits() const { return m_docWordHits; }
    const PageSearchDetails &details() const { return m_details; }
    std::int32_t order() const { return m_order; }
    std::uint64_t hitCount() const { return m_details.hitCount(); }

    std::string toString() const;
    static search::ParseResult<ContentSearchResults> fromString(std::string_view text);

    friend bool operator==(const ContentSearchResults &, const ContentSearchResults &) = default;

private:
    std::string m_origSearchStr;
    std::uint64_t m_docWordHits = 0;
    PageSearchDetails m_details;
    std::int32_t m_order = 0;
};

// What a search found in one document, carried to where the document opens so that its
// view can highlight the hits; signals, slots and QML pass it around.
class HighlightDetails
{
    Q_GADGET

public:
    // Under the name "HighlightDetails" as well, the name QML and queued signals know it by.
    static void registerMetaType();

    HighlightDetails() = default;
    explicit HighlightDetails(const std::optional<ContentSearchResults> &result);
    explicit HighlightDetails(std::optional<DocumentSearchResults> results)
        : m_results(std::move(results))
    { }

    std::optional<DocumentSearchResults> details() const { return m_results; }

    Q_INVOKABLE bool hasDetails() const { return m_results.has_value(); }
    Q_INVOKABLE QString currentSearchText() const;
    Q_INVOKABLE bool hasHandwritingOnPage(int pageNumber) const;
    Q_INVOKABLE bool hasDigitalOnPage(int pageNumber) const;

private:
    const PageSearchDetails *pageDetails(int pageNumber) const;

    std::optional<DocumentSearchResults> m_results;
};

} // namespace pefm::libs::library

Q_DECLARE_METATYPE(pefm::libs::library::HighlightDetails)

template<>
struct fmt::formatter<pefm::libs::library::Span>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    auto format(const pefm::libs::library::Span &span, format_context &context) const
    {
        return fmt::format_to(context.out(), "({}, {})", span.first, span.second);
    }
};

template<>
struct fmt::formatter<pefm::libs::library::PageSearchDetails> : fmt::formatter<fmt::string_view>
{
    auto format(const pefm::libs::library::PageSearchDetails &details,
                format_context &context) const
    {
        std::string spans;
        for (const auto &span : details.typedSpans) {
            if (!spans.empty())
                spans += ", ";
            spans += fmt::format("{}", span);
        }
        const std::string text = fmt::format(
            "PageSearchDetails(pageNumber={} wordStrokes={}, typedSpans={})", details.pageNumber,
            pefm::libs::search::wordStrokesListText(details.wordStrokes), spans);
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(text), context);
    }
};

template<>
struct fmt::formatter<pefm::libs::library::DocumentSearchResults>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    auto format(const pefm::libs::library::DocumentSearchResults &results,
                format_context &context) const
    {
        auto out = fmt::format_to(context.out(),
                                  "DocumentSearchResults{{originalSearchString={:?}, details={{",
                                  results.originalSearchString());
        bool first = true;
        for (const auto &[page, details] : results.details()) {
            out = fmt::format_to(out, "{}{}: {}", first ? "" : ", ", page, details);
            first = false;
        }
        return fmt::format_to(out, "}}}}");
    }
};

template<>
struct fmt::formatter<pefm::libs::library::ContentSearchResults>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    auto format(const pefm::libs::library::ContentSearchResults &result,
                format_context &context) const
    {
        return fmt::format_to(context.out(),
                              "ContentSearchResults{{order={}, origSearchStr={:?}, "
                              "docWordHits={}, details={}}}",
                              result.order(), result.origSearchStr(), result.docWordHits(),
                              result.details());
    }
};
