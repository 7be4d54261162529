/*
 * Turns runs of stroke ids into text and back, and collects the words a search matched from a text
 * with one field per token. Parsing goes from WordStrokes::parse through listUntil to parseRun for
 * each run; extractAllWordStrokes uses visitField to reach a stride's fields and hands them to
 * that same parse. Ids stay text until idRange converts them.
 */
#include "search/wordstrokes.h"

#include "search/parse.h"

#include <functional>

namespace pefm::libs::search {

namespace {

constexpr std::uint64_t kMaxCounter = (std::uint64_t(1) << 48) - 1;

ParseResult<StrokeRun> parseRun(std::string_view input)
{
    // Without a ';' takeUntil gives the whole text as the id and an empty rest, so it is the count
    // that fails.
    auto parsed = andThen(
        input, [](std::string_view text) { return takeUntil(text, ';'); }, readInt32);
    if (!parsed.ok())
        return parseFailure<StrokeRun>(std::move(parsed.result).unwrap_error_as(), parsed.rest);
    const auto &[id, count] = parsed.result.unwrap_as();
    return parseSuccess(StrokeRun {std::string(id), count}, parsed.rest);
}

// Skips n "|"-ended fields and hands the next one to the visitor; returns the text after
// it, or nothing when the fields run out first.
std::string_view visitField(std::string_view text, std::uint64_t skip,
                            const std::function<void(std::string_view)> &visit)
{
    std::size_t begin = 0;
    for (std::uint64_t skipped = 0; skipped < skip; ++skipped) {
        const std::size_t bar = text.find('|', begin == 0 ? 1 : begin);
        if (bar == std::string_view::npos)
            return {};
        begin = bar + 1;
    }
    // A last field without its closing bar is not visited.
    const std::size_t end = text.find('|', begin);
    if (end == std::string_view::npos)
        return {};
    visit(text.substr(begin, end - begin));
    return text.substr(end + 1);
}

} // namespace

std::string StrokeRun::toString() const
{
    return fmt::format("{}{}{}", startId, ';', count);
}

IdRange StrokeRun::idRange() const
{
    const crdt::Id first = crdt::Id::fromString(std::string_view(startId));
    const std::uint64_t last
        = first.counter() + std::uint64_t(std::uint32_t(count)) - 1; // wraps for count 0 at 0
    // A count of 0 at counter 0 wraps to the largest 64-bit value and so ends up here too; at
    // counter 10 it gives 9, an end before the start.
    if (last > kMaxCounter)
        return {first, crdt::Id()};
    return {first, crdt::Id(first.author(), last)};
}

std::string WordStrokes::toString() const
{
    std::string text;
    for (const StrokeRun &run : m_runs) {
        text += run.toString();
        text += ',';
    }
    return text;
}

std::vector<IdRange> WordStrokes::idRanges() const
{
    std::vector<IdRange> ranges;
    ranges.reserve(m_runs.size());
    for (const StrokeRun &run : m_runs)
        ranges.push_back(run.idRange());
    return ranges;
}

pestd::expected<WordStrokes, std::string> WordStrokes::parse(std::string_view text)
{
    auto parsed = listUntil(text, '|', parseRun);
    if (!parsed.ok())
        return pestd::make_unexpected(std::move(parsed.result).unwrap_error_as());
    return WordStrokes(std::move(parsed.result).unwrap_as());
}

std::vector<WordStrokes> WordStrokes::extractAllWordStrokes(std::string_view fields,
                                                            const std::vector<TokenStride> &strides)
{
    std::vector<WordStrokes> words;
    words.reserve(strides.size());
    std::string_view remaining = fields;
    std::uint64_t cursor = 0;
    for (const TokenStride &stride : strides) {
        std::vector<StrokeRun> runs;
        const auto append = [&runs](std::string_view field) {
            // Parsed whole before anything is appended, so a field with one bad run adds none of
            // its good ones.
            auto word = WordStrokes::parse(field);
            if (!word)
                return;
            const auto &parsedRuns = word.unwrap_as().runs();
            runs.insert(runs.end(), parsedRuns.begin(), parsedRuns.end());
        };
        const std::uint64_t skip = stride.start >= cursor ? stride.start - cursor : 0;
        // The view only moves forward: after start 2 the cursor is 3, so a start of 0 empties the
        // view and later strides find nothing either.
        if (stride.start < cursor)
            remaining = {};
        else
            remaining = visitField(remaining, skip, append);
        // A separate view, so remaining stays just after the start field and the next stride may
        // begin inside the following ones: {0, 1} then {1, 0} puts field 1 in both words.
        std::string_view following = remaining;
        for (std::uint64_t index = 0; index < stride.following && !following.empty(); ++index)
            following = visitField(following, 0, append);
        if (!runs.empty())
            words.emplace_back(std::move(runs));
        cursor = stride.start + 1;
    }
    return words;
}

std::string wordStrokesListText(const std::vector<WordStrokes> &words)
{
    std::string text;
    for (const WordStrokes &word : words) {
        text += word.toString();
        text += '|';
    }
    return text;
}

} // namespace pefm::libs::search
