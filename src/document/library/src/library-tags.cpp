// The tag views across the whole library, and the installation's CRDT author id.

#include "library/library.h"

#include "library-log.h"

#include <QHash>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace pefm::libs::library {

namespace {

// Keeps one row per name with its newest timestamp: "a" at 5 followed by "a" at 3 stays at 5, so
// the order in which entries are visited does not matter.
void addTagLabel(QHash<QString, std::uint64_t> &labels, const QString &name,
                 std::uint64_t timestamp)
{
    auto it = labels.find(name);
    if (it == labels.end())
        labels.insert(name, timestamp);
    else
        *it = std::max(*it, timestamp);
}

} // namespace

// Returns each tag name once, most recently used first. Page tags of documents are always
// gathered; tags set on the entries themselves join only when asked for. Trashed and invalid
// entries add nothing.
QStringList Library::tagLabels(bool includeEntryTags) const
{
    LOG_DEBUG(lcLibrary, "tagLabels() includeEntryTags: {}", includeEntryTags);
    QHash<QString, std::uint64_t> labels;
    for (const std::shared_ptr<Entry> &entry : m_entries) {
        if (entry->isTrashed() || entry->type() == Entry::Type::Invalid)
            continue;
        if (includeEntryTags) {
            for (const TagMoment &tag : std::as_const(*entry).tags().tags())
                addTagLabel(labels, tag.name(), tag.timestamp());
        }
        if (entry->type() == Entry::Type::Document) {
            for (const PageTag &tag : static_cast<const Document &>(*entry).allPageTags())
                addTagLabel(labels, tag.name(), tag.timestamp());
        }
    }
    std::vector<std::pair<QString, std::uint64_t>> sorted;
    sorted.reserve(static_cast<size_t>(labels.size()));
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        sorted.emplace_back(it.key(), it.value());
    // The hash has no useful order, so the sort decides it all. Equal timestamps fall back to the
    // name, descending, which keeps the result repeatable: a at 5, b at 5 and c at 7 give c, b, a.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first > b.first;
    });
    QStringList names;
    names.reserve(static_cast<qsizetype>(sorted.size()));
    for (const auto &label : sorted)
        names.append(label.first);
    return names;
}

QJsonArray Library::taggedPages() const
{
    LOG_DEBUG(lcLibrary, "taggedPages()");
    QJsonArray pages;
    for (const std::shared_ptr<Entry> &entry : m_entries) {
        if (entry->isTrashed() || entry->type() != Entry::Type::Document)
            continue;
        // Each document yields an array of reports; appending the items one by one gives a single
        // flat array rather than one array per document.
        for (const QJsonValue &page :
             pageTagsReportsToJson(static_cast<const Document &>(*entry).tagsByPageReports()))
            pages.append(page);
    }
    return pages;
}

// Derives the author id from the device id. A version 5 UUID is a hash of namespace and name, so
// the same device id gives the same author id on every start.
void Library::setDeviceId(const QString &deviceId)
{
    if (deviceId.isEmpty()) {
        LOG_INFO(lcLibrary, "Empty deviceId reported, ignoring");
        return;
    }
    // Part of the hash input: with another namespace, the same device would turn into a different
    // author.
    static const QUuid nameSpace(QStringLiteral("6ba7b814-9dad-11d1-80b4-00c04fd430c8"));
    const QUuid derived = QUuid::createUuidV5(nameSpace, deviceId.toUtf8());
    const QByteArray text = derived.toByteArray(QUuid::WithoutBraces);
    const crdt::Uuid authorId = crdt::Uuid::fromString(text);
    // A null result leaves the current author id in place.
    if (authorId.isNull()) {
        LOG_WARNING(lcLibrary, "Failed to create UUID for authorId: id={}, ns={}, result={}",
                    deviceId, nameSpace.toString(QUuid::WithoutBraces), QString::fromLatin1(text));
        return;
    }
    LOG_INFO(lcLibrary, "Setting authorId for deviceId={}", deviceId);
    setAuthorId(authorId);
}

// The new id is stored first and the old one compared afterwards, so the loader is signalled only
// for a real change.
void Library::setAuthorId(const crdt::Uuid &id)
{
    const crdt::Uuid previous = std::exchange(m_authorId, id);
    if (previous == id)
        return;
    LOG_INFO(lcLibrary, "Set authorId to {}", id);
    Q_EMIT m_loader.setAuthorId(id);
}

} // namespace pefm::libs::library
