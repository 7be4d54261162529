#pragma once

// The merge of two copies' tags after a sync conflict: b is merged into a (ours << theirs).
//
// Without the common ancestor (see the merges with a base below, used whenever sync kept
// one), the merge looks for a common maximum: a tag that both lists hold with the same name
// and moment. Once one is known, a tag at or below it that only one side has is taken as
// removed there and dropped, while a tag above it that only one side has is new and kept.
// Two tags of one name make one tag with the newer moment. Without a common maximum nothing
// is dropped, which may leave a name twice ([A10, T5] << [T15] gives [T15, A10, T5]): each
// tag of a, and each left in b, is handled on its own. That guess also drops a tag that only
// one side has, older than one both came to hold, when the other side never saw it.

#include "entryfile/pagetag.h"
#include "entryfile/tagmoment.h"

#include <QString>

#include <map>
#include <set>
#include <vector>

namespace tag {

// For TagMoment, and for the PageTag lists of one page.
template<typename Tag>
std::vector<Tag> mergedTags(std::vector<Tag> a, std::vector<Tag> b);
extern template std::vector<TagMoment> mergedTags(std::vector<TagMoment>, std::vector<TagMoment>);
extern template std::vector<PageTag> mergedTags(std::vector<PageTag>, std::vector<PageTag>);

// Page by page in ascending page-id order, each page's tags merged as above.
std::vector<PageTag> mergedPageTags(std::vector<PageTag> a, std::vector<PageTag> b);

// The same merges against the list that both copies descend from (base: the tags of the copy
// this device last exchanged with the cloud). A tag that one copy has and the other lacks was
// removed on the other side when base holds its name at the same moment or a later one, and
// added on this side otherwise: with the common ancestor at hand, a tag that one device added
// is never taken for one that the other removed. A name both hold keeps its newer moment.
// The result is newest first; page tags page by page as above.
std::vector<TagMoment> mergedTagsWithBase(const std::vector<TagMoment> &base,
                                          const std::vector<TagMoment> &a,
                                          const std::vector<TagMoment> &b);
std::vector<PageTag> mergedPageTagsWithBase(const std::vector<PageTag> &base,
                                            const std::vector<PageTag> &a,
                                            const std::vector<PageTag> &b);

// The tags by page id, in input order per page; every page id met joins pageIds.
std::map<QString, std::vector<PageTag>> mapTagsByPage(const std::vector<PageTag> &tags,
                                                      std::set<QString> &pageIds);

} // namespace tag
