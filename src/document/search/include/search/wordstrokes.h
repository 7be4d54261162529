#pragma once

// The strokes of one handwritten word that a search matched, held as runs of consecutive
// stroke ids. Text form: each run as "<author>:<counter>;<count>" followed by ","; in a
// list each word is followed by "|":
//
//   1:100;3,1:107;2,|2:5;1,|     two words: ids 1:100..1:102 and 1:107..1:108, then 2:5

#include "crdt/id.h"

#include "pestd/expected.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pefm::libs::search {

// First and last id of one author, both included.
using IdRange = std::pair<crdt::Id, crdt::Id>;

struct StrokeRun
{
    std::string startId;
    std::int32_t count = 0;

    std::string toString() const;
    IdRange idRange() const;
    friend bool operator==(const StrokeRun &, const StrokeRun &) = default;
};

struct TokenStride
{
    std::uint64_t start = 0;
    std::uint64_t following = 0;
};

class WordStrokes
{
public:
    WordStrokes() = default;
    explicit WordStrokes(std::vector<StrokeRun> runs) : m_runs(std::move(runs)) { }

    const std::vector<StrokeRun> &runs() const { return m_runs; }
    std::string toString() const;
    std::vector<IdRange> idRanges() const;

    static pestd::expected<WordStrokes, std::string> parse(std::string_view text);
    // The words of the strides out of a text of "|"-ended fields, one per token. Strides
    // come in ascending order of start; a field that does not parse adds nothing.
    static std::vector<WordStrokes> extractAllWordStrokes(std::string_view fields,
                                                          const std::vector<TokenStride> &strides);

    friend bool operator==(const WordStrokes &, const WordStrokes &) = default;

private:
    std::vector<StrokeRun> m_runs;
};

// Each word's text followed by "|", nothing between words.
std::string wordStrokesListText(const std::vector<WordStrokes> &words);

} // namespace pefm::libs::search

template<>
struct fmt::formatter<pefm::libs::search::WordStrokes> : fmt::formatter<fmt::string_view>
{
    auto format(const pefm::libs::search::WordStrokes &word, format_context &context) const
    {
        const std::string text = word.toString();
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(text), context);
    }
};
