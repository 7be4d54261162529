/*
 * Keeps the tags of one entry, each a name with the moment it was set, and reports changes through
 * a callback. m_tags stays sorted greatest first between calls: add() searches for its place on
 * that assumption, while replace() and setTags() sort again. Loading goes from fromJson() through
 * replace(), which reports a change only if the tags differ from those held before.
 */
#include "entryfile/entrytags.h"

#include "entryfile-log.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

std::uint64_t nowInMilliseconds()
{
    return static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

bool EntryTags::contains(const QString &name) const
{
    return std::any_of(m_tags.begin(), m_tags.end(),
                       [&name](const TagMoment &tag) { return tag.name() == name; });
}

bool EntryTags::add(const QString &name)
{
    // An existing tag keeps its old moment; adding it again does not renew it.
    if (contains(name)) {
        LOG_WARNING(lcEntryTags, "tag \"{}\" already exists.", name);
        return false;
    }
    TagMoment tag(name, nowInMilliseconds());
    // In front of the first tag that sorts below it.
    const auto place
        = std::upper_bound(m_tags.begin(), m_tags.end(), tag,
                           [](const TagMoment &a, const TagMoment &b) { return a > b; });
    m_tags.insert(place, std::move(tag));
    changed();
    return true;
}

bool EntryTags::remove(const QString &name)
{
    const auto it = std::find_if(m_tags.begin(), m_tags.end(),
                                 [&name](const TagMoment &tag) { return tag.name() == name; });
    if (it == m_tags.end()) {
        LOG_WARNING(lcEntryTags, "cannot remove non-existent tag: {}", name);
        return false;
    }
    m_tags.erase(it);
    changed();
    return true;
}

void EntryTags::replace(std::vector<TagMoment> tags)
{
    // Every load of an entry replaces its tags with the ones on disk: only a difference is
    // a change, or each load would mark the entry for a store.
    const std::vector<TagMoment> before = std::exchange(m_tags, std::move(tags));
    // Sorted before the duplicates are dropped, so the tag that sorts first of each name is the
    // one that stays. The comparison at the end also needs the sorted order, or a mere reordering
    // would count as a change.
    sortNewestFirst();
    QSet<QString> seen;
    for (auto it = m_tags.begin(); it != m_tags.end();) {
        if (seen.contains(it->name())) {
            LOG_WARNING(lcEntryTags, "skip duplicate tag: {}", *it);
            it = m_tags.erase(it);
        } else {
            seen.insert(it->name());
            ++it;
        }
    }
    if (m_tags != before)
        changed();
}

// Tags that stay keep their moments. With tags a, b, c, wanted b, d and keep c, the tag a goes, b
// and c stay as they are and d is added with the current time. A name in keep that the entry does
// not have is not added.
void EntryTags::setTags(const QStringList &wanted, const QStringList &keep)
{
    QStringList remaining = wanted;
    QStringList removals;
    for (const TagMoment &tag : m_tags) {
        if (keep.contains(tag.name()) || wanted.contains(tag.name()))
            remaining.removeAll(tag.name());
        else
            removals.append(tag.name());
    }
    std::erase_if(m_tags,
                  [&removals](const TagMoment &tag) { return removals.contains(tag.name()); });
    // Read once, so all names added by one call share a moment.
    const std::uint64_t now = nowInMilliseconds();
    for (const QString &name : remaining) {
        if (!name.isEmpty())
            m_tags.emplace_back(name, now);
    }
    sortNewestFirst();
    // Reported on each call, even if the tags came out the same, unlike in replace().
    changed();
}

QStringList EntryTags::names() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_tags.size()));
    for (const TagMoment &tag : m_tags)
        names.append(tag.name());
    return names;
}

QJsonArray EntryTags::toJson() const
{
    QJsonArray array;
    for (const TagMoment &tag : m_tags)
        array.append(tag.toJson());
    return array;
}

// Elements that fail to parse and repeated names are logged and skipped, so one bad element does
// not lose the others. Of a repeated name the first in the array stays. The result is true in
// every case.
bool EntryTags::fromJson(const QJsonArray &array)
{
    std::vector<TagMoment> accepted;
    QSet<QString> names;
    for (const QJsonValue &element : array) {
        auto tag = TagMoment::fromJson(element.toObject());
        if (!tag) {
            LOG_WARNING(lcEntryTags, "Entry tag failed to parse: {}", tag.unwrap_error_as());
            continue;
        }
        const QString &name = tag.unwrap_as().name();
        if (names.contains(name)) {
            LOG_WARNING(lcEntryTags, "Duplicate entry tag: {}", name);
            continue;
        }
        // Recorded before the tag is moved away, as name may refer into it.
        names.insert(name);
        accepted.push_back(std::move(tag).unwrap_as());
    }
    replace(std::move(accepted));
    return true;
}

void EntryTags::sortNewestFirst()
{
    std::sort(m_tags.begin(), m_tags.end(), std::greater<>());
}

void EntryTags::changed()
{
    if (m_onChanged)
        m_onChanged();
}
