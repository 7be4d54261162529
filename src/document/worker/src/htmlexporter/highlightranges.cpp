/*
 * Turns the highlighter items of a scene into the nested range list that the HTML writer reads.
 * highlightRangesOf walks the visible layers and hands each mark to a fresh RangeAdder, which
 * threads it through the ranges already listed. All marks share one range list and one paragraph
 * vector, so the run splits made for one mark are what the next one sees.
 */
#include "htmlexporter/highlightranges.h"

#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/sceneglyphrange.h"

#include "pestd/assert.h"

#include <algorithm>
#include <variant>

namespace htmlexport {
namespace {

using HtmlParser::HighlightRange;
using Paragraph = scene::TextContainer::StyledParagraph;
using Run = scene::TextContainer::Run;
using StyledText = scene::TextContainer::StyledText;

// What one place() call did: how many ranges it inserted, by which callers shift their indices,
// and the text position it got to.
struct Placed
{
    qsizetype inserted = 0;
    std::int64_t reached = 0;
};

int runLength(const Run &run)
{
    if (const auto *text = std::get_if<StyledText>(&run))
        return static_cast<int>(text->text.size());
    // An image takes up one text position, so it is covered whole or not at all and never needs a
    // split.
    return 1;
}

// Splits the text run at index into its first count characters and the rest.
void splitRun(std::vector<Run> &runs, std::size_t index, int count)
{
    auto *text = std::get_if<StyledText>(&runs[index]);
    PESTD_ASSERT(text, "Images have length 1, so it should be impossible to get here");
    // The head copies the styles, so both pieces keep the formatting of the run they came from.
    StyledText head {text->text.left(count), text->styles};
    text->text.remove(0, count);
    // The head takes the old index and the rest moves to index + 1; the insert may move the runs,
    // so text must not be used after it.
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(index), Run(std::move(head)));
}

// Adds one mark and is then spent, since its position and paragraph only advance. With {5,15}
// listed and text in one run, a mark [0,10) first places {0,5} at index 0, then finds {5,15} at
// index 1, and places {5,10} at index 2, inside it.
class RangeAdder
{
public:
    RangeAdder(QList<HighlightRange> &ranges, std::vector<Paragraph> &paragraphs, int start,
               int length, std::int32_t color, std::uint32_t argb)
        : m_ranges(ranges),
          m_paragraphs(paragraphs),
          m_position(start),
          m_end(std::int64_t(start) + std::max(length, 0)),
          m_color(color),
          m_argb(argb)
    { }

    void run()
    {
        // nest() handles the gaps before and inside the existing ranges; whatever lies after the
        // last of them is appended here.
        nest(0, m_ranges.size());
        if (m_position < m_end)
            advance(place(m_ranges.size(), m_position, m_end), m_end);
    }

private:
    // Covers [from, to) with new ranges inserted from index at on.
    Placed place(qsizetype at, std::int64_t from, std::int64_t to)
    {
        Placed placed {0, from};
        for (; m_paragraph < m_paragraphs.size(); ++m_paragraph) {
            Paragraph &paragraph = m_paragraphs[m_paragraph];
            // Ends are exclusive, so a paragraph that ends exactly at from holds nothing to cover.
            if (std::int64_t(paragraph.start) + paragraph.length <= from)
                continue;
            if (paragraph.start >= to)
                break;
            std::int64_t i = paragraph.start;
            for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
                const int length = runLength(paragraph.runs[r]);
                const std::int64_t f = i + length;
                if (length == 0 || f <= from) {
                    i = f;
                    continue;
                }
                const std::int64_t m = std::max(from, i);
                if (m >= to) {
                    placed.reached = m;
                    return placed;
                }
                // The mark starts inside this run: the uncovered front is split off, and r moves
                // on to the part that begins at m.
                if (i < m) {
                    splitRun(paragraph.runs, r, static_cast<int>(m - i));
                    ++r;
                }
                from = std::min(f, to);
                if (from < f)
                    splitRun(paragraph.runs, r, static_cast<int>(from - m));
                // Adding placed.inserted keeps the new ranges in text order behind one another.
                m_ranges.insert(at + placed.inserted, HighlightRange {m, from, m_color, m_argb});
                ++placed.inserted;
                placed.reached = from;
                if (from >= to)
                    return placed;
                i = from;
                // A piece split off stands before the rest, which the next step visits.
            }
        }
        placed.reached = from;
        return placed;
    }

    // Everything before target is handled once placing up to it returned.
    void advance(const Placed &placed, std::int64_t target)
    {
        // Taking the larger value guarantees progress: over a gap without text, reached stays
        // where it began, and nest() would otherwise try the same gap forever.
        m_position = std::max(placed.reached, target);
    }

    // Fills the mark into the gaps before and inside the existing ranges [a, b).
    qsizetype nest(qsizetype a, qsizetype b)
    {
        qsizetype inserted = 0;
        while (a < b && m_position < m_end) {
            const HighlightRange &range = m_ranges.at(a);
            if (m_position < range.start) {
                const std::int64_t target = std::min(range.start, m_end);
                const Placed placed = place(a, m_position, target);
                advance(placed, target);
                // The new ranges went in before index a, so a and b both shift to keep pointing at
                // the same existing ranges.
                a += placed.inserted;
                b += placed.inserted;
                inserted += placed.inserted;
                continue;
            }
            if (range.end <= m_position) {
                ++a;
                continue;
            }
            // The end is copied because the inserts below may move the list's elements and leave
            // range dangling.
            const std::int64_t g = range.end;
            qsizetype inner = a + 1;
            // In depth-first order, the ranges that follow and start before g are the ones nested
            // in this range.
            while (inner < m_ranges.size() && m_ranges.at(inner).start < g)
                ++inner;
            // The nested ranges are filled first; what is left up to g then goes after them, still
            // ahead of the next sibling.
            const qsizetype nested = nest(a + 1, inner);
            inner += nested;
            qsizetype filled = 0;
            if (m_position < g) {
                const std::int64_t target = std::min(g, m_end);
                const Placed placed = place(inner, m_position, target);
                advance(placed, target);
                filled = placed.inserted;
            }
            inserted += nested + filled;
            b += nested + filled;
            a = inner + filled;
        }
        return inserted;
    }

    QList<HighlightRange> &m_ranges;
    std::vector<Paragraph> &m_paragraphs;
    // Both move forward only, so a later place resumes where an earlier one stopped.
    std::int64_t m_position;
    std::size_t m_paragraph = 0;
    // Summed in 64 bits so that start plus length cannot overflow an int; a negative length counts
    // as zero and adds nothing.
    const std::int64_t m_end;
    const std::int32_t m_color;
    const std::uint32_t m_argb;
};

void addGlyphRangeItem(QList<HighlightRange> &ranges, std::vector<Paragraph> &paragraphs,
                       const SceneItem &item)
{
    const auto &glyphs = static_cast<const SceneGlyphRangeItem &>(item);
    // Black is how a highlighter stroke without a colour of its own is stored.
    const std::int32_t color
        = glyphs.color == ::Line::Black ? ::Line::HighlighterYellow : glyphs.color;
    addHighlightRange(ranges, paragraphs, glyphs.start, glyphs.length, color, glyphs.colorCode);
}

} // namespace

void addHighlightRange(QList<HighlightRange> &ranges, std::vector<Paragraph> &paragraphs, int start,
                       int length, std::int32_t color, std::uint32_t argb)
{
    RangeAdder(ranges, paragraphs, start, length, color, argb).run();
}

QList<HighlightRange> highlightRangesOf(const Scene &scene, std::vector<Paragraph> &paragraphs)
{
    QList<HighlightRange> ranges;
    for (const Scene::LayerState &layer : scene.layerStates()) {
        if (!layer.visible)
            continue;
        const std::shared_ptr<SceneTreeNode> node = scene.tree().findNode(layer.id);
        if (!node)
            continue;
        // Item order shapes the result, because a later mark is nested into the earlier ones.
        for (const auto &item : node->items()) {
            if (item->type() == SceneItem::GlyphRange) {
                addGlyphRangeItem(ranges, paragraphs, *item);
            } else if (item->type() == SceneItem::Group) {
                const auto &group = static_cast<const SceneGroupItem &>(*item);
                if (!group.node)
                    continue;
                for (const auto &inner : group.node->items(SceneItem::GlyphRange))
                    addGlyphRangeItem(ranges, paragraphs, *inner);
            }
        }
    }
    return ranges;
}

} // namespace htmlexport
