/*
 * Merges two copies of a tag list into one. Without an earlier shared list, mergedTags() looks for
 * a tag that both copies hold with the same name and moment, and takes it as the point up to which
 * they agreed: an unshared tag beyond it is new, one behind it was removed. With such a list,
 * mergedAgainst() decides name by name from the moments in the base. Both compare names without
 * looking at pages, so page tags are first split into lists per page by mapTagsByPage() and the
 * merged lists are joined again.
 */
#include "entryfile/entrytag_merge.h"

#include "entryfile-log.h"

#include <algorithm>
#include <optional>

namespace tag::detail {

// A list in the trace lines, formatted only when the trace is on.
template<typename Tag>
struct TagList
{
    // A reference, not a copy: the list has to outlive the log statement that formats it.
    const std::vector<Tag> &tags;
};

} // namespace tag::detail

// The string_view base supplies parse(); format() writes the tags itself, joined by commas.
template<typename Tag>
struct fmt::formatter<tag::detail::TagList<Tag>> : fmt::formatter<fmt::string_view>
{
    auto format(const tag::detail::TagList<Tag> &list, format_context &context) const
    {
        return fmt::format_to(context.out(), "[{}]", fmt::join(list.tags, ", "));
    }
};

namespace tag {

namespace {

template<typename Tag>
detail::TagList<Tag> listText(const std::vector<Tag> &tags)
{
    return {tags};
}

template<typename Tag>
void sortGreatestFirst(std::vector<Tag> &tags)
{
    std::sort(tags.begin(), tags.end(), std::greater<>());
}

// The merges that need no walk: a side that is empty (the other comes back as given), or
// two equal lists. Both lists are sorted otherwise.
template<typename Tag>
std::optional<std::vector<Tag>> withoutWalk(std::vector<Tag> &a, std::vector<Tag> &b,
                                            std::string_view kind)
{
    // Must come before the sorting and the walk: an empty side counts as having nothing to say,
    // not as having removed every tag.
    if (b.empty())
        return std::move(a);
    if (a.empty())
        return std::move(b);
    // Sorts the caller's lists in place, and the walk depends on that order when this returns
    // nullopt. It also lets the comparison below find lists equal that differ only in order.
    sortGreatestFirst(a);
    sortGreatestFirst(b);
    LOG_DEBUG(lcEntryTagMerge, "merging {} tags a:{} << b:{}", kind, listText(a), listText(b));
    if (a == b) {
        LOG_DEBUG(lcEntryTagMerge, "- equal (nothing to do)");
        return std::move(a);
    }
    return std::nullopt;
}

// The first tag of a, from index first on and with r's moment, whose name a tag of b with
// that moment from index s on shares.
template<typename Tag>
std::optional<Tag> commonMaximum(const std::vector<Tag> &a, std::size_t first,
                                 const std::vector<Tag> &b, std::size_t s)
{
    // Both loops stop at the first tag of another moment, so tags of one moment must lie next to
    // each other, as they do after the sort. For a = x@5, y@5 and b = z@5, y@5 the result is y@5.
    const std::uint64_t moment = a[first].timestamp();
    for (std::size_t x = first; x < a.size() && a[x].timestamp() == moment; ++x) {
        for (std::size_t y = s; y < b.size() && b[y].timestamp() == moment; ++y) {
            if (a[x].name() == b[y].name())
                return a[x];
        }
    }
    return std::nullopt;
}

} // namespace

// Walks a and takes matching or newer tags out of b as it goes. Example: a = new@9, work@5 and b =
// home@7, work@5, old@2. new@9 has no match and is added; at work@5 the newer home@7 is added
// first, then work@5 is found in both and becomes the common maximum. old@2 is left in b behind
// that point, so it counts as removed in a and is dropped. The result is new@9, home@7, work@5.
// With no common maximum nothing is dropped as removed.
template<typename Tag>
std::vector<Tag> mergedTags(std::vector<Tag> a, std::vector<Tag> b)
{
    if (auto done = withoutWalk(a, b, "entry"))
        return std::move(*done);
    std::vector<Tag> result;
    result.reserve(b.size());
    std::optional<Tag> commonMax;
    // The first search at a moment starts at b's first tag of that moment; every later one
    // at that moment looks at fewer tags of a (from a later one on) and of b (which only
    // shrinks), so once one failed they all fail. Searching again would cost a walk over
    // both runs of that moment for each pair of their tags: hours for a few hundred tags
    // without moments (all read as 0) on each side.
    std::optional<std::uint64_t> failedMoment;
    // The place where a tag was last taken out of b, or its end if none was. The trimming after
    // the walk starts there.
    std::size_t cut = b.size();
    for (std::size_t ri = 0; ri < a.size(); ++ri) {
        const Tag &r = a[ri];
        LOG_DEBUG(lcEntryTagMerge, "- merging: {}", r);
        std::size_t s = 0;
        bool matched = false;
        while (s < b.size()) {
            if (!commonMax && b[s].timestamp() == r.timestamp()) {
                LOG_DEBUG(lcEntryTagMerge, "-- same timestamp as other: {}", b[s]);
                // The moment is an optional because 0 is a real value here: an empty failedMoment
                // differs from every moment, so the first search at 0 still runs.
                if (failedMoment != r.timestamp()) {
                    commonMax = commonMaximum(a, ri, b, s);
                    if (commonMax)
                        LOG_DEBUG(lcEntryTagMerge, "--- common max found: {}", *commonMax);
                    else
                        failedMoment = r.timestamp();
                }
            }
            // Names are compared before moments, so that a newer tag of b with r's name counts as
            // a match and not as an addition of b.
            if (b[s].name() == r.name()) {
                matched = true;
                break;
            }
            // Only until a common maximum is known. s stays where it is after the erase, because
            // the next tag has moved into that place.
            if (b[s].timestamp() > r.timestamp() && !commonMax) {
                result.push_back(b[s]);
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(s));
                cut = s;
                LOG_DEBUG(lcEntryTagMerge, "-- found newer tag in other (add): {}", result.back());
                continue;
            }
            ++s;
        }
        if (matched) {
            LOG_DEBUG(lcEntryTagMerge, "-- found match in other (keep): {}", b[s]);
            // The newer moment wins; on a tie a's own tag stays.
            if (b[s].timestamp() > r.timestamp()) {
                result.push_back(b[s]);
                LOG_DEBUG(lcEntryTagMerge, "--- updated timestamp: {}", b[s].timestamp());
            } else {
                result.push_back(r);
            }
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(s));
            cut = s;
        } else if (commonMax) {
            LOG_DEBUG(lcEntryTagMerge, "-- no match found (remove)");
        } else {
            LOG_DEBUG(lcEntryTagMerge, "-- no match found (add)");
            result.push_back(r);
        }
    }
    if (commonMax && !b.empty()) {
        cut = std::min(cut, b.size());
        // What is left in b matched no tag of a. The cut moves back over tags no newer than the
        // common maximum, and everything from there on is dropped as removed in a.
        while (cut > 0 && b[cut - 1].timestamp() <= commonMax->timestamp())
            --cut;
        LOG_DEBUG(lcEntryTagMerge, "- remove {} tag(s) <= common max {}", b.size() - cut,
                  *commonMax);
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(cut), b.end());
    }
    if (!b.empty()) {
        LOG_DEBUG(lcEntryTagMerge, "- merging in remaining tags: {}", listText(b));
        result.insert(result.end(), b.begin(), b.end());
    }
    // Tags were added in the order of the walk, which can put a newer tag of b behind older ones
    // of a.
    sortGreatestFirst(result);
    return result;
}

// The template's body is only in this file, so each tag type that other files merge needs its line
// here.
template std::vector<TagMoment> mergedTags(std::vector<TagMoment>, std::vector<TagMoment>);
template std::vector<PageTag> mergedTags(std::vector<PageTag>, std::vector<PageTag>);

namespace {

// The newest moment of each name of a list (a list of one page, for page tags).
template<typename Tag>
std::map<QString, Tag> newestByName(const std::vector<Tag> &tags)
{
    std::map<QString, Tag> newest;
    for (const Tag &tag : tags) {
        const auto [it, inserted] = newest.emplace(tag.name(), tag);
        if (!inserted && tag.timestamp() > it->second.timestamp())
            it->second = tag;
    }
    return newest;
}

// A name on both sides keeps its newer moment, with a tie going to a. A name on one side only is
// either new there or removed on the other side, and the base tells which. The maps hold each name
// once, so the result does too.
template<typename Tag>
std::vector<Tag> mergedAgainst(const std::vector<Tag> &base, const std::vector<Tag> &a,
                               const std::vector<Tag> &b)
{
    const std::map<QString, Tag> shared = newestByName(base);
    const std::map<QString, Tag> ours = newestByName(a);
    const std::map<QString, Tag> theirs = newestByName(b);
    // With work@5 in the base, a lone work@5 was removed by the other side and goes. A lone work@8
    // was set again after the base and stays, as does a name the base does not know.
    const auto removedOnTheOtherSide = [&shared](const Tag &tag) {
        const auto known = shared.find(tag.name());
        return known != shared.end() && tag.timestamp() <= known->second.timestamp();
    };
    std::vector<Tag> result;
    for (const auto &[name, tag] : ours) {
        const auto there = theirs.find(name);
        if (there != theirs.end()) {
            result.push_back(there->second.timestamp() > tag.timestamp() ? there->second : tag);
        } else if (removedOnTheOtherSide(tag)) {
            LOG_DEBUG(lcEntryTagMerge, "- removed in b: {}", tag);
        } else {
            result.push_back(tag);
        }
    }
    for (const auto &[name, tag] : theirs) {
        if (ours.contains(name))
            continue;
        if (removedOnTheOtherSide(tag))
            LOG_DEBUG(lcEntryTagMerge, "- removed in a: {}", tag);
        else
            result.push_back(tag);
    }
    sortGreatestFirst(result);
    return result;
}

} // namespace

std::vector<TagMoment> mergedTagsWithBase(const std::vector<TagMoment> &base,
                                          const std::vector<TagMoment> &a,
                                          const std::vector<TagMoment> &b)
{
    return mergedAgainst(base, a, b);
}

// The result runs page by page in the order of the page ids, greatest first within a page, and is
// not sorted as a whole.
std::vector<PageTag> mergedPageTagsWithBase(const std::vector<PageTag> &base,
                                            const std::vector<PageTag> &a,
                                            const std::vector<PageTag> &b)
{
    std::set<QString> pageIds;
    const auto shared = mapTagsByPage(base, pageIds);
    // Only the pages that either copy holds tags on.
    pageIds.clear();
    const auto ours = mapTagsByPage(a, pageIds);
    const auto theirs = mapTagsByPage(b, pageIds);
    // A page missing from a copy becomes an empty list, so the base can show that its tags there
    // were removed.
    const auto onPage
        = [](const std::map<QString, std::vector<PageTag>> &tags, const QString &page) {
              const auto found = tags.find(page);
              return found == tags.end() ? std::vector<PageTag>() : found->second;
          };
    std::vector<PageTag> result;
    for (const QString &page : pageIds) {
        const std::vector<PageTag> merged
            = mergedAgainst(onPage(shared, page), onPage(ours, page), onPage(theirs, page));
        result.insert(result.end(), merged.begin(), merged.end());
    }
    return result;
}

// Adds to pageIds without clearing it, so two calls with the same set collect the pages of both
// lists. Order within a page stays as in the input.
std::map<QString, std::vector<PageTag>> mapTagsByPage(const std::vector<PageTag> &tags,
                                                      std::set<QString> &pageIds)
{
    std::map<QString, std::vector<PageTag>> buckets;
    for (const PageTag &tag : tags) {
        if (tag.pageId().isEmpty()) {
            LOG_CRITICAL(lcEntryTagMerge, "missing page id for page tag (discard): {}", tag);
            continue;
        }
        buckets[tag.pageId()].push_back(tag);
        pageIds.insert(tag.pageId());
    }
    return buckets;
}

// A page that only one side has tags on is taken over whole, as nothing tells whether the other
// side removed them. Those lists are still in order, because withoutWalk() sorted both inputs
// before the split.
std::vector<PageTag> mergedPageTags(std::vector<PageTag> a, std::vector<PageTag> b)
{
    if (auto done = withoutWalk(a, b, "page"))
        return std::move(*done);
    std::set<QString> pageIds;
    auto ours = mapTagsByPage(a, pageIds);
    auto theirs = mapTagsByPage(b, pageIds);
    std::vector<PageTag> result;
    for (const QString &page : pageIds) {
        const auto mine = ours.find(page);
        const auto other = theirs.find(page);
        std::vector<PageTag> merged;
        // Each page id came from one of the two maps, so if one lookup fails the other has
        // succeeded. Moving the lists out is fine as the set holds each page once.
        if (mine == ours.end())
            merged = std::move(other->second);
        else if (other == theirs.end())
            merged = std::move(mine->second);
        else
            merged = mergedTags(std::move(mine->second), std::move(other->second));
        result.insert(result.end(), merged.begin(), merged.end());
    }
    return result;
}

} // namespace tag
